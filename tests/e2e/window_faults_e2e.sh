#!/bin/bash
# The window's ways of going wrong on a virtual X display: the display going away under a game
# (it ends at once, with a message and status 1, its files whole), and full screen without a
# window manager (the picture laid out for the size the window really keeps, every toggle).
set -uo pipefail
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../window" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
WORK_NAME=window-faults source "$(dirname "$0")/../window/xvfb.sh" "$@"
GAME="$BUILD/mudglider-window"
CELLS="$BUILD/screen_cells"
FAILURES=0
fail() { echo "FAIL [$CURRENT]: $*"; FAILURES=$((FAILURES + 1)); }

# A fresh display and game folder for each case; the game started in it.
fresh_game() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null && wait "$GAME_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    GAME_PID=""
    XVFB_PID=""
    cd "$WORK" && rm -rf "$WORK/run" "$WORK/display"
    start_xvfb
    make_game_folder
    "$GAME" "$@" >"$WORK/out.txt" 2>"$WORK/err.txt" &
    GAME_PID=$!
    WID=$(wait_for_window) || { fail "no window"; cat "$WORK/err.txt"; return 1; }
}
shot() {
    import -window "$WID" "$WORK/shot.png" 2>/dev/null && convert "$WORK/shot.png" "$WORK/shot.ppm" &&
        "$CELLS" "$WORK/shot.ppm" "$@" >"$WORK/screen.txt"
}
# Waits until the window shows the main menu exactly as the rasteriser draws it, up to 10 s.
wait_exact_menu() {
    for _ in $(seq 50); do
        shot && grep -qF "MAIN MENU" "$WORK/screen.txt" && return 0
        sleep 0.2
    done
    fail "the window's pixels differ from the rasteriser's: $(tail -2 "$WORK/screen.txt" | tr '\n' ' ')"
    return 1
}

# The X server ending (politely, and killed outright) under the game at its main menu, just
# after a settings save: the game ends within a few seconds (it spun for ever before), says
# so, exits 1, and GLID.CFG is whole with no temporary file left beside it.
for signal in TERM KILL; do
    CURRENT="the display goes away ($signal)"
    fresh_game || continue
    wait_exact_menu
    cp GLID.CFG "$WORK/GLID.CFG.before"
    xdotool mousemove --window "$WID" 2 2 key c
    sleep 0.3
    started=$(date +%s%N)
    kill -"$signal" "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    for _ in $(seq 60); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$GAME_PID" 2>/dev/null; then
        fail "still running 3 s after its display went away"
        continue
    fi
    wait "$GAME_PID"
    status=$?
    GAME_PID=""
    echo "ended $(( ($(date +%s%N) - started) / 1000000 )) ms after the display went away"
    [ "$status" -eq 1 ] || fail "exit status $status, want 1"
    grep -q "^mudglider-window: the display :[0-9]* went away; the game ends$" "$WORK/err.txt" ||
        fail "standard error: $(tr '\n' '|' <"$WORK/err.txt")"
    cmp -s GLID.CFG "$WORK/GLID.CFG.before" || fail "GLID.CFG changed: $(od -c GLID.CFG | head -3)"
    leftover=$(find . -name '*.tmp' -o -name '.mudglider-*' | head -1)
    [ -z "$leftover" ] || fail "left behind: $leftover"
done

# Without a window manager SDL takes full screen as granted while the X server keeps the window
# at 960 x 720: after each Alt+Enter the picture fills the window as it is.
CURRENT="Alt+Enter without a window manager"
if fresh_game; then
    wait_exact_menu
    for toggle in 1 2 3; do
        CURRENT="Alt+Enter without a window manager, toggle $toggle"
        xdotool mousemove --window "$WID" 2 2 key alt+Return
        sleep 0.5
        eval "$(xdotool getwindowgeometry --shell "$WID")"
        [ "$WIDTH" -eq 960 ] && [ "$HEIGHT" -eq 720 ] || fail "the window became ${WIDTH}x${HEIGHT}"
        wait_exact_menu
    done
fi

if [ "$FAILURES" -eq 0 ]; then echo "PASS"; else echo "$FAILURES FAILED"; exit 1; fi
