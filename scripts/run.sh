#!/usr/bin/env bash
# Installs what is missing, builds the 64-bit program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset x64 >/dev/null
cmake --build --preset x64

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
There is no display to open the window on. Start a virtual one and run again, e.g.
    Xvfb :1 -screen 0 1280x1024x24 & DISPLAY=:1 bash scripts/run.sh
or draw without a window:
    build/x64/headless/varirid-render --status
MSG
  exit 1
fi
exec build/x64/ui/varirid
