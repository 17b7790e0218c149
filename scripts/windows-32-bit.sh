#!/usr/bin/env bash
# Runs 32-bit Windows programs under wine where the kernel runs no 32-bit code.
#
# Wine's 32-bit loader is a 32-bit Linux program, and wine starts it more than once (it
# re-executes itself and starts helper processes), so starting only the first program under an
# emulator is not enough. Inside a private user and mount namespace, a binfmt_misc entry of
# its own hands every 32-bit x86 ELF program to qemu-i386; nothing changes on the machine. The
# qemu of Debian 12 (7.2) hangs on wine's loader; qemu 10 from bookworm-backports runs it. Its
# qemu-i386 is a static program, so it is only unpacked into the cache, not installed.
#
#   windows-32-bit.sh prepare [PROGRAM.exe] fetch qemu-i386, make the 32-bit wine prefix once,
#                                           and check that PROGRAM --help runs; says which
#                                           step failed, if one does
#   windows-32-bit.sh run COMMAND...        runs COMMAND in the namespace
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/windows-env.sh"
qemu=$varirid_cache/qemu/qemu-i386
prefix=$varirid_cache/wine32

# The magic and mask of a 32-bit x86 ELF executable or shared object, written out as the
# kernel reads them (it decodes the \x escapes itself); flag F opens qemu-i386 once, at
# registration, so that it is found whatever a program's namespace and root.
binfmt_entry() {
  printf ':varirid-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00'
  printf ':\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:%s:F' "$qemu"
}

run_in_namespace() {
  # shellcheck disable=SC2016
  unshare --user --map-root-user --mount --propagation private sh -c '
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 125
    printf "%s" "$0" >/proc/sys/fs/binfmt_misc/register || exit 125
    exec "$@"' "$(binfmt_entry)" "$@"
}

# qemu-user from the backports suite of the machine's own Debian source, through an apt
# configuration of its own in the cache: the machine's apt setup is left as it is.
fetch_qemu() {
  local dir=$varirid_cache/qemu
  [ -x "$qemu" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial"
  apt_sources_like "$dir/apt" "$(. /etc/os-release && echo "$VERSION_CODENAME")" backports
  apt_config_for "$dir/apt" >"$dir/apt/apt.conf"
  export APT_CONFIG=$dir/apt/apt.conf
  apt-get -o Acquire::Retries=3 update -qq
  (cd "$dir" && apt-get -o Acquire::Retries=3 download -qq qemu-user)
  dpkg-deb --fsys-tarfile "$dir"/qemu-user_*.deb | tar -x -C "$dir" ./usr/bin/qemu-i386
  mv "$dir/usr/bin/qemu-i386" "$qemu.new"
  rm -rf "$dir/usr" "$dir"/qemu-user_*.deb "$dir/apt"
  mv "$qemu.new" "$qemu"
}

# One prefix for the 32-bit programs, made once: it holds 32-bit Windows beside the 64-bit one.
make_prefix() {
  [ -f "$prefix/system.reg" ] && [ -n "$(ls -A "$prefix/drive_c/windows/syswow64" 2>/dev/null)" ] && return 0
  rm -rf "$prefix"
  mkdir -p "$varirid_cache"
  # Wine's output goes to a file: its background processes would keep a pipe open.
  run_in_namespace sh -c 'WINEPREFIX="$1" wine wineboot -i >"$2" 2>&1; WINEPREFIX="$1" wineserver -w' \
    sh "$prefix" "$varirid_cache/wineboot32.log" || true
  if [ ! -f "$prefix/system.reg" ]; then
    tail -n 20 "$varirid_cache/wineboot32.log" >&2 || true
    return 1
  fi
}

start_program() {  # program
  run_in_namespace timeout 300 sh "$root/cmake/wine-run.sh" "$prefix" wine "$1" --help \
    >"$varirid_cache/check32.log" 2>&1 || { tail -n 20 "$varirid_cache/check32.log" >&2; return 1; }
}

step() {  # what, command...
  local what=$1
  shift
  if ! "$@"; then
    echo "32-bit Windows programs cannot run here: $what failed" >&2
    exit 1
  fi
}

case ${1:-} in
  prepare)
    [ $# -le 2 ] || { echo "usage: $0 prepare [PROGRAM.exe]" >&2; exit 2; }
    step "fetching qemu-i386 from the backports suite" fetch_qemu
    step "a binfmt_misc entry in a private user and mount namespace" run_in_namespace true
    step "making the 32-bit wine prefix $prefix" make_prefix
    [ $# -lt 2 ] || step "starting $2 under wine" start_program "$2"
    ;;
  run)
    shift
    run_in_namespace "$@"
    ;;
  *)
    echo "usage: $0 prepare [PROGRAM.exe] | run COMMAND..." >&2
    exit 2
    ;;
esac
