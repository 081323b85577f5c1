#!/usr/bin/env bash
# Installs what is missing, builds the desktop editor and opens FILE in it
# (without FILE, the sample POI file in resources/samples/).
set -euo pipefail
# A relative FILE names a file seen from where the script was started.
args=()
for a in "$@"; do
  if [ -e "$a" ]; then args+=("$(realpath "$a")"); else args+=("$a"); fi
done
cd "$(dirname "$0")"
scripts/install-deps
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target orvane
if [ ${#args[@]} -eq 0 ]; then args=("$PWD/resources/samples/sample.ov2"); fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "        scripts/screenshot.sh draws the window into docs/screenshot.png instead." >&2
  exit 1
fi
exec "$BUILD/src/gui/orvane" "${args[@]}"
