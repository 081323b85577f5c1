#!/usr/bin/env bash
# End-to-end comparison: orvane-cli against gpsbabel on a synthetic OV2 file of
# ROWS POIs (default 1,000,000), converting to GPX, CSV and KML and back from
# GPX to OV2. Each pair runs RUNS times (default 5); the table gives the median
# wall time and the median peak memory, and the ratios.
# Usage: bench/compare.sh [ROWS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
ROWS=${1:-1000000}
RUNS=${2:-5}
BUILD=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target orvane-cli make_ov2 >/dev/null
command -v gpsbabel >/dev/null || { echo "gpsbabel is not installed (scripts/install-deps)"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is not installed (scripts/install-deps)"; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/make_ov2" "$WORK/in.ov2" "$ROWS"
CLI="$BUILD/orvane-cli"
"$CLI" convert "$WORK/in.ov2" "$WORK/ref.gpx" >/dev/null

# measure NAME CMD... : prints "median_seconds median_kib"
# Each run starts with nothing left to write back: gpsbabel does not sync its
# output, and the disk writing hundreds of megabytes of it in the background
# would otherwise take CPU time from whichever run comes next.
measure() {
  local times=() mems=()
  for _ in $(seq "$RUNS"); do
    sync
    /usr/bin/time -f "%e %M" -o "$WORK/t" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err"; return 1; }
    read -r t m <"$WORK/t"
    times+=("$t"); mems+=("$m")
  done
  local mt mm
  mt=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  mm=$(printf '%s\n' "${mems[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$mt $mm"
}

printf '%s POIs, median of %s runs\n\n' "$ROWS" "$RUNS"
printf '| conversion | orvane-cli | gpsbabel | speed-up | orvane MiB | gpsbabel MiB | memory ratio |\n'
printf '|---|---|---|---|---|---|---|\n'
# row NAME N CMD...: the first N words of CMD are the orvane-cli command, the
# rest the gpsbabel command.
row() {
  local name=$1 n=$2 o g
  o=$(measure "${@:3:$n}")
  shift $((2 + n))
  g=$(measure "$@")
  read -r ot om <<<"$o"
  read -r gt gm <<<"$g"
  awk -v n="$name" -v ot="$ot" -v om="$om" -v gt="$gt" -v gm="$gm" 'BEGIN {
    printf "| %s | %.2f s | %.2f s | %.1fx | %.0f | %.0f | %.2f |\n", n, ot, gt, (ot > 0 ? gt / ot : 0), om / 1024, gm / 1024, om / gm }'
}
row "OV2 -> GPX" 4 "$CLI" convert "$WORK/in.ov2" "$WORK/o.gpx" \
  gpsbabel -i tomtom -f "$WORK/in.ov2" -o gpx -F "$WORK/g.gpx"
row "OV2 -> CSV" 4 "$CLI" convert "$WORK/in.ov2" "$WORK/o.csv" \
  gpsbabel -i tomtom -f "$WORK/in.ov2" -o unicsv -F "$WORK/g.csv"
row "OV2 -> KML" 4 "$CLI" convert "$WORK/in.ov2" "$WORK/o.kml" \
  gpsbabel -i tomtom -f "$WORK/in.ov2" -o kml -F "$WORK/g.kml"
row "GPX -> OV2" 4 "$CLI" convert "$WORK/ref.gpx" "$WORK/o.ov2" \
  gpsbabel -i gpx -f "$WORK/ref.gpx" -o tomtom -F "$WORK/g.ov2"
