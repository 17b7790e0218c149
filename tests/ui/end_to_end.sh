#!/usr/bin/env bash
# Starts the real program on the X display, clicks into its picture with xdotool and checks
# the screen against varirid-render for the same view, pixel for pixel.
# usage: end_to_end.sh VARIRID VARIRID_RENDER WORKDIR [EMULATOR]
set -euo pipefail
varirid=$1 render=$2 work=$3 emulator=${4:-}
timeout_s=${VARIRID_E2E_TIMEOUT:-90}
rm -rf "$work" && mkdir -p "$work"

# An X server of this test's own, so that nothing another test or program does to a shared
# one can fail it.
source "$(dirname "$0")/../../scripts/display.sh"
start_display

# The status texts go to the log through the logging category varirid.status. Wine hides
# Linux's QT_ variables from Windows programs and hands WINEQT_ ones on as QT_; a Windows
# window program has no console, so its Qt logs to the debugger unless told otherwise.
rules="varirid.status.info=true"
QT_LOGGING_RULES=$rules WINEQT_LOGGING_RULES=$rules WINEQT_FORCE_STDERR_LOGGING=1 \
  $emulator "$varirid" >"$work/varirid.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; stop_display' EXIT
trap 'exit 143' TERM INT HUP

# Every wait below is for something the test can see, up to a deadline, polled.
wait_until() {  # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
window_named() {  # title: the first visible window with exactly that title, if any
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true
}
has_window() { [ -n "$(window_named "$1")" ]; }
# The visible top-level windows: an open menu or a completion list is one of its own.
toplevels() { xdotool search --onlyvisible --maxdepth 1 '' 2>/dev/null | sort || true; }
new_toplevel() { comm -13 <(echo "$1") <(toplevels) | grep -q .; }
same_toplevels() { [ "$(toplevels)" = "$1" ]; }
focused() { [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$1" ]; }
# Gives a window the keyboard. Without a window manager the focus is set at once; where it
# cannot be seen to arrive, what the keys were to do is checked after them anyway.
focus() {  # window
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_until 5 focused "$1" || true
}

no_window() {
  echo "no window on $DISPLAY"
  cat "$work/varirid.log"
  # What the server says now, to tell a program that failed from a server that went away.
  xdpyinfo >/dev/null 2>&1 && echo "a client still connects to $DISPLAY" || echo "no client connects to $DISPLAY now"
  kill -0 "$xvfb_pid" 2>/dev/null && echo "Xvfb still runs" || echo "Xvfb has ended"
  tail -n 5 "$display_dir/log"
  connection_report
  exit 1
}

# Why a program could not reach the display: what it was given, what the server listens on,
# and the program started once more under strace, its system calls on sockets and files.
connection_report() {
  local number=${DISPLAY#:}
  echo "--- the connection: DISPLAY=$DISPLAY XAUTHORITY=${XAUTHORITY-(unset)} HOME=${HOME-(unset)} user $(id -un)"
  ls -la /tmp/.X11-unix /tmp/.X"$number"-lock 2>&1 || true
  ss -xlp 2>/dev/null | grep -F "X11-unix/X$number" || echo "ss: no socket of display $number listed"
  command -v strace >/dev/null || { echo "strace is not installed"; return 0; }
  QT_LOGGING_RULES="qt.qpa.*=true" timeout -s KILL 30 strace -f -e trace=network,file \
    -o "$work/strace.log" $emulator "$varirid" >"$work/varirid-again.log" 2>&1 &
  local again=$!
  wait_until 30 has_window Mandelbrot && echo "started once more, it opened its window" ||
    echo "started once more, it opened no window either"
  kill "$again" 2>/dev/null || true
  wait "$again" 2>/dev/null || true
  tail -n 20 "$work/varirid-again.log"
  echo "--- its calls on X's socket and on the authority file:"
  grep -E 'X11-unix|Xauthority|connect\(|ECONN|EPIPE|recvmsg\(.*= 0$|read\([0-9]+, "", [0-9]+\) += 0' \
    "$work/strace.log" | head -n 60 || true
}
wait_until "$timeout_s" has_window Mandelbrot || no_window
wid=$(window_named Mandelbrot)

# The expected picture as RGB: colour values are 0x00BBGGRR, so their little-endian bytes
# read as red, green, blue and an empty fourth byte.
expected() {  # name, then varirid-render arguments
  local name=$1; shift
  $emulator "$render" "$@" --colours "$work/$name.bin"
  convert -size 362x240 -depth 8 "rgba:$work/$name.bin" -alpha off "$work/$name.png"
}

# Waits until the picture area, found by its offset in the window, shows the expected picture.
wait_for() {  # name
  local name=$1 deadline=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $deadline ]; do
    import -window "$wid" "$work/window.png" 2>/dev/null || { sleep 0.5; continue; }
    for top in $(seq 0 60); do
      convert "$work/window.png" -crop "362x240+0+$top" +repage "$work/crop.png" 2>/dev/null || continue
      if [ "$(compare -metric AE "$work/crop.png" "$work/$name.png" null: 2>&1 || true)" = "0" ]; then
        picture_top=$top
        return 0
      fi
    done
    sleep 0.5
  done
  echo "the window never showed $name"; return 1
}

expected start --status
wait_for start
echo "start-up picture found at offset $picture_top"

expected zoomed --bounds 1.655,-0.15500000000000003,-0.6,0.6
xdotool mousemove --window "$wid" 181 $((picture_top + 120)) click 1
wait_for zoomed
echo "left click at (181, 120) zoomed in as varirid-render draws it"

# The status texts so far, one a line. A Windows program writes its log in the ANSI code
# page, under wine Windows-1252 for the C and English locales, with CRLF line ends.
log_encoding=UTF-8
case $varirid in *.exe) log_encoding=WINDOWS-1252 ;; esac
# The log is read while it grows: a character cut off at its end is left for the next read.
statuses() {
  { iconv -f "$log_encoding" -t UTF-8 "$work/varirid.log" 2>/dev/null || true; } |
    tr -d '\r' | sed -n 's/^varirid\.status: //p'
}
status_lines() { statuses | wc -l; }

# --- A long pass shows its share done and stops at Escape; the next pass draws as ever ---
# With the cross-term factor 0 each row iterates the real map u <- u*u - k, k = x + y*y,
# which is chaotic for many pixels of this view (k near 2): they never escape, and an exact
# repeat of their orbit, the only thing that could end them early, takes on the order of 1e9
# steps. So at depth 2147483647 the pass runs for hours whatever the engine detects.
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# Waits up to $2 seconds for a status text matching $1 shown after the first $3.
wait_status() {  # pattern, seconds, statuses before
  local start; start=$(now)
  while :; do
    if statuses | tail -n +"$(($3 + 1))" | grep -E "^$1\$" >/dev/null; then return 0; fi
    if awk -v t="$(elapsed "$start")" -v s="$2" 'BEGIN { exit !(t > s) }'; then return 1; fi
    sleep 0.05
  done
}

# Opens a menu of the menu bar (alt+KEY) and chooses an item in it (the keys). The keys go
# through the X server's test extension to the window with the focus, so that the open menu
# gets them as it would from the keyboard; they are sent once the menu is on the screen.
choose() {  # menu key, item keys
  local attempt before
  for attempt in 1 2 3; do
    focus "$wid"
    before=$(toplevels)
    xdotool key "alt+$1"
    if wait_until "$timeout_s" new_toplevel "$before"; then
      xdotool key $2
      return 0
    fi
    xdotool key Escape
  done
  echo "the menu alt+$1 did not open"; exit 1
}

# Opens an input box through the "&Parameter" menu and answers it.
answer_box() {  # item keys, box title, text
  local box
  choose p "$1"
  wait_until "$timeout_s" has_window "$2" || { echo "no box \"$2\""; exit 1; }
  box=$(window_named "$2")
  focus "$box"
  xdotool type "$3"
  xdotool key Return
}

long_pass_checks() {  # the picture now shown, to be drawn again at the end
  local shown=$1 before
  before=$(status_lines)
  answer_box m "Parameter1 eingeben" 0
  wait_status ".*Zeit für Zeichnen.*" "$timeout_s" "$before" || { echo "factor 0 not drawn"; exit 1; }

  before=$(status_lines)
  answer_box Return "Tiefe eingeben" 2147483647
  # Timed from the pass's start, not from the key: wine on a display without a window manager
  # takes up to 2 s to hide the closed box, waiting for a state change only a manager makes.
  wait_status "Rechne\.\.\.\." "$timeout_s" "$before" || { echo "the long pass never started"; exit 1; }
  local start; start=$(now)
  wait_status "Rechne\.\.\.\. [0-9]{1,2} %" 2 "$before" || { echo "no share shown within 2 s"; tail -5 "$work/varirid.log"; exit 1; }
  echo "the long pass showed its share after $(elapsed "$start") s: $(statuses | grep '^Rechne.... [0-9]' | tail -n1)"
  # Input that would start a command does nothing during the pass. The window takes its
  # input in order: had the click or alt+b started something, the Escape after them would
  # end that instead of the pass.
  focus "$wid"
  xdotool mousemove --window "$wid" 30 $((picture_top + 30)) click 1
  xdotool key alt+b
  before=$(status_lines)
  xdotool key Escape
  start=$(now)
  wait_status "Abgebrochen" 1 "$before" || { echo "Escape did not stop the pass within 1 s"; tail -5 "$work/varirid.log"; exit 1; }
  echo "Escape stopped the pass after $(elapsed "$start") s"
  if statuses | tail -n +"$((before + 1))" | grep '^x: ' >/dev/null; then
    echo "a click during the pass reached the picture"; exit 1
  fi

  before=$(status_lines)
  answer_box Return "Tiefe eingeben" 259
  wait_status ".*Zeit für Zeichnen.*" "$timeout_s" "$before" || { echo "depth 259 not drawn"; exit 1; }
  answer_box m "Parameter1 eingeben" 2
  wait_for "$shown"
  echo "depth 259 and factor 2 draw the picture as before"
}
long_pass_checks zoomed

# "&Kopieren" from the keyboard, then another program reads the picture off the clipboard.
choose b k
# The offered types first, as a program that pastes asks: wine's X driver answers a request
# for a type it has not listed yet with nothing.
offers_png() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -x image/png >/dev/null; }
deadline=$((SECONDS + timeout_s))
until offers_png && xclip -selection clipboard -t image/png -o >"$work/clipboard.png" 2>/dev/null &&
  [ -s "$work/clipboard.png" ]; do
  [ $SECONDS -lt $deadline ] || { echo "nothing on the clipboard"; exit 1; }
  sleep 0.5
done
if [ "$(compare -metric AE "$work/clipboard.png" "$work/zoomed.png" null: 2>&1 || true)" != "0" ]; then
  echo "the clipboard does not hold the picture"; exit 1
fi
echo "the clipboard holds the picture at full size"

# "&Speichern" through the real dialog: the JPEG entry chosen and a name typed without an
# extension give a JPEG file named .jpg, not a PNG; the name, beyond ASCII, is the one typed
# (on Windows too, where the program's narrow code page could not hold every letter).
save_title="Variridbild als PNG speichern"
choose d s
wait_until "$timeout_s" has_window "$save_title" || { echo "no save dialog"; exit 1; }
save=$(window_named "$save_title")
focus "$save"
# The name field has the focus; the type list follows it in the tab order. A Windows program
# under wine sees this folder through a drive letter, and takes only such names.
saved=bild_ä
name=$work/$saved
case $varirid in *.exe) name=$($emulator winepath -w "$work/$saved" | tr -d '\r') ;; esac
before=$(toplevels)
# Pasted rather than typed: xdotool types a letter that the keyboard map lacks (the "ä") by
# mapping it to a spare key for a moment, which the dialog may not see in time.
printf '%s' "$name" | xclip -selection clipboard -i >/dev/null 2>&1
xdotool key ctrl+v
# While the name is typed, the dialog may offer completions in a list of its own that would
# take the keys below; nothing in the folder starts with "bild", so the list goes again.
wait_until "$timeout_s" same_toplevels "$before" || { echo "a completion list stays open"; exit 1; }
xdotool key Tab Down Return
wait_until "$timeout_s" test -s "$work/$saved.jpg" || { echo "no $saved.jpg written"; ls "$work"; exit 1; }
# The save is done when its dialog has gone and the window has the keyboard again.
wait_until "$timeout_s" eval '! has_window "$save_title"' || { echo "the save dialog stays open"; exit 1; }
[ ! -e "$work/$saved" ] && [ ! -e "$work/$saved.png" ] || { echo "the save wrote another file"; ls "$work"; exit 1; }
djpeg -pnm -outfile "$work/bild.ppm" "$work/$saved.jpg" || { echo "$saved.jpg is no JPEG file"; exit 1; }
header=$(head -c 15 "$work/bild.ppm" | tr '\n' ' ')
[ "$header" = "P6 362 240 255 " ] || { echo "$saved.jpg does not decode as a 362x240 JPEG: $header"; exit 1; }
echo "the save dialog wrote $saved.jpg with the JPEG entry chosen"
