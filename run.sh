#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
# Until the desktop editor exists this runs the command-line converter.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target orvane-cli
if [ $# -eq 0 ]; then
  exec "$BUILD/orvane-cli" --help
else
  exec "$BUILD/orvane-cli" "$@"
fi
