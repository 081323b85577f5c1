# Compiles the string tables under resources/strings/ into the core library.
# Each LANG.txt file is embedded byte for byte; the core parses it on first use.
function(orvane_embed_strings out_var dir)
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.txt)
  set(out ${CMAKE_BINARY_DIR}/generated/string_tables.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DDIR=${dir} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedStringsRun.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/EmbedStringsRun.cmake
    COMMENT "Embedding string tables")
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
