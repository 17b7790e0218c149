#!/usr/bin/env bash
# Checks one installer under wine, as a user would use it: a silent install (/S) puts the
# program under Program Files with a Start menu entry and an "Apps & features" entry, the
# installed window passes tests/ui/end_to_end.sh, and a silent uninstall leaves neither the
# files nor the registry key behind. NSIS installers are 32-bit programs, so this runs where
# 32-bit Windows programs run (scripts/windows-32-bit.sh run ...), in a prefix with both halves.
#   windows-installer-check.sh PREFIX SETUP.exe BITS NAME VERSION WORKDIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$1 setup=$2 bits=$3 name=$4 version=$5 work=$6
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run=(sh "$root/cmake/wine-run.sh" "$prefix" wine)
rm -rf "$work" && mkdir -p "$work"

if [ "$bits" = 64 ]; then
  program_files="Program Files" key_path='Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\'
else
  program_files="Program Files (x86)" key_path='Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\'
fi
folder="$prefix/drive_c/$program_files/$name"
windows_folder="C:\\$program_files\\$name"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk"

fail() { echo "installer check: $*" >&2; exit 1; }
# Wine writes its registry to these files once its server has ended.
registry_key() { wineserver -w; grep -F -A12 "[$key_path$name]" "$prefix/system.reg" || true; }

# Wine's output goes to files: its background processes would keep a pipe open.
uninstall() {
  "${run[@]}" "$windows_folder\\uninstall.exe" /S >"$work/uninstall.log" 2>&1 || true
  # The uninstaller runs on from a copy of itself; the server ends when that has.
  wineserver -w
}

# A leftover of an earlier check first.
[ -e "$folder/uninstall.exe" ] && uninstall
rm -rf "$folder"

"${run[@]}" "$setup" /S >"$work/install.log" 2>&1 || fail "the silent install failed: $(tail -n 5 "$work/install.log")"
wineserver -w
for file in varirid.exe varirid-render.exe uninstall.exe qt.conf; do
  [ -f "$folder/$file" ] || fail "no $file in $folder"
done
[ -f "$shortcut" ] || fail "no Start menu entry $shortcut"
key=$(registry_key)
[ -n "$key" ] || fail "no uninstall key $key_path$name"
for value in "\"DisplayName\"=\"$name\"" "\"DisplayVersion\"=\"$version\"" '"Publisher"=' '"DisplayIcon"=' \
    '"UninstallString"=' '"QuietUninstallString"='; do
  grep -qF "$value" <<<"$key" || fail "the uninstall key lacks $value"
done
echo "installed into $windows_folder, with its Start menu entry and uninstall key"

bash "$root/tests/ui/end_to_end.sh" "$folder/varirid.exe" "$folder/varirid-render.exe" "$work/end_to_end" \
  "${run[*]}" || fail "the installed window failed its check"

uninstall
[ ! -e "$folder" ] || fail "the uninstall left $(cd "$folder" && find . | head -n 5)"
[ ! -e "$shortcut" ] || fail "the uninstall left the Start menu entry"
[ -z "$(registry_key)" ] || fail "the uninstall left the key $key_path$name"
echo "uninstalled: no files, no Start menu entry, no uninstall key"
