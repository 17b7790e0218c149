# Sourced by the scripts and tests that open windows: `start_display` starts an X server of
# their own on a free display number (Xvfb picks it and says which), exports DISPLAY, and
# `stop_display` ends the server. A server shared between tests would let one test's crash or
# another program on the machine fail every later test.
start_display() {
  local dir deadline=$((SECONDS + 60))
  dir=$(mktemp -d)
  display_dir=$dir
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/number" >"$dir/log" 2>&1 &
  xvfb_pid=$!
  # Xvfb writes the number once it accepts connections.
  until [ -s "$dir/number" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      echo "Xvfb did not start:" >&2
      cat "$dir/log" >&2
      return 1
    fi
    sleep 0.05
  done
  export DISPLAY=:$(head -n1 "$dir/number")
}

stop_display() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$display_dir"
  xvfb_pid=""
}
