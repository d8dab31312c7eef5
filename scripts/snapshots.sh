#!/usr/bin/env bash
# Takes a picture of the plug-in's editor with audio running
# (scripts/editor_screenshot.sh) and writes the bundle's two snapshot images,
# 140 x 89 and 280 x 178 pixels in 8-bit RGB, into plugin/resources/Snapshots,
# named by the processor's class id.
#
#   scripts/snapshots.sh [BUILD_DIR]
#
# BUILD_DIR (default build/release) holds the built bundle and builds the host
# that shows it. Run it again when the editor's look changes, and commit the
# two files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
bundle="$build/VST3/Release/Morlune_2.vst3"
snapshots="$root/plugin/resources/Snapshots"

shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"' EXIT
# The host is built first, and with it the bundle.
bash "$root/scripts/editor_screenshot.sh" "$shot" "$build" >/dev/null

# The processor is the first class of the module info.
cid=$(grep -m1 '"CID"' "$bundle/Contents/Resources/moduleinfo.json" |
  sed -E 's/.*"CID": "([0-9A-F]{32})".*/\1/')
[[ "$cid" =~ ^[0-9A-F]{32}$ ]] || { echo "no class id in the module info" >&2; exit 1; }

rm -f "$snapshots"/*_snapshot*.png
for size in 140x89:_snapshot.png 280x178:_snapshot_2.0x.png; do
  # The editor is wider than the snapshot: fitted, with the editor's own
  # frame colour above and below.
  convert "$shot" -resize "${size%%:*}" -background "rgb(23,26,30)" -gravity center \
    -extent "${size%%:*}" -type TrueColor -depth 8 "PNG24:$snapshots/$cid${size#*:}"
  echo "$snapshots/$cid${size#*:}"
done
