#!/bin/bash
# The window's cost when idle: CPU seconds the game uses over 10 s at the main menu (its arrow
# blinking), on a virtual X display. Goal: at most 0.05.
#   bash tests/bench/window_idle.sh build
set -uo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mudglider-window-idle-XXXXXX")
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
mkdir "$WORK/run" && cp "$BUILD"/run/GLID?.SCN "$BUILD"/run/GLID.CFG "$WORK/run/"
cd "$WORK/run" || exit 1
"$BUILD/mudglider-window" >/dev/null 2>&1 &
GAME_PID=$!
sleep 2  # the window open and the menu drawn
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Run time of every thread the process has, in nanoseconds (finer than the clock ticks).
nanoseconds() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d", n }'; }
before=$(ticks "$GAME_PID")
before_ns=$(nanoseconds "$GAME_PID")
server_before=$(ticks "$XVFB_PID")
sleep 10
after=$(ticks "$GAME_PID")
after_ns=$(nanoseconds "$GAME_PID")
server_after=$(ticks "$XVFB_PID")
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v ns=$((after_ns - before_ns)) \
    -v x=$((server_after - server_before)) \
    'BEGIN { printf "window idle at the main menu: %.3f CPU-seconds over 10 s (%d ticks of 1/%d s; %.4f s by schedstat); the X server: %.3f\n", t / hz, t, hz, ns / 1e9, x / hz }'
