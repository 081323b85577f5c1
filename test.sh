#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the normal build (build) and all its tests: unit, GUI (label gui; the
#      ones in the browser engine also have the label webengine);
#   2. the sanitizer build (build-sanitize, clang): the unit tests again with
#      AddressSanitizer and UndefinedBehaviorSanitizer, and every fuzz target
#      for a few seconds over its seeds, the regression inputs under
#      tests/data/regressions among them (ctest label fuzz-smoke). The core is
#      compiled once there, with libFuzzer's coverage, for both;
#   3. the ThreadSanitizer build (build-tsan): the unit tests of the code that
#      shares its work with another thread (ORVANE_UNIT_TESTS=threads).
# Any failure, sanitizer finding or fuzz crash fails the run. No benchmarks
# are built here (bench/README.md says how).
# ORVANE_SANITIZE_TESTS=0 leaves out the sanitizer runs of steps 2 and 3,
# ORVANE_FUZZ_SMOKE=0 the fuzz run (with both, step 2 is not built).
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

jobs=$(nproc)

BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure -j"$jobs"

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
    if [ "$SANITIZE" != 0 ]; then
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            ctest --test-dir "$SAN_BUILD" -L unit --output-on-failure -j"$jobs"
    fi
    if [ "$FUZZ" != 0 ]; then
        ctest --test-dir "$SAN_BUILD" -L fuzz-smoke --output-on-failure
    fi
fi

if [ "$SANITIZE" != 0 ]; then
    TSAN_BUILD=${TSAN_BUILD_DIR:-build-tsan}
    cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DORVANE_SANITIZE_THREADS=ON -DORVANE_UNIT_TESTS=threads \
        -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$TSAN_BUILD"
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$TSAN_BUILD" --output-on-failure -j"$jobs"
fi
