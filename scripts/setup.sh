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

source "$(dirname "$0")/apt.sh"
apt_install "${amd64[@]}" "${i386[@]}"
