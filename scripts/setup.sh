#!/usr/bin/env bash
# Installs the build and test dependencies and assembles the VST 3 SDK from
# Debian's source package into a cache outside the repository.
#
#   scripts/setup.sh [--refresh]
#
#   --refresh            ask the mirror again which SDK version it serves in
#                        full; without it a cached SDK is used as it is
#   MORLUNE_SDK_VERSION  "3.8.0" (falls back to 3.7.10) or "3.7.10"; unset,
#                        the cached SDK, or on the first run 3.8.0 as above
#   MORLUNE_CACHE        cache folder (default /var/cache/morlune2, or
#                        ~/.cache/morlune2 where /var/cache is not writable)
#
# Packages are installed through sudo when not run as root. Prints the path
# of the assembled SDK tree on its last line.
set -euo pipefail

refresh=false
for arg in "$@"; do
  case "$arg" in
    --refresh) refresh=true ;;
    *) echo "usage: $0 [--refresh]" >&2; exit 2 ;;
  esac
done

system_cache=/var/cache/morlune2
if [[ -n "${MORLUNE_CACHE:-}" ]]; then
  cache="$MORLUNE_CACHE"
elif [[ -w "$system_cache" ]] || [[ ! -e "$system_cache" && -w "${system_cache%/*}" ]]; then
  cache="$system_cache"
else
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/morlune2"
fi
declare -A full=([3.8.0]="3.8.0.66+~4.15.0-1" [3.7.10]="3.7.10.14+~4.13.3-4")

log() { echo "setup: $*" >&2; }

install_packages() {
  local pkgs=(cmake pkgconf g++ make dpkg-dev patch xz-utils ca-certificates
    libx11-dev libxcb-util-dev libxcb-cursor-dev libxcb-keysyms1-dev libxcb-xkb-dev
    libxkbcommon-dev libxkbcommon-x11-dev libglib2.0-dev libcairo2-dev libpango1.0-dev
    libfontconfig-dev libfreetype-dev libexpat1-dev libsqlite3-dev libgtkmm-3.0-dev
    libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb imagemagick ardour gdb
    libwxgtk3.2-dev fonts-liberation2 clang-format-14 clang-14 libclang-rt-14-dev)
  local installed missing=()
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${pkgs[@]}" 2>/dev/null |
    awk '/ install ok installed$/ {print $1}' || true)
  for p in "${pkgs[@]}"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local as_root=() how=""
  if ((EUID != 0)); then
    command -v sudo >/dev/null || { log "installing ${missing[*]} needs root, and sudo is missing"; exit 1; }
    as_root=(sudo)
    how=" through sudo"
  fi
  log "installing ${missing[*]}$how"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The mirror the machine's own sources name, for deb-src lines of newer suites.
