#!/bin/sh
# Checks the desktop integration files: the desktop entry, the AppStream
# metainfo (offline), the MIME package (compiled into a scratch database,
# where an OV2 and a GPI file without extension must be recognised by their
# contents) and that the metainfo names the program's version as its newest
# release.
#
#   validate.sh SOURCE_DIR VERSION SCRATCH_DIR
set -eu
src=$1
version=$2
scratch=$3
pkg=$src/packaging
id=org.example.orvane

desktop-file-validate "$pkg/$id.desktop"
appstreamcli validate --no-net --pedantic "$pkg/$id.metainfo.xml"

newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$pkg/$id.metainfo.xml" | head -n 1)
if [ "$newest" != "$version" ]; then
  echo "metainfo: newest release is '$newest', the program is $version" >&2
  exit 1
fi

rm -rf "$scratch"
mkdir -p "$scratch/mime/packages" "$scratch/files"
cp "$pkg/$id.mime.xml" "$scratch/mime/packages/$id.xml"
XDG_DATA_DIRS="$scratch:/usr/share" update-mime-database "$scratch/mime" 2>"$scratch/warnings"
if [ -s "$scratch/warnings" ]; then
  cat "$scratch/warnings" >&2
  exit 1
fi
grep -q '^50:application/x-ov2:\*\.ov2$' "$scratch/mime/globs2"
grep -q '^50:application/x-garmin-gpi:\*\.gpi$' "$scratch/mime/globs2"

# Recognised by content, without an extension (gio reads the scratch
# database before the system's).
if command -v gio >/dev/null 2>&1; then
  cp "$src/resources/samples/sample.ov2" "$scratch/files/poi-record-first"
  cp "$src/tests/data/gpi/sample.gpi" "$scratch/files/gpi-file"
  for f in poi-record-first:application/x-ov2 gpi-file:application/x-garmin-gpi; do
    name=${f%%:*}
    want=${f#*:}
    got=$(XDG_DATA_HOME="$scratch" XDG_DATA_DIRS="$scratch:/usr/share" \
          gio info -a standard::content-type "$scratch/files/$name" |
          sed -n 's/.*standard::content-type: //p')
    if [ "$got" != "$want" ]; then
      echo "mime: $name is '$got', expected $want" >&2
      exit 1
    fi
  done
fi

# Every type the desktop entry opens is declared here or by the system.
types=$(sed -n 's/^MimeType=//p' "$pkg/$id.desktop" | tr ';' ' ')
for t in $types; do
  if [ ! -f "$scratch/mime/$t.xml" ] && [ ! -f "/usr/share/mime/$t.xml" ]; then
    echo "desktop entry: unknown MIME type $t" >&2
    exit 1
  fi
done
echo "desktop files valid"
