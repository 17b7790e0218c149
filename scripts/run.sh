#!/usr/bin/env bash
# Installs what is missing, builds the 64-bit program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset x64 >/dev/null
cmake --build --preset x64
exec build/x64/headless/varirid-render --status