mirror_uri() {
  local uri
  uri=$(grep -hoE '^URIs:[[:space:]]*\S+' /etc/apt/sources.list.d/*.sources 2>/dev/null \
        | awk '{print $2}' | grep -v security | head -n1 || true)
  [[ -n "$uri" ]] || uri=$(grep -hoE '^deb[[:space:]]+\S+' /etc/apt/sources.list 2>/dev/null \
        | awk '{print $2}' | grep -v security | head -n1 || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

apt_private() {
  local dir="$cache/apt"
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  local uri; uri=$(mirror_uri)
  printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
    "$uri" unstable "$uri" trixie > "$dir/sources.list"
  apt-get -q -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -o APT::Sandbox::User=root "$@"
}

# The source lists are read from the mirror once a run, and only when a
# version is not in the cache yet.
lists_updated=false
update_lists() {
  $lists_updated && return 0
  lists_updated=true
  apt_private update >&2 || log "apt update of the source lists failed"
}

# Downloads every file of one version into $cache/src/<version>; succeeds
# only when the upstream tarballs all arrived and checked.
fetch_version() {
  local v="$1" dest="$cache/src/$1"
  [[ -f "$dest/.complete" ]] && return 0
  mkdir -p "$dest"
  update_lists
  ( cd "$dest" && apt_private source --download-only "vst3sdk=${full[$v]}" ) >&2 || true
  local parts=(base cmake pluginterfaces public-sdk vstgui4)
  ls "$dest"/vst3sdk_*.orig.tar.* >/dev/null 2>&1 || return 1
  for c in "${parts[@]}"; do
    ls "$dest"/vst3sdk_*.orig-"$c".tar.* >/dev/null 2>&1 || { log "$v: orig-$c missing"; return 1; }
  done
  touch "$dest/.complete"
}

# Debian's patches come in the .debian.tar.* beside the .dsc; the mirror
# does not always serve them. Prints what of the two a version lacks.
debian_files_missing() {
  local missing=()
  compgen -G "$cache/src/$1/vst3sdk_*.dsc" >/dev/null || missing+=(.dsc)
  compgen -G "$cache/src/$1/vst3sdk_*.debian.tar.*" >/dev/null || missing+=(.debian.tar.*)
  echo "${missing[*]}"
}

assemble() {
  local v="$1" src="$cache/src/$1" tree="$cache/sdk-$1"
  [[ -f "$tree/.complete" ]] && { echo "$tree"; return 0; }
  rm -rf "$tree" && mkdir -p "$tree"
  tar -xf "$src"/vst3sdk_*.orig.tar.* -C "$tree" --strip-components=1
  local c dir
  for c in base cmake pluginterfaces public-sdk vstgui4; do
    dir="$c"; [[ "$c" == public-sdk ]] && dir=public.sdk
    rm -rf "${tree:?}/$dir" && mkdir -p "$tree/$dir"
    tar -xf "$src"/vst3sdk_*.orig-"$c".tar.* -C "$tree/$dir" --strip-components=1
  done
  local deb; deb=$(ls "$src"/vst3sdk_*.debian.tar.* 2>/dev/null | head -n1 || true)
  if [[ -n "$deb" ]]; then
    local work; work=$(mktemp -d)
    tar -xf "$deb" -C "$work"
    if [[ -f "$work/debian/patches/series" ]]; then
      local p
      while read -r p; do
        [[ -z "$p" || "$p" == \#* ]] && continue
        sed 's#\([ab]\)/public-sdk/#\1/public.sdk/#g' "$work/debian/patches/$p" > "$work/p.diff"
        if patch -d "$tree" -p1 -N -s --dry-run < "$work/p.diff" >/dev/null 2>&1; then
          patch -d "$tree" -p1 -N -s < "$work/p.diff" >&2 && log "applied $p"
        else
          log "skipped $p (does not apply)"
        fi
      done < "$work/debian/patches/series"
    fi
    rm -rf "$work"
  fi
  touch "$tree/.complete"
  echo "$tree"
}

# Version of the tree the cache's sdk link names, if that tree is whole.
cached_version() {
  local tree
  tree=$(readlink "$cache/sdk" 2>/dev/null) || return 1
  [[ -f "$tree/.complete" && "$(basename "$tree")" == sdk-* ]] || return 1
  echo "${tree##*/sdk-}"
}

use() {
  local v="$1" tree="$2" before="$3"
  if [[ -n "$before" && "$before" != "$v" ]]; then
    log "VST 3 SDK changes from $before to $v: configure existing build trees again"
  fi
  local missing; missing=$(debian_files_missing "$v")
  if [[ "$missing" == *.debian.tar.* ]]; then
    log "the mirror served no ${missing// / and } of $v: Debian's patches are not applied"
  fi
  log "using VST 3 SDK $v in $cache"
  ln -sfn "$tree" "$cache/sdk"
  echo "$tree"
}

install_packages
mkdir -p "$cache"

before=$(cached_version || true)
if [[ -z "${MORLUNE_SDK_VERSION:-}" && -n "$before" ]] && ! $refresh; then
  use "$before" "$cache/sdk-$before" "$before"
  exit 0
fi

want="${MORLUNE_SDK_VERSION:-3.8.0}"
[[ -n "${full[$want]:-}" ]] || { log "unknown VST 3 SDK version $want"; exit 1; }
order=("$want"); [[ "$want" == 3.8.0 ]] && order+=(3.7.10)
for v in "${order[@]}"; do
  if fetch_version "$v"; then
    tree=$(assemble "$v")
    use "$v" "$tree" "$before"
    exit 0
  fi
  log "VST 3 SDK $v not complete on the mirror"
done
log "no VST 3 SDK version could be fetched"
exit 1
