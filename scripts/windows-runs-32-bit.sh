#!/usr/bin/env bash
# windows-runs-32-bit.sh PROGRAM.exe: whether wine runs a 32-bit Windows program here. It
# needs wine's 32-bit loader, a Linux program that runs only where the kernel runs 32-bit code.
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/windows-env.sh"
timeout 120 sh "$root/cmake/wine-run.sh" "$WINEPREFIX" wine "$1" --help >/dev/null 2>&1
