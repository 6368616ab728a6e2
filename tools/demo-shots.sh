#!/usr/bin/env bash
# Pictures for docs/demo.md: runs `r94panel --demo --tour` in a private X
# server, presses F5 twice a second while the tour shows every mode, and
# turns the terminal's own captures (SCR_xx.BMP) into docs/screens/*.png,
# plus one picture of the whole window.
# Needs: Xvfb, xdotool, xwd (x11-apps), convert (imagemagick).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${R94PANEL:-$top/build/r94panel}
out=$top/docs/screens
work=$(mktemp -d)
mkdir -p "$out"
disp=:$((90 + RANDOM % 100))

Xvfb "$disp" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  if [ -n "${panel:-}" ]; then kill "$panel" 2>/dev/null || true; wait "$panel" 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$disp
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

(cd "$work" && exec "$bin" --demo --tour --scale 2) &
panel=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name r94panel 2>/dev/null | head -1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "no window" >&2; exit 1; }
xdotool windowfocus --sync "$win"

seconds=${SECONDS_TO_RUN:-110}
for _ in $(seq $((seconds * 2))); do
  xdotool key F5
  sleep 0.5
  # One picture of the whole panel, while manual mode is on the display.
  if [ -f "$work/SCR_00.BMP" ] && [ ! -f "$out/panel.png" ]; then
    xwd -id "$win" -silent | convert xwd:- "$out/panel.png"
  fi
done

mkdir -p "$out"
for f in "$work"/SCR_*.BMP; do
  code=$(basename "$f" .BMP | sed 's/SCR_//')
  convert "$f" -filter point -resize 200% "$out/mode-$code.png"
done
ls "$out"
