#!/usr/bin/env bash
# The ThreadSanitizer build compiles only the unit-test files listed in
# tests/unit/CMakeLists.txt (ORVANE_UNIT_TESTS=threads). This check runs
# every unit test once with pthread_create logged (thread_log.c) and fails
# when a test that starts a thread lives in a file outside that list, so
# that no threaded code escapes ThreadSanitizer.
#   threaded_tests_check.sh UNIT_TESTS THREAD_LOG_SO TEST_SOURCE_DIR STEM...
set -euo pipefail
bin=$1 shim=$2 src=$3
shift 3
listed=" $* "
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The program's own pid: programs that the tests start log nothing.
if ! sh -c 'ORVANE_THREAD_LOG_PID=$$ LD_PRELOAD="$1" exec "$2"' sh "$shim" "$bin" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "threaded_tests_check: the unit tests failed with the thread log" >&2
    exit 1
fi
tests=$(awk '/^\[ RUN      \]/ { t = $4 } /^@@ thread started/ { print t }' "$log" | sort -u)
if [ -z "$tests" ]; then
    echo "threaded_tests_check: no test started a thread; the log does not work" >&2
    exit 1
fi
missing=0
for t in $tests; do
    # Suite.Name, Prefix/Suite.Name/3 or Suite/0.Name: the suite and the name.
    suite=${t%%.*}
    suite=${suite#*/}
    suite=${suite%%/*}
    name=${t#*.}
    name=${name%%/*}
    file=$(grep -lE "^(TEST|TEST_F|TEST_P|TYPED_TEST)\(${suite}, *${name}\)" "$src"/*_test.cpp | head -n 1 || true)
    stem=$(basename "${file:-?}" _test.cpp)
    if [[ "$listed" != *" $stem "* ]]; then
        echo "threaded_tests_check: $t starts a thread, but ${file:-its file} is not among the ThreadSanitizer build's tests" >&2
        missing=1
    fi
done
[ "$missing" = 0 ] || exit 1
echo "threaded_tests_check: $(wc -w <<<"$tests") tests start threads, all in the ThreadSanitizer build's files"
