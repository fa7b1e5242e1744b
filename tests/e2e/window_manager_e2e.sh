#!/bin/bash
# The window under a real window manager on a virtual X display (openbox, or the one
# WINDOW_MANAGER names: xfwm4, say), which puts a frame around it: started again, it opens
# where it was left, inside corner on inside corner, as it was first placed, after the player
# moved it and after it was left in full screen.
set -uo pipefail
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../window" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for tool in Xvfb xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
MANAGER=${WINDOW_MANAGER:-openbox}
command -v "$MANAGER" >/dev/null ||
    { echo "SKIP: no window manager to test under ($MANAGER is not installed: tools/install-deps.sh --test installs openbox)"; exit 0; }
WORK_NAME=window-manager source "$(dirname "$0")/../window/xvfb.sh" "$@"
GAME="$BUILD/mudglider-window"
FAILURES=0
fail() { echo "FAIL [$CURRENT]: $*"; FAILURES=$((FAILURES + 1)); }
export HOME="$WORK/home" XDG_CACHE_HOME="$WORK/cache"
mkdir -p "$HOME"

start_xvfb
case "$MANAGER" in
    openbox) openbox --sm-disable >"$WORK/manager.log" 2>&1 & ;;
    xfwm4) NO_AT_BRIDGE=1 dbus-run-session -- xfwm4 --compositor=off --sm-client-disable >"$WORK/manager.log" 2>&1 & ;;
    *) "$MANAGER" >"$WORK/manager.log" 2>&1 & ;;
esac
# The manager is up once it has said so on the root window; it ends with the display, at the
# clean-up (xfwm4's session bus with it).
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "FAIL: $MANAGER did not start"; cat "$WORK/manager.log"; exit 1; }
make_game_folder

# Starts the game and waits until the manager has framed its window and given it the focus.
start_game() {
    "$GAME" >"$WORK/out.txt" 2>"$WORK/err.txt" &
    GAME_PID=$!
    WID=$(wait_for_window) || { fail "no window"; cat "$WORK/err.txt"; return 1; }
    for _ in $(seq 50); do
        xprop -id "$WID" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
        sleep 0.1
    done
    xdotool windowactivate --sync "$WID" 2>/dev/null
    for _ in $(seq 50); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WID" ] && break
        sleep 0.1
    done
}
# Quits by the main menu's Q and the dialog's Y, as a player does, and waits for the end.
quit_game() {
    xdotool key q
    sleep 0.3
    xdotool key y
    for _ in $(seq 50); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end"
    kill "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
}
# The window's inside (the game's pixels) on the screen: "x,y widthxheight".
place() {
    xwininfo -id "$WID" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                               /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x "," y " " w "x" h }'
}
# The place once it is WANT, or once it has stopped changing when WANT is not it (waiting up to
# 5 s for the manager to have done what it was asked).
settled_place() {  # [WANT]
    local now last=""
    for _ in $(seq 25); do
        now=$(place)
        if [ $# -gt 0 ]; then [ "$now" = "$1" ] && break; else [ "$now" = "$last" ] && break; fi
        last=$now
        sleep 0.2
    done
    echo "$now"
}

CURRENT="the first window opens again where it opened"
start_game
first=$(settled_place)
quit_game
start_game
again=$(settled_place "$first")
[ "$again" = "$first" ] || fail "opened at $first, then at $again"
quit_game
start_game
again=$(settled_place "$first")
[ "$again" = "$first" ] || fail "opened at $first, the third time at $again"

CURRENT="a window moved and resized opens where it was left"
xdotool windowsize "$WID" 800 600 windowmove "$WID" 300 200
moved=$(settled_place)
for _ in $(seq 25); do
    [ "$moved" != "$first" ] && break
    sleep 0.2
    moved=$(settled_place)
done
[ "$moved" != "$first" ] || fail "the window did not move from $first"
quit_game
start_game
again=$(settled_place "$moved")
[ "$again" = "$moved" ] || fail "left at $moved, opened at $again"

CURRENT="a window left in full screen comes back from it where it was"
full="0,0 1280x1024"
xdotool key F11
[ "$(settled_place "$full")" = "$full" ] || fail "F11 did not go to full screen"
quit_game
start_game
[ "$(settled_place "$full")" = "$full" ] || fail "opened at $(place), not in full screen"
xdotool key F11
again=$(settled_place "$moved")
[ "$again" = "$moved" ] || fail "left at $moved, back from full screen at $again"
quit_game

if [ "$FAILURES" -eq 0 ]; then echo "PASS"; else echo "$FAILURES FAILED"; exit 1; fi
