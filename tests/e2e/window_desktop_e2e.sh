#!/bin/bash
# The window on a virtual X display as a desktop sees it: the trophy as the window's icon, the
# size and place remembered from one run to the next, whole-pixel scaling by Ctrl+F6 (the title
# saying so) and remembered (--fill overriding it),
# Ctrl+F5's screenshot (the rasteriser's picture of the cells, every pixel), and a first window
# of the same apparent size on a high-DPI desktop (Xft.dpi, GDK_SCALE).
set -uo pipefail
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../window" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for tool in Xvfb xdotool import convert xprop xrdb; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
WORK_NAME=window-desktop source "$(dirname "$0")/../window/xvfb.sh" "$@"
GAME="$BUILD/mudglider-window"
CELLS="$BUILD/screen_cells"
FAILURES=0
fail() { echo "FAIL [$CURRENT]: $*"; FAILURES=$((FAILURES + 1)); }
export HOME="$WORK/home"  # the pictures folder is ~/Pictures
mkdir -p "$HOME"

# A fresh display (XVFB_SCREEN) and the game started in a fresh game folder; the remembered
# settings in $XDG_CONFIG_HOME stay from one game to the next.
fresh_game() {
    stop_all
    cd "$WORK" && rm -rf "$WORK/run" "$WORK/display"
    start_xvfb
    make_game_folder
    "$GAME" "$@" >"$WORK/out.txt" 2>"$WORK/err.txt" &
    GAME_PID=$!
    WID=$(wait_for_window) || { fail "no window"; cat "$WORK/err.txt"; return 1; }
    xdotool mousemove --window "$WID" 2 2  # keys go where the pointer is without a window manager
}
stop_all() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null && wait "$GAME_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    GAME_PID=""
    XVFB_PID=""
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
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
}
# Waits until the window shows the main menu exactly as the rasteriser draws it in the scaling
# given, up to 10 s.
wait_exact_menu() {
    for _ in $(seq 50); do
        import -window "$WID" "$WORK/shot.png" 2>/dev/null && convert "$WORK/shot.png" "$WORK/shot.ppm" &&
            "$CELLS" "$WORK/shot.ppm" --scaling "$1" >"$WORK/screen.txt" && grep -qF "MAIN MENU" "$WORK/screen.txt" && return 0
        sleep 0.2
    done
    fail "the window's pixels differ from the rasteriser's ($1): $(tail -2 "$WORK/screen.txt" | tr '\n' ' ')"
    return 1
}

CURRENT="the trophy is the window's icon"
fresh_game
icon=$(xprop -id "$WID" -notype 32c _NET_WM_ICON 2>/dev/null | sed 's/^_NET_WM_ICON = //')
IFS=', ' read -r -a words <<<"$icon"
if [ "${#words[@]}" -lt 2 ]; then
    fail "the window has no icon: $icon"
else
    [ "${words[0]}" = 81 ] && [ "${words[1]}" = 81 ] || fail "the icon is ${words[0]}x${words[1]}, not 81x81"
    [ "${#words[@]}" -eq $((2 + 81 * 81)) ] || fail "the icon has $(( ${#words[@]} - 2 )) pixels"
    # The trophy's yellow (FFFF55) and brown (AA5500), opaque, on clear: no other colour.
    colours=$(printf '%s\n' "${words[@]:2}" | sort -u | tr '\n' ' ')
    [ "$colours" = "0 4289352960 4294967125 " ] || fail "the icon's colours: $colours"
    [ "${words[2]}" = 4294967125 ] || fail "the cup's top left is not yellow: ${words[2]}"
fi

CURRENT="the window opens at 960 x 720, filled, and goes to whole pixels by Ctrl+F6"
eval "$(xdotool getwindowgeometry --shell "$WID")"
[ "$WIDTH" -eq 960 ] && [ "$HEIGHT" -eq 720 ] || fail "opened at ${WIDTH}x${HEIGHT}"
wait_exact_menu fill
xdotool key ctrl+F6
wait_exact_menu whole
title=$(xprop -id "$WID" -notype _NET_WM_NAME | sed 's/^_NET_WM_NAME = //')
[ "$title" = '"Mud Glider - scaling: whole pixels"' ] || fail "after Ctrl+F6 the title is $title"

