#!/usr/bin/env bash
# Cross-builds the plug-in bundle, the SDK's validator, the installer and the
# engine's tests for 64-bit Windows with MinGW-w64 (build/windows) and checks them
# under Wine: the module's exports and imports, the engine's tests, the validator in
# normal and extensive mode on the bundle, and the installer's silent mode in a
# fresh Wine prefix (installed files, uninstall key, uninstall script).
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

step "Windows cross-build: module, validator, installer, engine tests"
# The build runs the module-info tool and lists the engine's tests in this prefix.
[[ -d "$build/wineprefix/drive_c" ]] || new_prefix "$build/wineprefix"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/scripts/mingw-w64-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DMORLUNE_SDK_DIR="$sdk" -DMORLUNE_BENCHMARKS=OFF \
  -DwxWidgets_CONFIG_EXECUTABLE="$wxconfig" -DMORLUNE_WINDOWS_PREFIXES="$gtest;${wxconfig%/bin/*}" \
  -DMORLUNE_WINEPREFIX="$build/wineprefix" >/dev/null
cmake --build "$build" -j "$jobs" --target Morlune_2 validator Morlune2Installer engine_tests \
  tar_stand_in

bundle="$build/VST3/Release/Morlune_2.vst3"
module="$bundle/Contents/x86_64-win/Morlune_2.vst3"
installer="$build/bin/Morlune2Installer.exe"
validator="$build/bin/validator.exe"
tar_stand_in="$build/tests/windows/tar.exe"
for f in "$module" "$bundle/Contents/Resources/moduleinfo.json" "$bundle/Contents/Resources/editor.uidesc" \
  "$installer" "$validator" "$tar_stand_in"; do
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

step "SDK validator under Wine on the bundle, normal and extensive mode"
for mode in "" -e; do
  log="$build/validator${mode}.log"
  if ! in_wine "$build/wineprefix" 900 "$validator" $mode "$(winpath "$build/wineprefix" "$bundle")" \
    >"$log" 2>&1; then
    cat "$log"; fail "validator $mode failed"
  fi
  grep -E "^Result:" "$log"
done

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

echo; echo "Windows checks passed"
