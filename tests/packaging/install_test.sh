#!/usr/bin/env bash
# Makes this build's Debian package, unpacks it into a scratch root as dpkg would install it
# and runs the installed programs from there: varirid-render must draw the same file as the
# build tree's, and both programs must answer --version without a display.
# usage: install_test.sh CPACK BUILD_DIR WORK_DIR MULTIARCH VERSION RENDER [EMULATOR]
set -euo pipefail
cpack=$1 build=$2 work=$3 multiarch=$4 version=$5 render=$6 emulator=${7:-}
rm -rf "$work" && mkdir -p "$work"

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/varirid_"$version"_*.deb)
[ -f "${debs[0]}" ] || { echo "no package in $work/out"; ls "$work/out"; exit 1; }
root=$work/root
dpkg -x "${debs[0]}" "$root"
export LD_LIBRARY_PATH=$root/usr/lib/$multiarch:$root/usr/lib

installed_version=$(env -u DISPLAY -u WAYLAND_DISPLAY $emulator "$root/usr/bin/varirid-render" --version)
[ "$installed_version" = "varirid-render $version" ] || { echo "installed --version: $installed_version"; exit 1; }
if [ -e "$build/ui" ]; then
  installed_version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb $emulator "$root/usr/bin/varirid" --version)
  [ "$installed_version" = "varirid $version" ] || { echo "installed varirid --version: $installed_version"; exit 1; }
fi

for picture in start.png julia.gif; do
  args=(--size 96x64)
  [ "$picture" = julia.gif ] && args+=(--julia --auto-colour)
  $emulator "$root/usr/bin/varirid-render" "${args[@]}" -o "$work/installed-$picture"
  $emulator "$render" "${args[@]}" -o "$work/built-$picture"
  cmp "$work/installed-$picture" "$work/built-$picture"
done
echo "installed ${debs[0]##*/} draws as the build does"
