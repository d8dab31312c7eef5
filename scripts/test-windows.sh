#!/usr/bin/env bash
# Cross-builds the plug-in bundle, the SDK's validator, the installer and the
# engine's tests for 64-bit Windows with MinGW-w64 (build/windows) and checks them
# under Wine: the module's exports and imports, the engine's tests, a host that ends
# with an instance of the module alive (by exit, ExitProcess or ExitDll), the validator in
# normal and extensive mode on the bundle, the editor opened in the SDK's editorhost
# (its picture kept as build/windows/editor.png), and the installer's silent mode in
# a fresh Wine prefix (installed files, uninstall key, uninstall script; a tar that
# never ends is stopped and leaves nothing).
# scripts/setup-windows.sh sets up what this needs.
#
#   scripts/test-windows.sh [SDK_TREE]
#
#   SDK_TREE  the tree that scripts/setup.sh assembled; without it, setup.sh runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/windows"
jobs=$(nproc)
triple=x86_64-w64-mingw32

step() { echo; echo "== $*"; }
fail() { echo "test-windows: $*" >&2; exit 1; }

sdk_tree="${1:-$(bash "$root/scripts/setup.sh" | tail -n1)}"
setup=$(bash "$root/scripts/setup-windows.sh" "$sdk_tree" | tail -n3)
{ read -r sdk; read -r wxconfig; read -r gtest; } <<<"$setup"

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# new_prefix DIR: a Wine prefix made anew, before any program runs in it.
new_prefix() {
  rm -rf "$1" && mkdir -p "$1"
  WINEPREFIX="$1" wineboot --init >/dev/null 2>&1 || fail "Wine could not make the prefix $1"
  WINEPREFIX="$1" timeout 120 wineserver -w
}

step "Windows cross-build: module, validator, editorhost, installer, engine tests"
# The build runs the module-info tool and lists the engine's tests in this prefix.
[[ -d "$build/wineprefix/drive_c" ]] || new_prefix "$build/wineprefix"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/scripts/mingw-w64-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DMORLUNE_SDK_DIR="$sdk" -DMORLUNE_BENCHMARKS=OFF \
  -DwxWidgets_CONFIG_EXECUTABLE="$wxconfig" -DMORLUNE_WINDOWS_PREFIXES="$gtest;${wxconfig%/bin/*}" \
  -DMORLUNE_WINEPREFIX="$build/wineprefix" >/dev/null
cmake --build "$build" -j "$jobs" --target Morlune_2 validator editorhost \
  Morlune2Installer engine_tests tar_stand_in stuck_tar installer_with_batch_time_limit \
  exit_with_instances

bundle="$build/VST3/Release/Morlune_2.vst3"
module="$bundle/Contents/x86_64-win/Morlune_2.vst3"
installer="$build/bin/Morlune2Installer.exe"
validator="$build/bin/validator.exe"
editorhost="$build/bin/editorhost.exe"
tar_stand_in="$build/tests/windows/tar.exe"
stuck_tar="$build/tests/windows/stuck/tar.exe"
limited_installer="$build/bin/installer_with_batch_time_limit.exe"
exit_with_instances="$build/bin/exit_with_instances.exe"
for f in "$module" "$bundle/Contents/Resources/moduleinfo.json" "$bundle/Contents/Resources/editor.uidesc" \
  "$installer" "$validator" "$editorhost" "$tar_stand_in" "$stuck_tar" "$limited_installer" \
  "$exit_with_instances"; do
  [[ -f "$f" ]] || fail "missing $f"
done

