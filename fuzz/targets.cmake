# The libFuzzer targets, the seed writer and the smoke test, over a core
# library compiled with -fsanitize=fuzzer-no-link and the sanitizers.
# Included by fuzz/CMakeLists.txt (a project of its own, for long runs by
# hand) and by the top-level project's sanitizer build (ORVANE_FUZZ), which
# compiles the core once for its unit tests and for these targets.
#
# In: ORVANE_ROOT, FUZZ_CORE (the library to link), FUZZ_SANITIZERS,
#     FUZZ_OUT_DIR (where the programs go: the folder fuzz/run.sh is given),
#     FUZZ_PREBUILT (ON: the smoke test runs the programs as built here;
#     OFF: fuzz/run.sh configures and builds FUZZ_OUT_DIR first).
file(GLOB FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${ORVANE_ROOT}/fuzz/targets/*_fuzz.cpp)
foreach(src ${FUZZ_TARGET_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${ORVANE_ROOT}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,${FUZZ_SANITIZERS})
  target_link_libraries(${name} PRIVATE ${FUZZ_CORE})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,${FUZZ_SANITIZERS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FUZZ_OUT_DIR})
endforeach()

# The seed writer: seed corpora from the codecs' own writers, the test data
# and the interop files, written into the build folder at run time.
add_executable(seed_gen ${ORVANE_ROOT}/fuzz/seed_gen.cpp)
target_include_directories(seed_gen PRIVATE ${ORVANE_ROOT}/fuzz)
target_compile_options(seed_gen PRIVATE -fsanitize=fuzzer-no-link,${FUZZ_SANITIZERS})
target_link_libraries(seed_gen PRIVATE ${FUZZ_CORE})
target_link_options(seed_gen PRIVATE -fsanitize=fuzzer-no-link,${FUZZ_SANITIZERS})
set_target_properties(seed_gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FUZZ_OUT_DIR})

# The short bounded run over every target (label fuzz-smoke);
# fuzz/run.sh SECONDS runs them longer by hand.
enable_testing()
add_test(NAME fuzz-smoke
         COMMAND ${CMAKE_COMMAND} -E env FUZZ_BUILD=${FUZZ_OUT_DIR} FUZZ_PREBUILT=$<BOOL:${FUZZ_PREBUILT}>
                 bash ${ORVANE_ROOT}/fuzz/run.sh --smoke)
# Two targets run side by side: the test takes two processors, and as the
# longest test of a combined run it starts first.
set_tests_properties(fuzz-smoke PROPERTIES LABELS fuzz-smoke TIMEOUT 900 PROCESSORS 2 COST 2000)
