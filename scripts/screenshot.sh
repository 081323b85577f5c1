#!/usr/bin/env bash
# Draws the editor's main window with the sample POI file open (distance
# column shown) into docs/screenshot.png, without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target orvane
mkdir -p docs
# Fresh settings, so the picture does not depend on this machine's.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
# 1209: show the distance column.
XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 \
  "$BUILD/src/gui/orvane" --screenshot docs/screenshot.png --size 1000x640 \
  --command 1209 resources/samples/sample.ov2
echo "wrote docs/screenshot.png"
