#!/usr/bin/env bash
# Opens the plug-in's editor in the SDK's editorhost on a virtual X display
# and saves a picture of it.
#
#   scripts/editor_screenshot.sh BUNDLE OUTPUT.png [BUILD_DIR]
#
# BUILD_DIR (default build/release) is where editorhost is built. Fails when
# the editor does not open or the host ends before the picture is taken.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bundle=$(cd "$1" && pwd)
output=$2
build=${3:-$root/build/release}

cmake --build "$build" --target editorhost >/dev/null
host=$(find "$build/bin" -name editorhost -type f | head -n1)

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display number the server picks itself; -noreset keeps atoms alive.
Xvfb -displayfd 3 -noreset -screen 0 800x480x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# editorhost embeds through XEMBED and needs the atom to exist already.
python3 - <<'PY'
import ctypes
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
x11.XInternAtom(display, b"_XEMBED_INFO", 0)
x11.XCloseDisplay(display)
PY

"$host" "$bundle" >"$work/host.log" 2>&1 &
host_pid=$!
pids+=($host_pid)
sleep 3
if ! kill -0 "$host_pid" 2>/dev/null; then
  echo "editorhost ended before the editor was shown:" >&2
  cat "$work/host.log" >&2
  exit 1
fi
import -window root -crop 680x360+0+0 +repage "$output"
echo "$output"
