#!/usr/bin/env bash
# Installs the Windows cross-compilers and wine, and builds the third-party libraries the two
# Windows builds link (libjpeg-turbo with its SIMD code, giflib, GoogleTest) once into a cache
# outside the source tree: ${VARIRID_WINDOWS_CACHE:-~/.cache/varirid-windows}. A second run
# builds nothing. zlib is Debian's own mingw-w64 package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/windows-env.sh"

packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev nasm
  wine wine64 wine32:i386 googletest dpkg-dev cmake ninja-build
  libjpeg62-turbo-dev libgif-dev
)
apt_install "${packages[@]}"

# The same source versions as the Linux libraries, so that both write the same bytes.
jpeg_source=$varirid_cache/src/libjpeg-turbo
gif_source=$varirid_cache/src/giflib
fetch_source libjpeg-turbo "$(source_version libjpeg62-turbo-dev:amd64)" "$jpeg_source"
fetch_source giflib "$(source_version libgif-dev:amd64)" "$gif_source"

build_cmake() { # name source triple [cmake options...]
  local name=$1 source=$2 triple=$3
  shift 3
  local build=$varirid_cache/build/$name-$triple
  rm -rf "$build"
  cmake -G Ninja -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$triple.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$varirid_cache/$triple" "$@" >/dev/null
  nice -n 10 cmake --build "$build" -j2 >/dev/null
  cmake --install "$build" >/dev/null
  rm -rf "$build"
}

build_giflib() { # triple
  local triple=$1 build=$varirid_cache/build/giflib-$1 f
  rm -rf "$build"
  mkdir -p "$build" "$varirid_cache/$triple/include" "$varirid_cache/$triple/lib"
  for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    nice -n 10 "$triple-gcc-posix" -O2 -c "$gif_source/$f.c" -o "$build/$f.o"
  done
  "$triple-ar" rcs "$varirid_cache/$triple/lib/libgif.a" "$build"/*.o
  cp "$gif_source/gif_lib.h" "$varirid_cache/$triple/include/"
  rm -rf "$build"
}

for triple in "${windows_triples[@]}"; do
  stamp=$varirid_cache/$triple/.libraries-$(source_version libjpeg62-turbo-dev:amd64)-$(source_version libgif-dev:amd64)
  [ -f "$stamp" ] && continue
  echo "== third-party libraries for $triple"
  rm -rf "$varirid_cache/$triple"
  build_cmake libjpeg-turbo "$jpeg_source" "$triple" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
  build_giflib "$triple"
  build_cmake googletest /usr/src/googletest "$triple" -DBUILD_GMOCK=OFF
  touch "$stamp"
done

# One wine prefix for all runs; made once, here, so that parallel tests do not race to make it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== wine prefix $WINEPREFIX"
  # What a failed try left is no prefix to build on.
  rm -rf "$WINEPREFIX"
  mkdir -p "$varirid_cache"
  # Wine's output goes to a file: its background processes would keep a pipe open.
  "$(wine64_loader)" wineboot -i >"$varirid_cache/wineboot.log" 2>&1 || true
  wineserver -w
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine prefix $WINEPREFIX was not made; wineboot said:" >&2
    tail -n 20 "$varirid_cache/wineboot.log" >&2
    exit 1
  fi
fi
echo "Windows libraries: $varirid_cache"
