#!/usr/bin/env bash
# Sets up the Windows cross-build, beside what scripts/setup.sh sets up: MinGW-w64
# and Wine from Debian's packages, a copy of the assembled VST 3 SDK tree with the
# changes that MinGW needs, a static wxWidgets for Windows (wxMSW) built from
# Debian's source package, and GoogleTest built for Windows from Debian's
# /usr/src/googletest. Each is cached beside the SDK tree, outside the
# repository, and made again only when what it is made from changes.
#
#   scripts/setup-windows.sh SDK_TREE
#
#   SDK_TREE     the tree that scripts/setup.sh assembled (its last line)
#   MORLUNE_JOBS parallel build jobs (default: the number of cores)
#
# Packages are installed through sudo when not run as root. Prints three lines at
# its end: the SDK copy, wxMSW's wx-config and the GoogleTest prefix.
set -euo pipefail

(($# == 1)) || { echo "usage: $0 SDK_TREE" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
sdk_source=$(readlink -f "$1")
cache=$(dirname "$sdk_source")
jobs="${MORLUNE_JOBS:-$(nproc)}"
toolchain="$root/scripts/mingw-w64-toolchain.cmake"
wx_version="3.2.2+dfsg-2"

log() { echo "setup-windows: $*" >&2; }

install_packages() {
  local pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    binutils-mingw-w64-x86-64 wine wine64 fonts-wine fonts-liberation2 xvfb xauth imagemagick
    x11-utils googletest cmake make xz-utils perl)
  local missing=()
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local as_root=()
  ((EUID == 0)) || as_root=(sudo)
  log "installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# stamp_matches DIR TEXT: DIR was made completely from TEXT.
stamp_matches() { [[ -f "$1/.complete" && "$(cat "$1/.complete")" == "$2" ]]; }

# edit TREE FILE PERL: one substitution in a file of the SDK copy, written so that it
# sets $n; fails when it changed nothing.
edit() {
  perl -0pi -e "our \$n; $3; END { exit(\$n ? 0 : 1) }" "$1/$2" \
    || { log "the change of $2 does not fit this SDK"; return 1; }
}

# Appends CMake text to a file of the SDK copy.
append() { printf '\n%s\n' "$3" >> "$1/$2"; }

# The changes that SDK 3.7.10 and VSTGUI need to build with MinGW-w64 on a Linux
# host. The copy is for MinGW builds only, so the changes need not be conditional.
patch_sdk() {
  local t="$1"
  # The standalone library takes its Win32 sources with MSVC only.
  edit "$t" vstgui4/vstgui/standalone/CMakeLists.txt \
    's/if\(MSVC\)(\s*set\(\$\{target\}_sources[^)]*_win32_sources\}\))/$n++; "if(WIN32)$1"/e'
  # Standalone executables: a Windows program whose entry is wWinMain.
  edit "$t" vstgui4/vstgui/standalone/cmake/modules/vstgui_add_executable.cmake \
    's/^(\s*)endif\(MSVC\)\n/$n++; "$1endif(MSVC)\n$1if(MINGW)\n$1  add_executable(\${target} WIN32 \${sources})\n$1  target_link_options(\${target} PRIVATE -municode)\n$1endif()\n"/me'
  # MinGW has the Windows aligned allocation, and no C11 aligned_alloc.
  edit "$t" public.sdk/source/vst/utility/alignedalloc.h 's/defined\s*\(_MSC_VER\)/$n++; "defined(_WIN32)"/ge'
  edit "$t" public.sdk/source/vst/utility/alignedalloc.h 's/#ifdef _MSC_VER(\s*#include <malloc\.h>)/$n++; "#ifdef _WIN32$1"/e'
  # Header names are case-sensitive here.
  edit "$t" public.sdk/source/vst/utility/systemtime.cpp 's/<Windows\.h>/$n++; "<windows.h>"/e'
  # MinGW's dwrite_3.h names the family-name overload GetMatchingFonts_.
  edit "$t" vstgui4/vstgui/lib/platform/win32/direct2d/d2dfont.cpp \
    's/fs->GetMatchingFonts \(name,/$n++; "fs->GetMatchingFonts_ (name,"/e'
  # MinGW has no IDCompositionVisual3: no opacity, so layers appear without their fade.
  edit "$t" vstgui4/vstgui/lib/platform/win32/win32directcomposition.cpp \
    's/COM::Ptr<IDCompositionVisual3> vis3;\s*auto hr = surface->visual->QueryInterface.*?vis3->SetOpacity \(animation\.get \(\)\);\s*\}\s*/$n++; ""/se'
  edit "$t" vstgui4/vstgui/lib/platform/win32/win32directcomposition.cpp \
    's/COM::Ptr<IDCompositionVisual3> vis3;\s*auto hr = visual->QueryInterface.*?return SUCCEEDED \(hr\);/$n++; "return false;"/se'
  # GCC ignores #pragma comment(lib): VSTGUI's system libraries, named.
  append "$t" vstgui4/vstgui/lib/CMakeLists.txt \
    'target_link_libraries(vstgui PUBLIC d2d1 dwrite d3d11 dwmapi shlwapi shell32 windowscodecs opengl32 glu32 imm32 ole32 uuid)'
  # The validator's entry is wmain.
  append "$t" public.sdk/samples/vst-hosting/validator/CMakeLists.txt \
    'target_link_options(validator PRIVATE -municode)'
  # The bundle folder's icon: system attributes can be set on a Windows host only.
  edit "$t" cmake/modules/SMTG_AddSMTGLibrary.cmake 's/COMMAND attrib \+s /$n++; "COMMAND \${smtg_attrib_system} "/ge'
  edit "$t" cmake/modules/SMTG_AddSMTGLibrary.cmake \
    's/^(function\(smtg_target_add_folder_icon [^\n]*\n)/$n++; "$1    if(CMAKE_HOST_WIN32)\n        set(smtg_attrib_system attrib +s)\n    else()\n        set(smtg_attrib_system \${CMAKE_COMMAND} -E true)\n    endif()\n"/me'
}

sdk_copy() {
  local source="$sdk_source"
  [[ -f "$source/CMakeLists.txt" ]] || { log "no SDK tree at $source"; return 1; }
  local tree="$source-mingw"
  local stamp; stamp="$source $(declare -f patch_sdk edit append | sha256sum | cut -c1-16)"
  if ! stamp_matches "$tree" "$stamp"; then
    log "copying $source to $tree with the MinGW changes"
    rm -rf "$tree" && cp -a "$source" "$tree" && rm -f "$tree/.complete"
    patch_sdk "$tree"
    echo "$stamp" > "$tree/.complete"
  fi
  echo "$tree"
}

# What the installer uses of wxWidgets, and the little that this needs in turn.
wx_options=(--host=x86_64-w64-mingw32 --with-msw --disable-shared --without-subdirs
  --disable-all-features --enable-intl --enable-file --enable-ffile --enable-longlong
  --enable-dynlib --enable-dynamicloader --enable-regkey --enable-wxdib --enable-uxtheme
  --enable-ole --enable-dataobj --enable-variant --enable-streams --enable-image --enable-menus
  --enable-menubar --enable-cmdline --enable-stdpaths --enable-log --enable-loggui
  --enable-msgdlg --enable-button --enable-checkbox --enable-stattext --enable-textctrl
  --disable-accessibility --without-libpng --without-libjpeg --without-libtiff
  --without-zlib --without-expat --without-regex --without-liblzma --without-opengl)

wx_msw() {
  local prefix="$cache/wxmsw-${wx_version%%+*}"
  local stamp="$wx_version ${wx_options[*]}"
  if ! stamp_matches "$prefix" "$stamp"; then
    local src="$cache/wxmsw-src"
    mkdir -p "$src/apt/lists/partial" "$src/apt/cache/archives/partial"
    printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s bookworm main\n' \
      "${MORLUNE_DEBIAN_MIRROR:-http://deb.debian.org/debian}" > "$src/apt/sources.list"
    if ! ls "$src"/wxwidgets3.2_"${wx_version%-*}".orig.tar.* >/dev/null 2>&1; then
      log "fetching Debian's wxwidgets3.2 $wx_version source"
      local apt=(apt-get -q -o Dir::Etc::SourceList="$src/apt/sources.list"
        -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists="$src/apt/lists"
        -o Dir::Cache="$src/apt/cache" -o APT::Sandbox::User=root)
      "${apt[@]}" update >&2
      (cd "$src" && "${apt[@]}" source --download-only "wxwidgets3.2=$wx_version") >&2
    fi
    local work="$cache/wxmsw-build"
    rm -rf "$work" "$prefix" && mkdir -p "$work/build"
    tar -xf "$src"/wxwidgets3.2_"${wx_version%-*}".orig.tar.* -C "$work"
    local tree; tree=$(ls -d "$work"/wxWidgets-*)
    log "building wxMSW static in $work (a few minutes)"
    (cd "$work/build" && "$tree/configure" --prefix="$prefix" "${wx_options[@]}" \
        CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix >configure.log 2>&1 \
      && make -j "$jobs" >make.log 2>&1 && make install >install.log 2>&1) \
      || { log "wxMSW build failed, see $work/build"; return 1; }
    rm -rf "$work"
    echo "$stamp" > "$prefix/.complete"
  fi
  echo "$prefix/bin/wx-config"
}

googletest() {
  local prefix="$cache/googletest-mingw"
  local stamp; stamp="$(dpkg-query -W -f='${Version}' googletest) $(sha256sum "$toolchain" | cut -c1-16)"
  if ! stamp_matches "$prefix" "$stamp"; then
    log "building GoogleTest for Windows"
    local work="$cache/googletest-mingw-build"
    rm -rf "$work" "$prefix"
    cmake -S /usr/src/googletest -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$work" -j "$jobs" >/dev/null
    cmake --install "$work" >/dev/null
    rm -rf "$work"
    echo "$stamp" > "$prefix/.complete"
  fi
  echo "$prefix"
}

install_packages
sdk=$(sdk_copy)
wxconfig=$(wx_msw)
gtest=$(googletest)
echo "$sdk"
echo "$wxconfig"
echo "$gtest"
