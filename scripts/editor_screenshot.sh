#!/usr/bin/env bash
# Opens the plug-in's editor with audio running on a virtual X display and
# saves a picture of it: tests/tools/snapshot_host runs the built module live,
# pink-ish noise through the processor, and names the editor's window once the
# meters, the tap bar and the read-outs show what the processor sent.
#
#   scripts/editor_screenshot.sh OUTPUT.png [BUILD_DIR]
#
# BUILD_DIR (default build/release) holds the bundle shown; the host is built
# there. Fails when the editor does not open, its displays do not come alive
# or the host ends before the picture is taken.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$1
build=${2:-$root/build/release}

cmake --build "$build" --target snapshot_host >/dev/null
host=$(find "$build/bin" -name snapshot_host -type f | head -n1)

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

"$host" >"$work/window" 2>"$work/host.log" &
host_pid=$!
pids+=($host_pid)
host_ended() {
  kill -0 "$host_pid" 2>/dev/null && return 1
  echo "the host ended before the picture was taken:" >&2
  cat "$work/host.log" >&2
}

# The host names the editor view's own window after a second or so of audio.
for _ in $(seq 300); do
  [[ -s "$work/window" ]] && break
  host_ended && exit 1
  sleep 0.1
done
view=$(head -n1 "$work/window")
[[ "$view" =~ ^0x[0-9a-f]+$ ]] || { echo "the editor's window did not appear" >&2; exit 1; }

# The window cannot be read until it is mapped, and shows one colour until
# the editor has drawn its first frame.
for _ in $(seq 100); do
  if import -window "$view" "$output" 2>/dev/null &&
    (($(identify -format %k "$output") > 1)); then
    # The host closes the editor and ends on the signal.
    kill "$host_pid"
    if ! wait "$host_pid"; then
      echo "the host did not end cleanly:" >&2
      cat "$work/host.log" >&2
      exit 1
    fi
    echo "$output"
    exit 0
  fi
  host_ended && exit 1
  sleep 0.1
done
echo "the editor did not draw its window" >&2
exit 1
