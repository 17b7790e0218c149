#!/usr/bin/env bash
# scripts/apt.sh on machines made up for the test: the sources it writes for the Windows
# scripts' private apt setups from both formats of a machine's sources, and what apt_install
# runs on a new machine and on one that has everything (through stand-ins for dpkg, apt-get and
# sudo that note how they were called).
# usage: apt_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
# shellcheck disable=SC1091
source "$source_dir/scripts/apt.sh"
status=0
fail() { echo "apt: $*" >&2; status=1; }
same() {  # what expected-file actual-file
  if ! diff -u "$2" "$3" >"$work/diff"; then
    fail "$1 differs from what is expected:"
    cat "$work/diff" >&2
  fi
}

# A machine with both formats: the release's main and updates suites with a comment inside the
# entry, its security suite, another distribution's suite, the next release, and one-line
# entries with options before the URI and a deb-src entry of their own.
machine=$work/both
mkdir -p "$machine/sources.list.d"
cat >"$machine/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# the mirror of a snapshot
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
SOURCES
cat >"$machine/sources.list.d/other.sources" <<'SOURCES'
Types: deb
URIs: https://example.org/node
Suites: nodistro
Components: main

Types: deb
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main

Types: deb
URIs: http://other.example.org/debian
Suites: bookworm
Components: main
SOURCES
cat >"$machine/sources.list" <<'LIST'
# one-line entries
deb [arch=amd64 signed-by=/usr/share/keyrings/x.gpg] http://mirror.example.org/debian bookworm-updates main contrib
deb-src http://mirror.example.org/debian bookworm main
deb http://mirror.example.org/debian bookworm main
deb http://mirror.example.org/debian trixie main
deb http://other.example.org/debian bookworm main
LIST
cat >"$machine/sources.list.d/extra.list" <<'LIST'
deb http://mirror.example.org/debian bookworm-backports main
LIST

# deb-src: every entry of the release and of its own suites, made deb-src; comments dropped.
apt_etc=$machine apt_sources_like "$work/both-src" bookworm deb-src
cat >"$work/expected" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://other.example.org/debian
Suites: bookworm
Components: main
SOURCES
same "deb-src from deb822" "$work/expected" "$work/both-src/sources.list.d/deb-src.sources"
cat >"$work/expected" <<'LIST'
deb-src [arch=amd64 signed-by=/usr/share/keyrings/x.gpg] http://mirror.example.org/debian bookworm-updates main contrib
deb-src http://mirror.example.org/debian bookworm main
deb-src http://other.example.org/debian bookworm main
deb-src http://mirror.example.org/debian bookworm-backports main
LIST
same "deb-src from one-line entries" "$work/expected" "$work/both-src/sources.list"

# backports: the first deb822 entry of the release itself, in the backports suite, and nothing
# else.
apt_etc=$machine apt_sources_like "$work/both-backports" bookworm backports
cat >"$work/expected" <<'SOURCES'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
same "backports from deb822" "$work/expected" "$work/both-backports/sources.list.d/backports.sources"
# apt reads its one-line file, which must be there even when empty.
[ -f "$work/both-backports/sources.list" ] && [ ! -s "$work/both-backports/sources.list" ] ||
  fail "backports took a one-line entry beside the deb822 one, or left no one-line file"

# backports on a machine with one-line entries alone: the first whose suite is the release
# itself, not its updates suite before it.
machine=$work/lines
mkdir -p "$machine"
grep -v '^#' "$work/both/sources.list" >"$machine/sources.list"
apt_etc=$machine apt_sources_like "$work/lines-backports" bookworm backports
echo 'deb http://mirror.example.org/debian bookworm-backports main' >"$work/expected"
same "backports from one-line entries" "$work/expected" "$work/lines-backports/sources.list"

# A machine with no sources: empty files, no error.
mkdir -p "$work/none"
apt_etc=$work/none apt_sources_like "$work/none-src" bookworm deb-src || fail "no sources: an error"
[ ! -s "$work/none-src/sources.list" ] && [ ! -s "$work/none-src/sources.list.d/deb-src.sources" ] ||
  fail "no sources: entries written"

