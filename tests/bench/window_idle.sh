#!/bin/bash
# The window's cost when idle: CPU seconds the game uses over 10 s at the main menu (its arrow
# blinking), on a virtual X display. Goal: at most 0.05.
#   bash tests/bench/window_idle.sh build
set -uo pipefail
WORK_NAME=window-idle source "$(dirname "$0")/../window/xvfb.sh" "$@"
start_xvfb
make_game_folder
"$BUILD/mudglider-window" >/dev/null 2>&1 &
GAME_PID=$!
wait_for_window >/dev/null || { echo "the window did not open"; exit 1; }
sleep 1  # the menu's first frames drawn before the measure starts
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
