#!/usr/bin/env bash
# Starts the real program on the X display, clicks into its picture with xdotool and checks
# the screen against varirid-render for the same view, pixel for pixel.
# usage: end_to_end.sh VARIRID VARIRID_RENDER WORKDIR [EMULATOR]
set -euo pipefail
varirid=$1 render=$2 work=$3 emulator=${4:-}
timeout_s=${VARIRID_E2E_TIMEOUT:-90}
rm -rf "$work" && mkdir -p "$work"
: "${DISPLAY:?needs an X display}"

# The status texts go to the log through the logging category varirid.status. Wine hides
# Linux's QT_ variables from Windows programs and hands WINEQT_ ones on as QT_; a Windows
# window program has no console, so its Qt logs to the debugger unless told otherwise.
rules="varirid.status.info=true"
QT_LOGGING_RULES=$rules WINEQT_LOGGING_RULES=$rules WINEQT_FORCE_STDERR_LOGGING=1 \
  $emulator "$varirid" >"$work/varirid.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

wid=""
for _ in $(seq $((timeout_s * 5))); do
  wid=$(xdotool search --onlyvisible --name '^Mandelbrot$' 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.2
done
[ -n "$wid" ] || { echo "no window"; cat "$work/varirid.log"; exit 1; }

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

# Opens an input box through the "&Parameter" menu (keys after alt+p) and answers it. The
# keys go through the X server's test extension to the window with the focus, so that an
# open menu gets them as it would from the keyboard. The emulated program opens its menu
# slowly, so a key can come before the menu: then the menu is closed and opened again.
answer_box() {  # menu keys, box title, text
  local box="" attempt wait
  for attempt in 1 2 3 4 5; do
    xdotool windowfocus "$wid" 2>/dev/null || true
    sleep 0.3
    xdotool key alt+p
    sleep $((attempt))
    xdotool key $1
    for wait in $(seq 25); do
      box=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n1 || true)
      [ -n "$box" ] && break 2
      sleep 0.2
    done
    xdotool key Escape Escape
  done
  [ -n "$box" ] || { echo "no box \"$2\""; exit 1; }
  xdotool windowfocus "$box" 2>/dev/null || true
  sleep 0.3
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
  # Input that would start a command does nothing during the pass.
  xdotool mousemove --window "$wid" 30 $((picture_top + 30)) click 1
  xdotool windowfocus "$wid" 2>/dev/null || true
  xdotool key alt+b
  sleep 0.3
  before=$(status_lines)
  xdotool windowfocus "$wid" 2>/dev/null || true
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
# The window takes the focus first, as before each box above: the last box had it.
xdotool windowfocus "$wid" 2>/dev/null || true
sleep 0.3
xdotool key --window "$wid" alt+b
sleep 1
xdotool key --window "$wid" k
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
# extension give a JPEG file named .jpg, not a PNG.
xdotool windowfocus "$wid" 2>/dev/null || true
sleep 0.3
xdotool key --window "$wid" alt+d
sleep 1
xdotool key --window "$wid" s
deadline=$((SECONDS + timeout_s))
until save=$(xdotool search --onlyvisible --name '^Variridbild als PNG speichern$' 2>/dev/null | head -n1) && [ -n "$save" ]; do
  [ $SECONDS -lt $deadline ] || { echo "no save dialog"; exit 1; }
  sleep 0.5
done
sleep 1
# The name field has the focus; the type list follows it in the tab order. A Windows program
# under wine sees this folder through a drive letter, and takes only such names.
name=$work/bild
case $varirid in *.exe) name=$($emulator winepath -w "$work/bild" | tr -d '\r') ;; esac
xdotool type --delay 30 "$name"
sleep 1
xdotool key Tab
sleep 0.5
xdotool key Down
sleep 0.5
xdotool key Return
deadline=$((SECONDS + timeout_s))
until [ -s "$work/bild.jpg" ]; do
  [ $SECONDS -lt $deadline ] || { echo "no bild.jpg written"; ls "$work"; exit 1; }
  sleep 0.5
done
sleep 1
[ ! -e "$work/bild" ] && [ ! -e "$work/bild.png" ] || { echo "the save wrote another file"; ls "$work"; exit 1; }
djpeg -pnm -outfile "$work/bild.ppm" "$work/bild.jpg" || { echo "bild.jpg is no JPEG file"; exit 1; }
header=$(head -c 15 "$work/bild.ppm" | tr '\n' ' ')
[ "$header" = "P6 362 240 255 " ] || { echo "bild.jpg does not decode as a 362x240 JPEG: $header"; exit 1; }
echo "the save dialog wrote bild.jpg with the JPEG entry chosen"
