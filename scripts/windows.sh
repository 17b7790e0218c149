#!/usr/bin/env bash
# Builds the window program for 64-bit and 32-bit Windows: build/windows/TRIPLE/varirid/ holds
# varirid.exe and varirid-render.exe with the Qt and run-time DLLs, the plugins and the German
# Qt translation they need, ready to copy to a Windows machine, and
# build/windows/varirid-VERSION-win64-setup.exe and -win32-setup.exe install them. Then starts
# each under wine on a virtual display and checks the window against varirid-render
# (tests/ui/end_to_end.sh), and installs, checks and uninstalls each installer.
# Qt for Windows comes from scripts/windows-qt.sh, once, into the cache: hours on two cores.
#   bash scripts/windows.sh [TRIPLE...]   (default: x86_64-w64-mingw32 i686-w64-mingw32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/windows-env.sh"
[ $# -gt 0 ] && windows_triples=("$@")

cd "$root"

bash scripts/windows-deps.sh
bash scripts/windows-qt.sh "${windows_triples[@]}"
apt_install qt6-translations-l10n nsis

bits_of() { [ "$1" = x86_64-w64-mingw32 ] && echo 64 || echo 32; }
setup_of() { echo "$root/build/windows/varirid-$VARIRID_VERSION-win$(bits_of "$1")-setup.exe"; }

# The installer of one build: packaging/windows/varirid.nsi, with the list of what its
# uninstaller removes, file by file, made from the folder. The names, the version and the
# publisher are those the Debian packages have, as CMake wrote them for this build.
make_installer() {  # triple folder
  local triple=$1 folder=$2 list=$root/build/windows/$1/uninstall-files.nsh
  {
    (cd "$folder" && find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|')
    (cd "$folder" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|')
  } >"$list"
  makensis -V2 -DNAME="$VARIRID_PROGRAM_NAME" -DVERSION="$VARIRID_VERSION" -DPUBLISHER="$VARIRID_PUBLISHER" \
    -DDESCRIPTION="$VARIRID_DESCRIPTION" -DBITS="$(bits_of "$triple")" -DFOLDER="$folder" \
    -DICON="$root/build/windows/$triple/build/ui/varirid.ico" -DFILES_LIST="$list" \
    -DOUTFILE="$(setup_of "$triple")" "$root/packaging/windows/varirid.nsi"
  echo "installer: $(setup_of "$triple")"
}

# The Linux varirid-render draws the icon: the same bytes, without wine.
[ -f build/x64/build.ninja ] || cmake --preset x64 >/dev/null
cmake --build build/x64 --target varirid-render

for triple in "${windows_triples[@]}"; do
  preset=win$(bits_of "$triple")-window
  build=$root/build/windows/$triple/build
  folder=$root/build/windows/$triple/varirid
  echo "== varirid.exe for $triple"
  cmake --preset "$preset" >/dev/null
  nice -n 10 cmake --build --preset "$preset"
  # shellcheck disable=SC1090,SC1091
  source "$build/varirid.env"
  # The programs, Qt's plugins and texts, qt.conf and the DLLs (ui/windows/windows.cmake).
  rm -rf "$folder"
  cmake --install "$build" --component windows_folder --prefix "$folder"
  echo "$folder:"
  (cd "$folder" && find . -type f | sort | sed 's/^/  /')
  make_installer "$triple" "$folder"
done

# The window under wine against varirid-render; the check starts a display of its own.
status=0
for triple in "${windows_triples[@]}"; do
  echo "== the window under wine, $triple"
  folder=$root/build/windows/$triple/varirid
  check=(bash "$root/tests/ui/end_to_end.sh" "$folder/varirid.exe" "$folder/varirid-render.exe"
    "$root/build/windows/$triple/end_to_end")
  if [ "$triple" = x86_64-w64-mingw32 ]; then
    check+=("sh $root/cmake/wine-run.sh $WINEPREFIX $(wine64_loader)")
  elif bash "$root/scripts/windows-32-bit.sh" prepare "$folder/varirid-render.exe"; then
    # 32-bit programs, wine's own among them, go to qemu-i386 in a namespace of their own.
    check=(bash "$root/scripts/windows-32-bit.sh" run "${check[@]}" "sh $root/cmake/wine-run.sh $varirid_cache/wine32 wine")
  else
    echo "$triple: the window is not checked: this machine runs no 32-bit Windows programs" >&2
    status=1
    continue
  fi
  if "${check[@]}"; then
    echo "$triple: the window matches varirid-render"
  else
    echo "$triple: the window check failed" >&2
    status=1
  fi
  # Wine's desktop process belongs to the display that check ended; the next one starts anew.
  wineserver -k 2>/dev/null || true
  WINEPREFIX=$varirid_cache/wine32 wineserver -k 2>/dev/null || true
done

# Each installer under wine. NSIS installers are 32-bit programs whichever build they hold,
# so they run where 32-bit programs do, in the prefix that holds both halves of Windows.
for triple in "${windows_triples[@]}"; do
  echo "== the installer under wine, $triple"
  if bash "$root/scripts/windows-32-bit.sh" prepare &&
      bash "$root/scripts/windows-32-bit.sh" run bash "$root/scripts/windows-installer-check.sh" \
        "$varirid_cache/wine32" "$(setup_of "$triple")" "$(bits_of "$triple")" "$VARIRID_PROGRAM_NAME" "$VARIRID_VERSION" \
        "$root/build/windows/$triple/installer"; then
    echo "$triple: $(basename "$(setup_of "$triple")") installs, runs and uninstalls"
  else
    echo "$triple: the installer check failed" >&2
    status=1
  fi
  WINEPREFIX=$varirid_cache/wine32 wineserver -k 2>/dev/null || true
done
exit $status
