#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Three
# builds:
#   build            the normal build: unit and GUI tests (label gui; those in
#                    the browser engine also have the label webengine);
#   build-sanitize   clang, AddressSanitizer and UndefinedBehaviorSanitizer:
#                    the unit tests again (prefix asan., label asan), and
#                    every fuzz target for a few seconds over its seeds, the
#                    regression inputs under tests/data/regressions among
#                    them (label fuzz-smoke). The core is compiled once there,
#                    with libFuzzer's coverage, for both;
#   build-tsan       ThreadSanitizer: the unit tests of the code that shares
#                    its work with another thread (prefix tsan., label tsan).
# Then one ctest run takes the tests of all three (build-all), the longest
# first, so that both cores stay busy to the end.
# Any failure, sanitizer finding or fuzz crash fails the run. No benchmarks
# are built here (bench/README.md says how).
# ORVANE_SANITIZE_TESTS=0 leaves out the asan and tsan tests,
# ORVANE_FUZZ_SMOKE=0 the fuzz run; TEST_JOBS sets ctest's parallel level.
# Compiles go through ccache where it is installed: a second run, or a run in
# another clone on the same machine, compiles only what changed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

# ccache: paths below this folder are hashed relative to it, so clones in
# other folders share the cache; the precompiled headers need the two
# sloppiness settings.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# Many tests wait (on windows, servers, other processes) more than they
# compute: twice as many at once as there are cores keeps the cores busy.
jobs=$(( $(nproc) * 2 ))
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD"
test_dirs=("$BUILD")
skip_labels=()

SANITIZE=${ORVANE_SANITIZE_TESTS:-1}
FUZZ=${ORVANE_FUZZ_SMOKE:-1}
if [ "$SANITIZE" != 0 ] || [ "$FUZZ" != 0 ]; then
    # Debug keeps assert() on; -O1 -g1 keeps the build quick and the
    # sanitizer reports readable.
    SAN_BUILD=${SANITIZE_BUILD_DIR:-build-sanitize}
    CC=clang CXX=clang++ cmake -S . -B "$SAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON \
        -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$SAN_BUILD"
    test_dirs+=("$SAN_BUILD")
    [ "$SANITIZE" != 0 ] || skip_labels+=(asan)
    [ "$FUZZ" != 0 ] || skip_labels+=(fuzz-smoke)
fi

if [ "$SANITIZE" != 0 ]; then
    TSAN_BUILD=${TSAN_BUILD_DIR:-build-tsan}
    cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DORVANE_SANITIZE_THREADS=ON -DORVANE_UNIT_TESTS=threads \
        -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$TSAN_BUILD"
    test_dirs+=("$TSAN_BUILD")
fi

# One ctest over the tests of every build folder.
ALL=${ALL_TESTS_DIR:-build-all}
mkdir -p "$ALL"
{
    echo "# Written by test.sh: the tests of these build folders, run by one ctest."
    for d in "${test_dirs[@]}"; do echo "subdirs(\"$(realpath "$d")\")"; done
} >"$ALL/CTestTestfile.cmake"
filter=()
if [ ${#skip_labels[@]} -gt 0 ]; then filter=(-LE "^($(IFS='|'; echo "${skip_labels[*]}"))\$"); fi
ctest --test-dir "$ALL" --output-on-failure -j"${TEST_JOBS:-$jobs}" "${filter[@]}"
