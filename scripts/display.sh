# Sourced by the scripts and tests that open windows: `start_display` starts an X server of
# their own, checks that a client can reach it, exports DISPLAY, and `stop_display` ends the
# server. A server shared between tests would let one test's crash or another program on the
# machine fail every later test.
#
# The display number is chosen here, from a range well away from the low numbers that desktops
# and other tools take, and a server counts as started only once a client has talked to it: a
# number whose server came up but could not be reached is given up for the next.
#
# The server never resets. By default an X server resets whenever its last client leaves, and
# a connection that arrives while it resets is accepted and closed again without a word; a
# program starting then finds no display. Each probe of the tests' (xdpyinfo, xdotool) is such
# a last client, so without -noreset a window starting beside them failed now and then, and
# more often where the reset is slow (it runs the keymap compiler each time).
start_display() {
  local dir number tries=0 first=$((100 + (RANDOM % 800)))
  dir=$(mktemp -d)
  display_dir=$dir
  for ((number = first; number < first + 40; number++)); do
    # Another server's lock or socket: that number is taken.
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    tries=$((tries + 1))
    [ $tries -le 5 ] || break
    if start_display_on "$number"; then
      export DISPLAY=:$number
      return 0
    fi
  done
  echo "no X server could be started and reached; the last one's log:" >&2
  cat "$dir/log" >&2
  rm -rf "$dir"
  return 1
}

# Starts Xvfb on one display number and waits until it says it is ready (it writes the number
# to the given descriptor then) and a client has connected to it.
start_display_on() {  # number
  local deadline=$((SECONDS + 60)) dir=$display_dir
  rm -f "$dir/ready"
  Xvfb ":$1" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/ready" >"$dir/log" 2>&1 &
  xvfb_pid=$!
  until [ -s "$dir/ready" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      echo "Xvfb :$1 did not start:" >&2
      tail -n 5 "$dir/log" >&2
      stop_display_server
      return 1
    fi
    sleep 0.05
  done
  if ! xdpyinfo -display ":$1" >"$dir/client" 2>&1; then
    echo "Xvfb :$1 started but no client could connect to it:" >&2
    tail -n 5 "$dir/client" "$dir/log" >&2
    ls -la /tmp/.X11-unix >&2 || true
    stop_display_server
    return 1
  fi
}

stop_display_server() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

stop_display() {
  stop_display_server
  rm -rf "${display_dir:-}"
}
