#!/bin/bash
# Key-to-pixels latency of the window on a virtual X display: Down and Up pressed in turn at the
# main menu, each timed from the key sent until the window's pixels show the arrow moved.
# Goal: median under one 60 Hz frame (16.7 ms).
#   bash tests/bench/window_latency.sh build [KEYS]      (default 100)
set -uo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
KEYS=${2:-100}
[ -x "$BUILD/window_latency" ] || { echo "no $BUILD/window_latency: it is built where Xlib and XTest are installed (tools/install-deps.sh --test, then configure again)"; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mudglider-window-latency-XXXXXX")
XVFB_PID=""
GAME_PID=""
cleanup() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
mkfifo "$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
read -r -t 10 NUMBER <"$WORK/display" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$NUMBER"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
mkdir "$WORK/run" && cp "$BUILD"/run/GLID?.SCN "$BUILD"/run/GLID.CFG "$WORK/run/"
cd "$WORK/run" || exit 1
"$BUILD/mudglider-window" >/dev/null 2>&1 &
GAME_PID=$!
sleep 2  # the window open and the menu drawn
"$BUILD/window_latency" "$KEYS"
