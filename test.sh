#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the normal build and all its tests (unit, GUI);
#   2. the unit tests again in a second build with AddressSanitizer and
#      UndefinedBehaviorSanitizer (build-asan; no GUI, no benchmarks);
#   3. the unit tests again with ThreadSanitizer (build-tsan): the readers
#      and writers that share their work with a helper thread;
#   4. every fuzz target for a few seconds over its seeds, the regression
#      inputs under tests/data/regressions among them (fuzz/run.sh --smoke,
#      ctest label fuzz-smoke in build-fuzz-smoke, apart from the
#      build-fuzz of long runs by hand).
# Any failure, sanitizer finding or fuzz crash fails the run.
# ORVANE_SANITIZE_TESTS=0 leaves out steps 2 and 3, ORVANE_FUZZ_SMOKE=0 step 4.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)"

if [ "${ORVANE_SANITIZE_TESTS:-1}" != 0 ]; then
    ASAN_BUILD=${ASAN_BUILD_DIR:-build-asan}
    # Debug keeps assert() on; -O1 -g1 keeps the build quick and the
    # sanitizer reports readable.
    cmake -S . -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DORVANE_SANITIZE=ON -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$ASAN_BUILD"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$ASAN_BUILD" --output-on-failure -j"$(nproc)"

    TSAN_BUILD=${TSAN_BUILD_DIR:-build-tsan}
    cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DORVANE_SANITIZE_THREADS=ON -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$TSAN_BUILD"
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$TSAN_BUILD" --output-on-failure -j"$(nproc)"
fi

if [ "${ORVANE_FUZZ_SMOKE:-1}" != 0 ]; then
    FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz-smoke}
    CC=clang CXX=clang++ cmake -S fuzz -B "$FUZZ_BUILD_DIR" -G Ninja >/dev/null
    cmake --build "$FUZZ_BUILD_DIR"
    ctest --test-dir "$FUZZ_BUILD_DIR" -L fuzz-smoke --output-on-failure
fi
