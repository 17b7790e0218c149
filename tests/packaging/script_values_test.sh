#!/usr/bin/env bash
# The values CMake writes for the scripts (cmake/script_values.cmake): the shell reads back every
# byte of a value as it was, quotes, dollars and backslashes among them, and this build's file
# holds the version the program itself prints.
# usage: script_values_test.sh CMAKE SOURCE_DIR WORK_DIR VALUES_FILE RENDER [EMULATOR]
set -euo pipefail
cmake=$1 source_dir=$2 work=$3 values=$4 render=$5 emulator=${6:-}
rm -rf "$work" && mkdir -p "$work"
fail() { echo "script values: $*" >&2; exit 1; }

# Values the shell would take apart if they were quoted wrongly, in CMake's own syntax.
cat >"$work/write.cmake" <<'CMAKE'
include("${SOURCE_DIR}/cmake/script_values.cmake")
set(QUOTE "it's a 'quote' and ''")
set(SHELL_WORDS "$HOME `id` \"double\" back\\slash; a b  c & |")
set(EMPTY "")
set(LINES "one\ntwo")
varirid_write_script_values("${WORK}/values.env" QUOTE SHELL_WORDS EMPTY LINES)
CMAKE
write() { "$cmake" -DSOURCE_DIR="$source_dir" -DWORK="$work" -P "$work/write.cmake"; }
write
unset QUOTE SHELL_WORDS EMPTY LINES
# shellcheck disable=SC1091
source "$work/values.env"
expect() {  # name value
  [ "${!1-unset}" = "$2" ] || fail "$1 read back as [${!1-unset}], written as [$2]"
}
# shellcheck disable=SC2016
{
  expect QUOTE "it's a 'quote' and ''"
  expect SHELL_WORDS '$HOME `id` "double" back\slash; a b  c & |'
  expect EMPTY ''
  expect LINES $'one\ntwo'
}

# A second write of the same values leaves the file as it was, so nothing is redone for it.
touch -d '2001-01-01 00:00' "$work/values.env"
write
[ "$(stat -c %Y "$work/values.env")" = "$(date -d '2001-01-01 00:00' +%s)" ] || fail "an unchanged file was written again"

# This build's file: every value is there, and the version is the program's own.
(
  unset VARIRID_PROGRAM_NAME VARIRID_VERSION VARIRID_DESCRIPTION VARIRID_PUBLISHER
  # shellcheck disable=SC1090
  source "$values"
  for name in VARIRID_PROGRAM_NAME VARIRID_VERSION VARIRID_DESCRIPTION VARIRID_PUBLISHER; do
    [ -n "${!name:-}" ] || fail "$values has no $name"
  done
  printed=$(env -u DISPLAY -u WAYLAND_DISPLAY $emulator "$render" --version)
  [ "$printed" = "varirid-render $VARIRID_VERSION" ] ||
    fail "$values says version $VARIRID_VERSION, the program prints '$printed'"
)
echo "the scripts read back what CMake wrote"
