#!/usr/bin/env bash
# Starts the real program on the X display, clicks into its picture with xdotool and checks
# the screen against varirid-render for the same view, pixel for pixel.
# usage: end_to_end.sh VARIRID VARIRID_RENDER WORKDIR [EMULATOR]
set -euo pipefail
varirid=$1 render=$2 work=$3 emulator=${4:-}
timeout_s=${VARIRID_E2E_TIMEOUT:-90}
rm -rf "$work" && mkdir -p "$work"
: "${DISPLAY:?needs an X display}"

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

# "&Kopieren" from the keyboard, then another program reads the picture off the clipboard.
xdotool key --window "$wid" alt+b
sleep 1
xdotool key --window "$wid" k
deadline=$((SECONDS + timeout_s))
until xclip -selection clipboard -t image/png -o >"$work/clipboard.png" 2>/dev/null && [ -s "$work/clipboard.png" ]; do
  [ $SECONDS -lt $deadline ] || { echo "nothing on the clipboard"; exit 1; }
  sleep 0.5
done
if [ "$(compare -metric AE "$work/clipboard.png" "$work/zoomed.png" null: 2>&1 || true)" != "0" ]; then
  echo "the clipboard does not hold the picture"; exit 1
fi
echo "the clipboard holds the picture at full size"

# "&Speichern" through the real dialog: the JPEG entry chosen and a name typed without an
# extension give a JPEG file named .jpg, not a PNG.
xdotool key --window "$wid" alt+d
sleep 1
xdotool key --window "$wid" s
deadline=$((SECONDS + timeout_s))
until save=$(xdotool search --onlyvisible --name '^Variridbild als PNG speichern$' 2>/dev/null | head -n1) && [ -n "$save" ]; do
  [ $SECONDS -lt $deadline ] || { echo "no save dialog"; exit 1; }
  sleep 0.5
done
sleep 1
# The name field has the focus; the type list follows it in the tab order.
xdotool type --delay 30 "$work/bild"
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