# An X display of its own for the windows that programs make, shown or not.
xvfb_fd=$(mktemp)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$xvfb_fd" >/dev/null 2>&1 &
xvfb_pid=$!
stop() {
  for prefix in "$build/wineprefix" "$build/wine-install"; do
    [[ -d "$prefix" ]] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
  kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$xvfb_fd"
}
trap stop EXIT
for _ in $(seq 600); do [[ -s "$xvfb_fd" ]] && break; sleep 0.1; done
[[ -s "$xvfb_fd" ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$xvfb_fd")"

# in_wine PREFIX SECONDS PROGRAM ARGS...: runs a Windows program, which must end in time.
in_wine() {
  local prefix="$1" seconds="$2"; shift 2
  WINEPREFIX="$prefix" timeout "$seconds" wine "$@"
}
winpath() { WINEPREFIX="$1" winepath -w "$2" 2>/dev/null; }

step "module: exports and imports"
exports=$($triple-objdump -p "$module" | sed -n '/Name Pointer\] Table/,/^$/{/Name Pointer/d;p}' \
  | awk 'NF {print $NF}' | sort | tr '\n' ' ')
echo "exports: $exports"
[[ "$exports" == "ExitDll GetPluginFactory InitDll " ]] || fail "the module exports $exports"
system32="$build/wineprefix/drive_c/windows/system32"
imports=$($triple-objdump -p "$module" | awk '/DLL Name:/ {print $3}' | sort -fu)
echo "imports:" $imports
for dll in $imports; do
  # A system DLL is one that Windows (here: Wine) provides.
  find "$system32" -maxdepth 1 -iname "$dll" | grep -q . || fail "the module needs $dll, no system DLL"
done

step "engine tests under Wine"
log="$build/engine_tests.log"
if ! in_wine "$build/wineprefix" 600 "$build/bin/engine_tests.exe" >"$log" 2>&1; then
  tail -n 50 "$log"; fail "engine tests failed"
fi
grep -E "^\[  PASSED  \]" "$log"

step "a host that ends with an instance of the module active, under Wine"
# exit, a return from main, ExitProcess and exit while an audio thread processes,
# and ExitDll, which must end the module's threads.
for mode in exit return exit-processing exit-process module-exit; do
  log="$build/exit_with_instances-$mode.log"
  status=0
  in_wine "$build/wineprefix" 120 "$exit_with_instances" "$(winpath "$build/wineprefix" "$module")" \
    "$mode" >"$log" 2>&1 || status=$?
  ((status == 0)) || { cat "$log"; fail "the host that ends by $mode ended with $status"; }
  echo "$mode: exit status 0"
done

step "SDK validator under Wine on the bundle, normal and extensive mode"
for mode in "" -e; do
  log="$build/validator${mode}.log"
  if ! in_wine "$build/wineprefix" 900 "$validator" $mode "$(winpath "$build/wineprefix" "$bundle")" \
    >"$log" 2>&1; then
    cat "$log"; fail "validator $mode failed"
  fi
  grep -E "^Result:" "$log"
done

step "editor under Wine: opened in the SDK's editorhost, its picture checked"
# Wine 8 renders a window's Direct2D content into an X window of its own, kept off
# the screen through the Composite extension, and leaves the top-level X window
# black: the picture is taken of that X window, unnamed and of the editor's size.
background="$root/plugin/resources/bitmaps/background.png"
picture="$build/editor.png"
rm -f "$picture"
# editor_drawn PICTURE: more than one colour, and over half of the pixels those of
# the background bitmap at the same place. The controls cover the rest; Wine 8
# leaves some of them black in most runs (its Direct3D then reports scissor
# rectangles of negative size to OpenGL).
editor_drawn() {
  local size; size=$(identify -format %wx%h "$1")
  (($(identify -format %k "$1") > 1)) || return 1
  local differing
  differing=$(convert "$background" -alpha off -depth 8 -crop "$size+0+0" +repage png:- \
    | compare -metric AE -fuzz 2% "$1" - null: 2>&1) || true
  [[ "$differing" =~ ^[0-9]+$ ]] && ((differing * 2 < ${size%x*} * ${size#*x}))
}
# VSTGUI's default font is Arial, which the prefix lacks: Liberation Sans has its metrics.
in_wine "$build/wineprefix" 60 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial \
  /d "Liberation Sans" /f >/dev/null 2>&1 || fail "could not name a font for Arial"
started=$SECONDS
in_wine "$build/wineprefix" 300 "$editorhost" "$(winpath "$build/wineprefix" "$bundle")" \
  >"$build/editorhost.log" 2>&1 &
host_pid=$!
drawn=
while [[ -z "$drawn" ]] && ((SECONDS - started < 120)); do
  kill -0 "$host_pid" 2>/dev/null || { cat "$build/editorhost.log"; fail "editorhost ended with the editor open"; }
  tree=$(xwininfo -root -tree)
  editor=$(awk '$2 == "\"Editor\":" && $3 == "(\"editorhost.exe\"" {print $1, $5; exit}' <<<"$tree")
  if [[ -n "$editor" ]] && xwininfo -id "${editor% *}" | grep -q 'Map State: IsViewable'; then
    size=${editor#* }; size=${size%%+*}
    for window in $(awk -v w="${size%x*}" -v h="${size#*x}" '$2 == "(has" && $5 == "()" {
        split($6, g, /[x+]/); if (g[1] >= w - 2 && g[1] <= w && g[2] >= h - 2 && g[2] <= h) print $1 }' <<<"$tree"); do
      import -window "$window" "$picture" 2>/dev/null && editor_drawn "$picture" && drawn=$window && break
    done
  fi
  [[ -n "$drawn" ]] || sleep 0.2
done
[[ -n "$drawn" ]] || { cat "$build/editorhost.log"
  fail "the editor did not draw its background within 120 s$([[ -s "$picture" ]] && echo "; last picture $picture")"; }
# The editor draws its views one after another: the picture is taken again until it
# stays the same for a second (10 s at most).
next="$build/editor-next.png"
same=0
for _ in $(seq 50); do
  sleep 0.2
  import -window "$drawn" "$next" 2>/dev/null || break
  if [[ "$(compare -metric AE "$picture" "$next" null: 2>&1)" == 0 ]]; then
    ((++same < 5)) || break
  else
    same=0; mv "$next" "$picture"
  fi
done
rm -f "$next"
editor_drawn "$picture" || fail "the editor's picture lost its background: $picture"
echo "picture: $picture ($(identify -format '%wx%h, %k colours' "$picture"), after $((SECONDS - started)) s)"
# Closed as a user closes its window; editorhost then ends by itself.
in_wine "$build/wineprefix" 60 taskkill /im editorhost.exe >/dev/null 2>&1 || fail "could not close editorhost"
status=0
wait "$host_pid" || status=$?
((status == 0)) || { cat "$build/editorhost.log"; fail "editorhost ended with $status once closed"; }
WINEPREFIX="$build/wineprefix" timeout 60 wineserver -w || fail "programs of editorhost did not end"
echo "editorhost closed the editor and ended after $((SECONDS - started)) s"

step "installer's silent mode under Wine, in a fresh prefix"
prefix="$build/wine-install"
new_prefix "$prefix"
cp "$tar_stand_in" "$prefix/drive_c/windows/system32/tar.exe"
status=0
in_wine "$prefix" 120 "$installer" -s >"$build/installer.log" 2>&1 || status=$?
((status != 124)) || fail "the installer's silent mode did not end by itself within 120 s"
((status == 0)) || { cat "$build/installer.log"; fail "the installer ended with $status"; }
# Whatever the installer started in Wine ends before the files are looked at.
WINEPREFIX="$prefix" timeout 120 wineserver -w || fail "programs the installer started did not end"

target="$prefix/drive_c/Program Files/Common Files/VST3/Morlune_2.vst3"
diff -r -x uninstall.bat "$bundle" "$target" || fail "the installed bundle differs from the built one"
printf 'REG DELETE "%s" /f\n@RD /S /Q "%s"' \
  'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quill Mere Morlune 2.0' \
  'C:\Program Files\Common Files\VST3\Morlune_2.vst3' | cmp - "$target/uninstall.bat" \
  || fail "uninstall.bat is not the expected script"
echo "installed: the built bundle's $(cd "$bundle" && find . -type f | wc -l) files, and uninstall.bat"

key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quill Mere Morlune 2.0'
values=$(in_wine "$prefix" 60 reg query "$key" | tr -d '\r' | grep -E '^\s+\S+\s+REG_' \
  | sed -E 's/^\s+(\S+)\s+(REG_\S+)\s*(.*)$/\1|\2|\3/' | sort)
expected=$(sort <<'EOF'
DisplayName|REG_SZ|Quill Mere Morlune 2.0
InstallLocation|REG_SZ|C:\Program Files\Common Files\VST3\Morlune_2.vst3
UninstallString|REG_SZ|"C:\Program Files\Common Files\VST3\Morlune_2.vst3\uninstall.bat"
Publisher|REG_SZ|Quill Mere
DisplayVersion|REG_SZ|
EOF
)
echo "uninstall key:"; sed 's/^/  /' <<<"$values"
[[ "$values" == "$expected" ]] || { echo "expected:"; echo "$expected"; fail "the uninstall key's values differ"; }

in_wine "$prefix" 60 cmd /c 'C:\Program Files\Common Files\VST3\Morlune_2.vst3\uninstall.bat' \
  >/dev/null 2>&1 || true
WINEPREFIX="$prefix" timeout 60 wineserver -w || true
# Wine's cmd holds the running script open, so the emptied folder that held it may stay.
left=$(find "$target" -mindepth 1 2>/dev/null | head -n5)
[[ -z "$left" ]] || fail "uninstall.bat left $left"
if in_wine "$prefix" 60 reg query "$key" >/dev/null 2>&1; then fail "uninstall.bat left the uninstall key"; fi
echo "uninstall.bat removed the key and the files$([[ -d "$target" ]] && echo " (Wine keeps the emptied folder)")"

step "installer's silent mode under Wine with a tar that never ends, its time limit set short"
cp "$stuck_tar" "$prefix/drive_c/windows/system32/tar.exe"
status=0
MORLUNE2_INSTALLER_TEST_BATCH_TIME_LIMIT_MS=2000 in_wine "$prefix" 120 "$limited_installer" -s \
  >"$build/installer-stuck.log" 2>&1 || status=$?
((status == 1)) || { cat "$build/installer-stuck.log"; fail "the installer ended with $status, not 1"; }
grep -F "did not end in time" "$build/installer-stuck.log" \
  || { cat "$build/installer-stuck.log"; fail "the installer did not report the stopped batch file"; }
WINEPREFIX="$prefix" timeout 60 wineserver -w || fail "the stuck tar outlived the installer"
[[ ! -e "$target" ]] || fail "the stopped installation left $target"
if in_wine "$prefix" 60 reg query "$key" >/dev/null 2>&1; then fail "the stopped installation left the uninstall key"; fi
echo "stopped: exit status 1, no bundle folder, no uninstall key"

echo; echo "Windows checks passed"
