#!/usr/bin/env bash
# Builds the Debian packages of both builds, varirid_<version>_amd64.deb from the x64 preset
# and varirid_<version>_i386.deb from the x86 preset, into build/packages/, and checks them:
# lintian reports no error, the files are there, and the unpacked programs run (the 32-bit
# ones through qemu-i386).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

out=build/packages
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package.sh: $*" >&2; exit 1; }

for preset in x64 x86; do
  case $preset in x64) arch=amd64 emulator=() ;; x86) arch=i386 emulator=(qemu-i386) ;; esac
  cmake --preset "$preset" >/dev/null
  # The version as CMake read it from core/defaults.h for this build.
  # shellcheck disable=SC1090
  source "build/$preset/varirid.env"
  version=$VARIRID_VERSION
  deb=varirid_${version}_$arch.deb
  echo "== $deb"
  cmake --build --preset "$preset" --target varirid_package_files
  rm -f "build/$preset/$deb"
  (cd "build/$preset" && cpack >"$work/cpack-$preset.log" 2>&1) || { cat "$work/cpack-$preset.log"; fail "cpack failed"; }
  cp "build/$preset/$deb" "$out/"
  deb=$out/$deb

  lintian --fail-on error --display-info "$deb" || fail "lintian reports errors in $deb"

  dpkg-deb --contents "$deb" | tee "$work/contents" | awk '{print $1, $6}'
  for file in usr/bin/varirid usr/bin/varirid-render \
              usr/share/applications/org.varirid.Varirid.desktop \
              usr/share/metainfo/org.varirid.Varirid.metainfo.xml \
              usr/share/icons/hicolor/128x128/apps/varirid.png usr/share/pixmaps/varirid.png \
              usr/share/man/man1/varirid.1.gz usr/share/man/man1/varirid-render.1.gz \
              usr/share/doc/varirid/copyright; do
    grep -q " \./$file\$" "$work/contents" || fail "$deb lacks /$file"
  done

  dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
  [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "$deb: wrong version"
  [ "$(dpkg-deb --field "$deb" Architecture)" = "$arch" ] || fail "$deb: wrong architecture"
  relations="$(dpkg-deb --field "$deb" Depends), $(dpkg-deb --field "$deb" Recommends)"
  for needed in libc6 libqt6widgets6 zlib1g qt6-translations-l10n qt6-qpa-plugins ffmpeg; do
    [[ ", $relations," == *", $needed"[\ ,]* ]] || fail "$deb does not ask for $needed"
  done

  # apt must be able to install it here, next to the other architecture's Qt.
  apt-get install --simulate "./$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install $deb"; }

  root=$work/$arch
  dpkg -x "$deb" "$root"
  # The version reaches the programs, the manual pages and the AppStream metadata.
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "${emulator[@]}" "$root/usr/bin/varirid-render" --version)" = "varirid-render $version" ] ||
    fail "varirid-render --version"
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "${emulator[@]}" "$root/usr/bin/varirid" --version)" = "varirid $version" ] ||
    fail "varirid --version"
  for page in varirid varirid-render; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "\"Varirid $version\"" || fail "$page.1 lacks the version"
  done
  grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.varirid.Varirid.metainfo.xml" ||
    fail "metainfo lacks the version"
  # The theme icon is the window's icon with a transparent row below.
  theme_icon=$root/usr/share/icons/hicolor/128x128/apps/varirid.png
  [ "$(identify -format '%wx%h %[channels]' "$theme_icon")" = "128x128 srgba" ] ||
    fail "theme icon is not 128x128 with alpha"
  [ "$(convert "$theme_icon" -crop 128x1+0+127 +repage -format '%[fx:maxima.a]' info:)" = 0 ] ||
    fail "theme icon's last row is not transparent"
  convert "$theme_icon" -crop 128x127+0+0 +repage -alpha off "$work/top.png"
  [ "$(compare -metric AE "$work/top.png" "$root/usr/share/pixmaps/varirid.png" null: 2>&1)" = 0 ] ||
    fail "theme icon differs from the window's icon"
  "${emulator[@]}" "$root/usr/bin/varirid-render" --size 64x48 --julia -o "$work/julia-$arch.png" --status
  pngcheck -q "$work/julia-$arch.png" >/dev/null || fail "the unpacked varirid-render drew no valid PNG"
  "${emulator[@]}" "$root/usr/bin/varirid-render" --size 64x48 --frames 3 --zoom-to 0.75,0.1 --zoom-factor 2 \
    -o "$work/film-$arch.mkv"
  [ "$(ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 "$work/film-$arch.mkv")" = ffv1,3 ] ||
    fail "the unpacked varirid-render made no video of 3 frames with ffmpeg"
done
echo "== packages in $out:"
ls -l "$out"
