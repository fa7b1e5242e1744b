#!/bin/bash
# The game in its window on a virtual X display: a new game played by keys, a bet placed by a
# click, the race run to its finish, and the quit answered by clicks. At the main menu, the
# betting board and the finished race the window's pixels are read back into cells and compared
# with the rasteriser's picture of those cells, every pixel.
set -uo pipefail
DESKTOP_FILE="$(cd "$(dirname "$0")/../../tools" && pwd)/mudglider.desktop"
# In the checked build: the system libraries' own leaks at exit are not the game's.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../window" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
WORK_NAME=window-e2e source "$(dirname "$0")/../window/xvfb.sh" "$@"
GAME="$BUILD/mudglider-window"
CELLS="$BUILD/screen_cells"
FAILURES=0
fail() { echo "FAIL [$CURRENT]: $*"; FAILURES=$((FAILURES + 1)); }
give_up() { echo "--- last screen ---"; cat "$WORK/screen.txt" 2>/dev/null; exit 1; }

start_xvfb
make_game_folder $'1,50,0\r\n'  # one player, pace 0: a race of a moment
"$GAME" >"$WORK/out.txt" 2>"$WORK/err.txt" &
GAME_PID=$!

CURRENT="the window opens"
WID=$(wait_for_window) || { fail "no window"; cat "$WORK/err.txt"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$WID")"
echo "window $WID: ${WIDTH}x${HEIGHT}"
[ "$WIDTH" -eq 960 ] && [ "$HEIGHT" -eq 720 ] || fail "the window opened at ${WIDTH}x${HEIGHT}, not 960x720"

# A desktop matches the running window to its menu entry and icon by the window's class.
CURRENT="the desktop entry names the window's class"
CLASS=$(sed -n 's/^StartupWMClass=//p' "$DESKTOP_FILE")
if [ -z "$CLASS" ]; then
    fail "$DESKTOP_FILE has no StartupWMClass"
elif ! xdotool search --classname "^$CLASS\$" 2>/dev/null | grep -qx "$WID"; then
    fail "the window's class is not $CLASS"
fi

# Reads the window into $WORK/screen.txt; true when every pixel is the rasteriser's.
shot() {
    import -window "$WID" "$WORK/shot.png" 2>/dev/null && convert "$WORK/shot.png" "$WORK/shot.ppm" &&
        "$CELLS" "$WORK/shot.ppm" "$@" >"$WORK/screen.txt"
}
# Waits until the screen shows TEXT (a fixed string), up to 10 s.
wait_text() {
    for _ in $(seq 50); do
        shot && grep -qF -- "$1" "$WORK/screen.txt" && return 0
        sleep 0.2
    done
    fail "waited for: $1"
    return 1
}
expect_exact() {  # the last shot matched the rasteriser's pixels
    tail -2 "$WORK/screen.txt" | tr '\n' ' ' | grep -q "undecoded cells: 0 pixels off: 0" ||
        fail "the window's pixels differ from the rasteriser's: $(tail -2 "$WORK/screen.txt" | tr '\n' ' ')"
}
cell_x() { echo $(( ((($1 - 1) * 9 + 4) * WIDTH) / 720 )); }
cell_y() { echo $(( ((($1 - 1) * 16 + 8) * HEIGHT) / 400 )); }
click_cell() {  # ROW COLUMN
    xdotool mousemove --window "$WID" "$(cell_x "$2")" "$(cell_y "$1")" click 1
}
# The row and column of the first place TEXT stands on the screen.
find_text() {
    awk -v want="$1" 'NR <= 25 { i = index($0, want); if (i) { print NR, i; exit } }' "$WORK/screen.txt"
}

CURRENT="the main menu"
wait_text "MAIN MENU" || give_up
expect_exact
xdotool mousemove --window "$WID" 2 2  # keys go where the pointer is on a display without a window manager

CURRENT="a new game by keys"
xdotool key n
wait_text "name?" || give_up
xdotool type dusty
xdotool key Return
wait_text "DUSTY" || give_up
xdotool key n
wait_text "DUSTY'S TURN" || give_up
CURRENT="the betting board"
expect_exact
grep -qF "Mud Glider" "$WORK/screen.txt" || fail "horse 1's name on the board"
grep -qF "Marigold Dancer" "$WORK/screen.txt" || fail "horse 9's name on the board"

CURRENT="a bet on horse 7 by a click on its box, then 100 by keys"
click_cell 8 50
wait_text "How much shall you wager?" || give_up
xdotool type 100
xdotool key Return

CURRENT="the race run to its finish"
previous=""
for _ in $(seq 75); do
    sleep 0.2
    shot || continue
    now=$(cat "$WORK/screen.txt")
    [ -n "$previous" ] && [ "$now" = "$previous" ] && grep -qF FINISH "$WORK/screen.txt" && break
    previous=$now
done
expect_exact
grep -qF FINISH "$WORK/screen.txt" || fail "the race's finish post"
xdotool key x
wait_text "Wins!" || give_up

CURRENT="the quit by clicks"
read -r ROW COLUMN <<<"$(find_text Quit)"
[ -n "${ROW:-}" ] || { fail "no Quit on the standings"; give_up; }
click_cell "$ROW" "$COLUMN"
wait_text "QUIT" || give_up
click_cell 9 32
for _ in $(seq 50); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$GAME_PID" 2>/dev/null; then
    fail "the game is still running after the quit"
else
    wait "$GAME_PID"
    STATUS=$?
    GAME_PID=""
    [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
fi
[ "$(cat "$WORK/out.txt")" = "Thank you for playing Mud Glider." ] ||
    fail "the farewell on standard output: '$(cat "$WORK/out.txt")'"
[ ! -s "$WORK/err.txt" ] || fail "standard error: $(cat "$WORK/err.txt")"

if [ "$FAILURES" -eq 0 ]; then echo "PASS"; else echo "$FAILURES FAILED"; exit 1; fi