# apt_install through stand-ins. installed lists the packages dpkg-query knows, as NAME:ARCH
# for the architecture-bound ones and NAME for the others; foreign the foreign architectures.
stand_ins=$work/bin
mkdir -p "$stand_ins"
for program in sudo apt-get; do
  printf '#!/bin/sh\necho "%s $*" >>"$APT_TEST_LOG"\n[ %s = sudo ] && exec "$@"\nexit 0\n' "$program" "$program" \
    >"$stand_ins/$program"
done
cat >"$stand_ins/dpkg" <<'STAND_IN'
#!/bin/sh
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$APT_TEST_FOREIGN" ;;
  *) echo "dpkg $*" >>"$APT_TEST_LOG" ;;
esac
STAND_IN
cat >"$stand_ins/dpkg-query" <<'STAND_IN'
#!/bin/sh
# dpkg-query -W -f='${Status}' NAME
eval "name=\${$#}"
grep -qx "$name" "$APT_TEST_INSTALLED" || exit 1
printf 'install ok installed'
STAND_IN
printf '#!/bin/sh\necho "${APT_TEST_UID:-0}"\n' >"$stand_ins/id"
chmod +x "$stand_ins"/*
export APT_TEST_LOG=$work/log APT_TEST_INSTALLED=$work/installed APT_TEST_FOREIGN=$work/foreign

install_on() {  # uid installed foreign package...: what apt_install ran
  local uid=$1
  printf '%s' "$2" >"$APT_TEST_INSTALLED"
  printf '%s' "$3" >"$APT_TEST_FOREIGN"
  shift 3
  : >"$APT_TEST_LOG"
  (PATH=$stand_ins:$PATH APT_TEST_UID=$uid apt_install "$@") </dev/null || echo "failed" >>"$APT_TEST_LOG"
  cat "$APT_TEST_LOG"
}
options='-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3'

# A new machine, as root: the architecture first, then the lists, then what is missing, an
# architecture-independent package (make-doc) counted as there without a suffix.
cat >"$work/expected" <<LOG
dpkg --add-architecture i386
apt-get $options update -qq
apt-get $options install -y -qq --no-install-recommends cmake zlib1g-dev:i386
LOG
install_on 0 $'make-doc\nqt6-base-dev:amd64\n' '' cmake qt6-base-dev make-doc zlib1g-dev:i386 >"$work/actual"
same "apt_install on a new machine" "$work/expected" "$work/actual"

# Only packages of this architecture missing: no architecture added for them.
cat >"$work/expected" <<LOG
apt-get $options update -qq
apt-get $options install -y -qq --no-install-recommends cmake
LOG
install_on 0 $'zlib1g-dev:i386\n' '' cmake zlib1g-dev:i386 >"$work/actual"
same "apt_install without a 32-bit package" "$work/expected" "$work/actual"

# The same without root: through sudo; i386 there already.
cat >"$work/expected" <<LOG
sudo env DEBIAN_FRONTEND=noninteractive apt-get $options update -qq
apt-get $options update -qq
sudo env DEBIAN_FRONTEND=noninteractive apt-get $options install -y -qq --no-install-recommends zlib1g-dev:i386
apt-get $options install -y -qq --no-install-recommends zlib1g-dev:i386
LOG
install_on 1000 $'cmake:amd64\n' $'i386\n' cmake zlib1g-dev:i386 >"$work/actual"
same "apt_install through sudo" "$work/expected" "$work/actual"

# Everything there: nothing runs.
install_on 0 $'cmake:amd64\nmake-doc\nzlib1g-dev:i386\n' '' cmake make-doc zlib1g-dev:i386 >"$work/actual"
[ ! -s "$work/actual" ] || { fail "apt_install ran something with everything installed:"; cat "$work/actual" >&2; }

[ $status -eq 0 ] && echo "apt.sh writes the sources and installs as expected"
exit $status
