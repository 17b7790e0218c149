# Sourced by the scripts that start windows: `need_display NUMBER` starts Xvfb on :NUMBER
# unless a display is already there, and stops it when the script exits.
need_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  export DISPLAY=:$1
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
