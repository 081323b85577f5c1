#!/usr/bin/env bash
# Draws the editor's main window into docs/screenshot.png, without a display:
# the sample POI file open with the distance column shown. With "map" as the
# first argument it draws docs/map-screenshot.png instead: the same file shown
# on the map pane (F5), with map tiles from a small tile server started here
# (plain generated tiles, so no network is needed).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
# NO_BUILD=1 uses the program already built in $BUILD.
if [ -z "${NO_BUILD:-}" ]; then
  scripts/install-deps
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" --target orvane
fi
mkdir -p docs
# Fresh settings, so the picture does not depend on this machine's.
config=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$config"
}
trap cleanup EXIT
# The device is looked for on a closed loopback port, never at its default
# address, and no update check is made.
mkdir -p "$config/orvane"
quiet='[Device]\nAddress=127.0.0.1:1\n[Links]\nCheck Updates=0\n'

if [ "${1:-}" != map ]; then
  printf "$quiet" > "$config/orvane/orvane.ini"
  # 1209: show the distance column.
  XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 \
    "$BUILD/src/gui/orvane" --screenshot docs/screenshot.png --size 1000x640 \
    --command 1209 resources/samples/sample.ov2
  echo "wrote docs/screenshot.png"
  exit 0
fi

# Four plain tiles (land, water, park, town) with a faint grid; the server
# answers every /z/x/y.png with one of them, picked by x and y.
tiles="$config/tiles"
mkdir -p "$tiles"
i=0
for colour in '#f2efe9' '#aad3df' '#cde6c1' '#e8dcd0'; do
  convert -size 256x256 "xc:$colour" -stroke '#d8d2c8' -strokewidth 1 \
    -draw 'line 0,0 255,0' -draw 'line 0,0 0,255' \
    -stroke '#ffffff' -strokewidth 5 -draw 'line 0,190 255,150' \
    -stroke '#f7d98b' -strokewidth 3 -draw 'line 70,0 110,255' \
    "$tiles/$i.png"
  i=$((i + 1))
done
port_file="$config/port"
python3 - "$tiles" "$port_file" <<'PY' &
import http.server, os, re, sys
tiles, port_file = sys.argv[1], sys.argv[2]
class Tiles(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        m = re.match(r"^/(\d+)/(\d+)/(\d+)\.png$", self.path)
        if not m:
            self.send_error(404)
            return
        x, y = int(m.group(2)), int(m.group(3))
        with open(os.path.join(tiles, "%d.png" % ((x * 7 + y * 3) % 4)), "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Tiles)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
port=$(cat "$port_file")
# Google Maps Lang=2: the page in English; 1037 selects every row, so every
# row gets a marker.
printf "$quiet"'[Options]\nLanguage=en\nGoogle Maps Lang=2\n[Map]\nTile URL=http://127.0.0.1:%s/{z}/{x}/{y}.png\nTile Attribution=Tiles drawn for this picture\n' \
  "$port" > "$config/orvane/orvane.ini"
XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox \
  LANG=en_US.UTF-8 \
  "$BUILD/src/gui/orvane" --map --screenshot docs/map-screenshot.png --size 1200x700 \
  --command 1037 resources/samples/sample.ov2
echo "wrote docs/map-screenshot.png"
