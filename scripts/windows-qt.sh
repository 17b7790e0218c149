#!/usr/bin/env bash
# Builds Qt 6 (Core, Gui, Widgets and the qwindows platform plugin) for Windows from Debian's
# qt6-base source, the version of the Linux Qt whose moc and rcc it uses, into the cache.
# Takes hours on two cores; run again after a stop and ninja goes on where it stopped.
#   bash scripts/windows-qt.sh [TRIPLE...]   (default: x86_64-w64-mingw32 i686-w64-mingw32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/windows-env.sh"

[ $# -gt 0 ] && windows_triples=("$@")
source_dir=$varirid_cache/src/qt6-base
fetch_source qt6-base "$(source_version qt6-base-dev:amd64)" "$source_dir"
# Two guards the Windows platform plugin lacks in Qt 6.4 when features are off: with OpenGL
# off, dynamic GL is still configured on and its software-GL check names OpenGL classes that
# are not built; with Direct2D off, the DirectWrite font database is not built either but the
# plugin still creates it. Each check is given the feature it needs (the same lines in every
# run, and the file is left alone once they are there).
guard() {  # guard FILE FEATURE NEEDED
  local file=$source_dir/src/plugins/platforms/windows/$1
  if grep -q "^#if QT_CONFIG($2)\$" "$file"; then
    sed -i "s/^#if QT_CONFIG($2)\$/#if QT_CONFIG($2) \\&\\& QT_CONFIG($3)/" "$file"
  fi
}
guard qwindowswindow.cpp dynamicgl opengl
guard qwindowsintegration.cpp directwrite3 direct2d

for triple in "${windows_triples[@]}"; do
  prefix=$varirid_cache/qt6/$triple
  build=$varirid_cache/build/qt6-$triple
  if [ -f "$prefix/.complete" ]; then
    echo "Qt for $triple: $prefix"
    continue
  fi
  echo "== Qt for $triple, started $(date -u +%H:%M:%S)"
  if [ ! -f "$build/build.ninja" ]; then
    # Only what the window needs. Debian's source leaves out the Wintab headers, so no tablet
    # events; the bundled zlib, libpng, PCRE2 and HarfBuzz, since the cross compiler has none.
    cmake -G Ninja -S "$source_dir" -B "$build" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$triple.cmake" \
      -DCMAKE_EXE_LINKER_FLAGS= \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
      -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
      -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
      -DFEATURE_testlib=OFF -DFEATURE_tabletevent=OFF -DFEATURE_freetype=OFF \
      -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
      -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF \
      -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_direct2d=OFF \
      -DFEATURE_qmake=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_textodfwriter=OFF \
      -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  fi
  nice -n 19 cmake --build "$build" -j "${VARIRID_QT_JOBS:-2}"
  cmake --install "$build" >/dev/null
  touch "$prefix/.complete"
  echo "== Qt for $triple done $(date -u +%H:%M:%S)"
done
