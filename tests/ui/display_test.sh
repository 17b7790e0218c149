#!/usr/bin/env bash
# The X server the window tests start must take every client that comes, also while others
# come and go beside it: a program that starts while the server resets after its last client
# is turned away, and its test fails for nothing.
set -euo pipefail
source "$(dirname "$0")/../../scripts/display.sh"
start_display
trap stop_display EXIT

# What one client leaves on the root window is still there for the next: the server did not
# reset when the first one left.
xprop -root -f VARIRID_DISPLAY_TEST 8s -set VARIRID_DISPLAY_TEST kept
if ! xprop -root VARIRID_DISPLAY_TEST | grep -q '"kept"'; then
  echo "the server reset after its last client left: $(xprop -root VARIRID_DISPLAY_TEST 2>&1)"
  exit 1
fi

# Clients one after another while a prober connects and leaves beside them, as the window
# tests' probes do while the program starts: every one of them connects.
( while :; do xdpyinfo >/dev/null 2>&1 || true; done ) &
prober=$!
trap 'kill $prober 2>/dev/null || true; stop_display' EXIT
failed=0
for _ in $(seq 300); do
  xdpyinfo >/dev/null 2>&1 || failed=$((failed + 1))
done
if [ $failed -ne 0 ]; then
  echo "$failed of 300 clients could not connect to $DISPLAY"
  exit 1
fi
echo "the server kept its state between clients and took 300 clients beside a prober"
