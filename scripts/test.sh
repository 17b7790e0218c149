#!/usr/bin/env bash
# Installs what is missing, builds the 64-bit and the 32-bit program and runs every test in
# both, then the 64-bit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the 64-bit and 32-bit Windows builds under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# bash scripts/test.sh [PRESET...]: the presets to build and test, all by default.
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(x64 x86 sanitize win64 win32)

for preset in "${presets[@]}"; do
  echo "== $preset"
  case $preset in
    win64 | win32)
      # Compilers, wine and the libraries, built once into a cache outside the tree; the Linux
      # varirid-render whose files the Windows build must match byte for byte.
      bash scripts/windows-deps.sh
      [ -f build/x64/build.ninja ] || cmake --preset x64 >/dev/null
      cmake --build build/x64 --target varirid-render
      cmake --preset "$preset" -DVARIRID_REFERENCE_RENDER="$PWD/build/x64/headless/varirid-render" >/dev/null
      cmake --build --preset "$preset"
      if [ "$preset" = win32 ]; then
        # Wine's 32-bit loader is a 32-bit Linux program: where the kernel runs no 32-bit code,
        # the tests run where qemu-i386 takes such programs (scripts/windows-32-bit.sh).
        if ! bash scripts/windows-32-bit.sh prepare "build/$preset/headless/varirid-render.exe"; then
          echo "win32: built; its tests are not run: this machine runs no 32-bit Windows programs under wine (see above)"
          continue
        fi
        bash scripts/windows-32-bit.sh run ctest --preset "$preset"
        continue
      fi
      ;;
    *)
      cmake --preset "$preset" >/dev/null
      cmake --build --preset "$preset"
      ;;
  esac
  ctest --preset "$preset"
done

# The Debian packages of both builds, checked with lintian and run from where they unpack;
# in a full run only, since they need both Linux builds.
if [ $# -eq 0 ]; then
  echo "== packages"
  bash scripts/package.sh
fi
