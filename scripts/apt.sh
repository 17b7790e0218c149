# Sourced by the scripts that install Debian packages or read this machine's apt sources:
#   apt_install PACKAGE...            installs those not yet installed (NAME:i386 for the
#                                     32-bit ones); a second run installs nothing
#   apt_config_for FOLDER             an apt configuration whose sources, lists and downloads
#                                     all live in FOLDER
#   apt_sources_like FOLDER RELEASE deb-src|backports
#                                     writes into FOLDER the sources of this machine's RELEASE
#                                     (bookworm) changed as the scripts need them
# The machine's own apt setup is only read, never changed, except by apt_install.

# A new machine may still be running its own package updates when a script starts: wait for
# their lock instead of failing, and try a download again before giving up on it.
apt_options=(-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
# Where the machine's sources are read from.
apt_etc=/etc/apt

# Whether PACKAGE is installed: NAME:ARCH as given, a plain NAME for this machine's own
# architecture or, as architecture-independent packages are registered, without a suffix.
apt_installed() {  # package
  local name=$1
  case $1 in *:*) ;; *) name=$1:$(dpkg --print-architecture) ;; esac
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' && return 0
  [ "$name" != "$1" ] && dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

apt_install() {  # package...
  local p missing=() sudo_cmd=()
  for p in "$@"; do apt_installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  # A :i386 package needs the architecture first, and the lists apt reads after it.
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  # Through env, since sudo would drop the variable; no question is ever asked: there may be
  # no one to answer it.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" \
    install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

apt_config_for() {  # folder
  cat <<CONF
APT::Sandbox::User "root";
Dir::Etc::SourceList "$1/sources.list";
Dir::Etc::SourceParts "$1/sources.list.d";
Dir::State::Lists "$1/lists";
Dir::Cache "$1/cache";
CONF
}

# The one awk program for both formats of sources, deb822 paragraphs (RS = "") and one-line
# "deb [options] URI SUITE COMPONENT..." entries. An entry is taken when its suite is the
# release itself (backports) or the release or one of its own suites, RELEASE-updates,
# RELEASE-security and so on (deb-src): other distributions' suites are left out. deb-src
# takes every such entry with its type made deb-src; backports takes the first one alone,
# its suite made RELEASE-backports. Comments are dropped.
# shellcheck disable=SC2016
apt_sources_awk='
  function wanted(suite) {
    return suite == cn || (mode == "deb-src" && index(suite, cn "-") == 1)
  }
  function take() {
    taken++
    if (mode == "backports") exit
  }
  deb822 {
    n = split($0, lines, "\n"); keep = 0; out = ""
    for (i = 1; i <= n; i++) {
      if (lines[i] ~ /^#/) continue
      if (lines[i] ~ /^Suites:/) {
        m = split(lines[i], words, /[ \t]+/)
        for (j = 2; j <= m; j++) if (wanted(words[j])) keep = 1
        if (mode == "backports") lines[i] = "Suites: " cn "-backports"
      }
      if (lines[i] ~ /^Types:/ && mode == "deb-src") lines[i] = "Types: deb-src"
      out = out lines[i] "\n"
    }
    if (keep) { printf "%s%s", (taken ? "\n" : ""), out; take() }
    next
  }
  $1 == "deb" {
    # The URI is the first field with a scheme; options before it ([arch=...]) have none.
    for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) break
    if (!wanted($(i + 1))) next
    if (mode == "deb-src") $1 = "deb-src"; else $(i + 1) = cn "-backports"
    print
    take()
  }'

apt_sources_like() {  # folder release deb-src|backports
  local folder=$1 release=$2 mode=$3 sources=() lists=() f
  case $mode in deb-src | backports) ;; *) echo "apt_sources_like: no mode $mode" >&2; return 2 ;; esac
  mkdir -p "$folder/sources.list.d"
  for f in "$apt_etc"/sources.list.d/*.sources; do [ -e "$f" ] && sources+=("$f"); done
  for f in "$apt_etc"/sources.list "$apt_etc"/sources.list.d/*.list; do [ -e "$f" ] && lists+=("$f"); done
  : >"$folder/sources.list.d/$mode.sources"
  : >"$folder/sources.list"
  [ ${#sources[@]} -eq 0 ] ||
    awk -v cn="$release" -v mode="$mode" -v deb822=1 'BEGIN { RS = "" }'"$apt_sources_awk" "${sources[@]}" \
      >"$folder/sources.list.d/$mode.sources"
  # backports wants one entry: a deb822 one found first is that one.
  [ "$mode" = backports ] && [ -s "$folder/sources.list.d/$mode.sources" ] && return 0
  [ ${#lists[@]} -eq 0 ] ||
    awk -v cn="$release" -v mode="$mode" -v deb822=0 "$apt_sources_awk" "${lists[@]}" >"$folder/sources.list"
}
