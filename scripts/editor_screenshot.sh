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
host_ended() {
  kill -0 "$host_pid" 2>/dev/null && return 1
  echo "editorhost ended before the editor was shown:" >&2
  cat "$work/host.log" >&2
}

# editorhost's top-level window holds a frame window that holds the editor's
# own view window. The view keeps a backing store, so a picture of its window
# is whole even where the host's 1-px frames clip it on the screen.
view_window() {
  python3 - "$host_pid" <<'PY'
import ctypes, os, sys, time

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFree.argtypes = [ctypes.c_void_p]
# A window that goes while the tree is read is skipped, not fatal.
ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
x11.XSetErrorHandler(ignore_errors)
display = ctypes.c_void_p(x11.XOpenDisplay(None))

def children(window):
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    found, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, window, root, parent, found, count):
        return []
    result = [found[i] for i in range(count.value)]
    if found:
        x11.XFree(found)
    return result

deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    try:
        os.kill(int(sys.argv[1]), 0)
    except OSError:
        sys.exit(1)
    for top in children(x11.XDefaultRootWindow(display)):
        for frame in children(top):
            for view in children(frame):
                print(hex(view))
                sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
PY
}

if ! view=$(view_window); then
  host_ended || echo "the editor's window did not appear" >&2
  exit 1
fi
# The window cannot be read until it is mapped, and shows one colour until
# the editor has drawn its first frame.
for _ in $(seq 100); do
  if import -window "$view" "$output" 2>/dev/null &&
    (($(identify -format %k "$output") > 1)); then
    echo "$output"
    exit 0
  fi
  host_ended && exit 1
  sleep 0.1
done
echo "the editor did not draw its window" >&2
exit 1
