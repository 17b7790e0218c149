# Sourced by the Windows scripts: where the cache of third-party builds lives, wine's
# settings, and fetching a Debian source package without touching the system's apt setup.
source "$(dirname "${BASH_SOURCE[0]}")/apt.sh"
varirid_cache=${VARIRID_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varirid-windows}
export WINEPREFIX=$varirid_cache/wine
export WINEDEBUG=-all
# No Mono or Gecko installer prompts: the programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
windows_triples=(x86_64-w64-mingw32 i686-w64-mingw32)
# Debian's wine launcher starts the 32-bit loader first, which fails where the kernel runs no
# 32-bit code; the 64-bit loader runs 64-bit programs anywhere. Asked for each time it is
# needed, not when this file is sourced: wine may be installed only after that.
wine64_loader() {
  if [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64; else command -v wine64 || echo wine; fi
}

# A private apt configuration with deb-src entries for the suites this machine installs from,
# so that the sources match the Linux packages' versions.
private_apt() {
  local dir=$varirid_cache/apt
  [ -f "$dir/apt.conf" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  apt_sources_like "$dir" "$(. /etc/os-release && echo "$VERSION_CODENAME")" deb-src
  apt_config_for "$dir" >"$dir/apt.conf.new"
  APT_CONFIG=$dir/apt.conf.new apt-get update -qq
  mv "$dir/apt.conf.new" "$dir/apt.conf"
}

# fetch_source PACKAGE VERSION FOLDER: the Debian source package, its patches applied.
fetch_source() {
  local package=$1 version=$2 folder=$3
  [ -d "$folder" ] && return 0
  private_apt
  mkdir -p "$varirid_cache/src"
  (cd "$varirid_cache/src" &&
    APT_CONFIG=$varirid_cache/apt/apt.conf apt-get source -qq --download-only "$package=$version")
  rm -rf "$folder.partial"
  dpkg-source --no-check -x "$varirid_cache/src/${package}_${version#*:}.dsc" "$folder.partial" >/dev/null
  mv "$folder.partial" "$folder"
}

# The source version of an installed Linux package, so both builds use the same code.
source_version() {
  dpkg-query -W -f='${source:Version}' "$1"
}
