#!/usr/bin/env bash
# Takes the README's pictures again: runs the program in an 80x25 xterm (the
# fixed 10x20 font, the exact VGA colours) under Xvfb, drives the real X
# pointer and the keys with xdotool, and saves the menu and the mouse test
# screen as docs/menu.png and docs/mouse-test.png.
# Needs Xvfb, xterm, xdotool and ImageMagick's import (Debian: xvfb, xterm,
# xdotool, imagemagick). Usage: tools/screenshots.sh [PROGRAM]
# (PROGRAM defaults to build/mausmenu, built first).
# With --console it takes the menu on the Linux console instead, as
# docs/menu-console.png: the flow of tests/linux_console that compares the
# console's menu with tmux's leaves QEMU's picture of it (a PPM), which
# tools/ppm_to_png.py converts.  Usage: tools/screenshots.sh --console
# [BUILD_DIR] (a build configured with -DMAUSMENU_TESTS=ON, build unless
# given; QEMU and what tests/linux_console/run.sh needs).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --console ]; then
  build=${2:-build}
  rm -f "$build/linux_console/menu-console.ppm"
  output=$(tests/linux_console/run.sh "$build" 'SameAsTmux.TheStartScreenAndTheMenu') ||
    { echo "$output" >&2; exit 1; }
  [ -s "$build/linux_console/menu-console.ppm" ] || { echo "$output" >&2; exit 1; }
  mkdir -p docs
  python3 tools/ppm_to_png.py "$build/linux_console/menu-console.ppm" docs/menu-console.png
  exit 0
fi

for tool in Xvfb xterm xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool not found" >&2; exit 1; }
done
program=${1:-}
if [ -z "$program" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j 8 --target mausmenu >/dev/null
  program=build/mausmenu
fi
program=$(realpath "$program")

work=$(mktemp -d)
xvfb_pid='' xterm_pid=''
cleanup() {
  [ -z "$xterm_pid" ] || kill "$xterm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own; Xvfb writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# 80x25 cells of 10x20 pixels inside a border of 4 pixels.
font='-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1'
border=4 cell_width=10 cell_height=20
xterm -geometry 80x25+0+0 -fn "$font" -u8 -b "$border" +sb -bg black -fg '#aaaaaa' \
  -title mausmenu -e env LANG=C.UTF-8 COLORTERM=truecolor "$program" &
xterm_pid=$!
window=$(xdotool search --sync --name '^mausmenu$' | head -n 1)

# point COLUMN ROW: the pointer to the middle of that cell.
point() {
  xdotool mousemove --window "$window" \
    $((border + ($1 - 1) * cell_width + cell_width / 2)) \
    $((border + ($2 - 1) * cell_height + cell_height / 2))
  sleep 0.3
}
shot() { sleep 0.5; import -window "$window" "png:$1"; echo "wrote $1"; }

mkdir -p docs
sleep 1                  # start-up: " Maus gefunden und initialisiert"
point 40 12              # keys go to the window under the pointer
xdotool key space        # any key: the pointer and the menu
point 20 6               # the pointer (inverted cell) over "[ Maus testen   ]"
shot docs/menu.png
xdotool mousedown 1      # the left button held over the entry chooses it
point 41 13              # held on: the test screen shows it as -1
shot docs/mouse-test.png
xdotool mouseup 1
xdotool key space        # ends the test screen: the return bar
sleep 0.3
xdotool key Escape       # Esc at the return bar ends the program
wait "$xterm_pid" || true
xterm_pid=''