CURRENT="Ctrl+F5 writes the picture into ~/Pictures"
xdotool key ctrl+F5
shot=""
for _ in $(seq 50); do
    shot=$(ls "$HOME"/Pictures/mudglider-*.png 2>/dev/null | head -1)
    [ -n "$shot" ] && break
    sleep 0.1
done
if [ -z "$shot" ]; then
    fail "no screenshot in $HOME/Pictures: $(ls -la "$HOME" "$HOME/Pictures" 2>&1 | tr '\n' '|')"
else
    [ "$(identify -format '%wx%h' "$shot")" = 720x400 ] || fail "the screenshot is $(identify -format '%wx%h' "$shot")"
    convert "$shot" "$WORK/picture.ppm"
    "$CELLS" "$WORK/picture.ppm" --scaling whole >"$WORK/picture.txt" ||
        fail "the screenshot differs from the rasteriser's picture: $(tail -2 "$WORK/picture.txt" | tr '\n' ' ')"
    grep -qF "MAIN MENU" "$WORK/picture.txt" || fail "the screenshot is not of the main menu"
    title=$(xdotool getwindowname "$WID")
    [ "$title" = "Mud Glider - screenshot saved as $shot" ] || fail "the title says: $title"
fi

CURRENT="the size, place and scaling are there at the next start"
xdotool windowsize "$WID" 1000 600 windowmove "$WID" 100 80
sleep 0.5
quit_game
fresh_game
eval "$(xdotool getwindowgeometry --shell "$WID")"
[ "$WIDTH" -eq 1000 ] && [ "$HEIGHT" -eq 600 ] || fail "opened at ${WIDTH}x${HEIGHT}, not 1000x600"
[ "$X" -eq 100 ] && [ "$Y" -eq 80 ] || fail "opened at $X,$Y, not 100,80"
wait_exact_menu whole
grep -q '^scaling=whole$' "$XDG_CONFIG_HOME/mudglider/window.conf" || fail "window.conf: $(cat "$XDG_CONFIG_HOME/mudglider/window.conf")"
[ ! -e "$WORK/run/GLID.CFG.new" ] && cmp -s "$WORK/run/GLID.CFG" "$BUILD/run/GLID.CFG" || fail "GLID.CFG was touched"
CURRENT="--fill wins over the remembered whole pixels"
quit_game
fresh_game --fill
wait_exact_menu fill
stop_all
rm -rf "$XDG_CONFIG_HOME"

# A desktop of double-size pixels: a first window of twice the pixels, the same apparent size.
for desktop in "Xft.dpi: 192" "GDK_SCALE=2"; do
    CURRENT="a first window on a high-DPI desktop ($desktop)"
    export XVFB_SCREEN=2560x1600x24
    case "$desktop" in
        GDK*) GDK_SCALE=2 fresh_game ;;
        *) stop_all; cd "$WORK" && rm -rf "$WORK/run" "$WORK/display"; start_xvfb
           echo "$desktop" | xrdb -nocpp -merge
           make_game_folder
           "$GAME" >"$WORK/out.txt" 2>"$WORK/err.txt" &
           GAME_PID=$!
           WID=$(wait_for_window) || fail "no window" ;;
    esac
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    [ "$WIDTH" -eq 1920 ] && [ "$HEIGHT" -eq 1440 ] || fail "opened at ${WIDTH}x${HEIGHT}, not 1920x1440"
    stop_all
    rm -rf "$XDG_CONFIG_HOME"
done

if [ "$FAILURES" -eq 0 ]; then echo "PASS"; else echo "$FAILURES FAILED"; exit 1; fi
