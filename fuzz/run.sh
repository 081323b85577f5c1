#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan), writes their seed
# corpora into the build folder and runs every target for SECONDS each,
# printing per target the executions, the coverage (cov: edges, ft: features)
# and the findings.
#
#   fuzz/run.sh SECONDS [TARGET...]   long runs by hand (targets: ov2 gpi ... or all)
#   fuzz/run.sh --smoke               a few seconds each: what ./test.sh runs
#
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_JOBS (targets
# run side by side, default 1; 2 in smoke mode), FUZZ_RUNS (a long run of a
# target also stops after this many executions, default 10000000, 0 for no
# cap), FUZZ_INTEROP (files from other programs used as extra seeds, default
# ../shared/interop when present), FUZZ_PREBUILT (1: the programs in
# FUZZ_BUILD are already built, as the top-level sanitizer build makes them;
# nothing is configured or built).
# New inputs that reach new code are kept in FUZZ_BUILD/corpus/TARGET between
# runs; a crash, a timeout, an out-of-memory or a broken invariant leaves the
# input in FUZZ_BUILD/artifacts/TARGET/ and makes the script exit with 1.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

usage() {
    sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

SMOKE=0
if [ "${1:-}" = "--smoke" ]; then
    SMOKE=1
    SECONDS_EACH=${FUZZ_SMOKE_SECONDS:-6}
    shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    SECONDS_EACH=$1
    shift
else
    usage
fi

BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
case "$BUILD" in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
JOBS=${FUZZ_JOBS:-$([ "$SMOKE" = 1 ] && echo 2 || echo 1)}
INTEROP=${FUZZ_INTEROP:-$ROOT/../shared/interop}

# ---- build ----
if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is missing (scripts/install-deps installs it)" >&2
    exit 1
fi
if [ "${FUZZ_PREBUILT:-0}" != 1 ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT/fuzz" -B "$BUILD" -G Ninja >/dev/null
    cmake --build "$BUILD" >/dev/null || { cmake --build "$BUILD"; exit 1; }
fi

mapfile -t ALL < <(cd "$ROOT/fuzz/targets" && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||')
if [ $# -eq 0 ] || [ "$1" = all ]; then
    TARGETS=("${ALL[@]}")
else
    TARGETS=("$@")
fi

# ---- seeds ----
rm -rf "$BUILD/seeds"
if [ -d "$INTEROP" ]; then
    "$BUILD/seed_gen" "$BUILD/seeds" "$ROOT" "$INTEROP" >/dev/null
else
    "$BUILD/seed_gen" "$BUILD/seeds" "$ROOT" >/dev/null
fi

# ---- one target ----
dict_for() {
    case "$1" in
        kml | gpx) echo "$ROOT/fuzz/dict/xml.dict" ;;
        ov2) echo "$ROOT/fuzz/dict/ov2.dict" ;;
        gpi) echo "$ROOT/fuzz/dict/gpi.dict" ;;
        coord_text) echo "$ROOT/fuzz/dict/coord_text.dict" ;;
        ini) echo "$ROOT/fuzz/dict/ini.dict" ;;
        *) echo "" ;;
    esac
}

run_one() {
    local t=$1 bin="$BUILD/${1}_fuzz"
    local corpus="$BUILD/corpus/$t" seeds="$BUILD/seeds/${t}_fuzz" art="$BUILD/artifacts/$t"
    local log="$BUILD/logs/$t.log"
    mkdir -p "$corpus" "$seeds" "$art" "$BUILD/logs"
    local dict args=()
    dict=$(dict_for "$t")
    [ -n "$dict" ] && args+=("-dict=$dict")
    # The smoke run in CI follows the same sequence of inputs every time, so
    # a red run points at a change, not at luck.
    [ "$SMOKE" = 1 ] && args+=("-seed=1")
    local runs=${FUZZ_RUNS:-10000000}
    [ "$SMOKE" = 0 ] && [ "$runs" != 0 ] && args+=("-runs=$runs")
    # Inputs up to 16 KiB reach every limit of the line and record readers
    # (lines, names, memos, record lengths); the XML readers parse in runs of
    # 64 KiB, so theirs may be larger. A hang is anything over 10 s for one
    # input; no input may ask for more than 256 MB at once.
    local max_len=16384
    case "$t" in kml | gpx) max_len=98304 ;; esac
    local rc=0
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$bin" "${args[@]}" -max_total_time="$SECONDS_EACH" -max_len="$max_len" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 \
        -artifact_prefix="$art/" "$corpus" "$seeds" >"$log" 2>&1 || rc=$?
    echo "$rc" >"$log.rc"
}

summary_of() {
    local t=$1 log="$BUILD/logs/$1.log"
    local rc execs cov ft corp found
    rc=$(cat "$log.rc")
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    corp=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    if [ "$rc" = 0 ]; then
        found="none"
    else
        found="FAILED (exit $rc): $(grep -m1 -E 'ERROR: |invariant broken|runtime error|Test unit written' "$log" | cut -c1-110)"
    fi
    printf '%-12s %12s %8s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
    [ "$rc" = 0 ]
}

echo "fuzz: ${#TARGETS[@]} targets, ${SECONDS_EACH}s each, $JOBS at a time; logs in $BUILD/logs"
running=0
for t in "${TARGETS[@]}"; do
    if [ ! -x "$BUILD/${t}_fuzz" ]; then
        echo "fuzz: no target '$t' (have: ${ALL[*]})" >&2
        exit 2
    fi
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

printf '%-12s %12s %8s %8s %8s  %s\n' target executions cov ft corpus findings
failed=0
for t in "${TARGETS[@]}"; do
    summary_of "$t" || failed=1
done
if [ "$failed" != 0 ]; then
    echo "fuzz: FAILED; the inputs are in $BUILD/artifacts/, the logs in $BUILD/logs/" >&2
    exit 1
fi
