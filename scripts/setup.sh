#!/usr/bin/env bash
# Installs whatever the build, the tests and the program need and is not yet on the machine.
# Debian 12; runs as root or through sudo. A second run installs nothing.
set -euo pipefail

amd64=(
  build-essential cmake ninja-build g++-multilib pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-qpa-plugins
  zlib1g-dev libjpeg62-turbo-dev libgif-dev
  libgtest-dev libbenchmark-dev
  qemu-user xvfb xdotool xclip x11-apps x11-utils strace iproute2
  imagemagick pngcheck libjpeg-turbo-progs giflib-tools fonts-dejavu-core
  dpkg-dev scdoc lintian
  ffmpeg parallel
)
i386=(
  qt6-base-dev:i386 qt6-qpa-plugins:i386 zlib1g-dev:i386 libjpeg62-turbo-dev:i386 libgif-dev:i386
  libgtest-dev:i386
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  missing+=(--update)
fi
for p in "${amd64[@]}" "${i386[@]}"; do
  name=$p
  case $p in *:*) ;; *) name=$p:amd64 ;; esac
  if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
    # architecture-independent packages are registered without a suffix
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
# A new machine may still be running its own package updates when this starts: wait for their
# lock instead of failing, and try a download again before giving up on it.
apt_options=(-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
"${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -qq
pkgs=()
for p in "${missing[@]}"; do [ "$p" = --update ] || pkgs+=("$p"); done
[ ${#pkgs[@]} -eq 0 ] || "${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${pkgs[@]}"
