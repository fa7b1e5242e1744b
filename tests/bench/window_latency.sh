#!/bin/bash
# Key-to-pixels latency of the window on a virtual X display: Down and Up pressed in turn at the
# main menu, each timed from the key sent until the window's pixels show the arrow moved.
# Goal: median under one 60 Hz frame (16.7 ms).
#   bash tests/bench/window_latency.sh build [KEYS]      (default 100)
set -uo pipefail
KEYS=${2:-100}
WORK_NAME=window-latency source "$(dirname "$0")/../window/xvfb.sh" "$@"
[ -x "$BUILD/window_latency" ] || { echo "no $BUILD/window_latency: it is built where Xlib and XTest are installed (tools/install-deps.sh --test, then configure again)"; exit 1; }
start_xvfb
make_game_folder
"$BUILD/mudglider-window" >/dev/null 2>&1 &
GAME_PID=$!
wait_for_window >/dev/null || { echo "the window did not open"; exit 1; }
"$BUILD/window_latency" "$KEYS"
