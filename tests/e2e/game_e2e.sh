#!/bin/bash
# The game itself in a real terminal: the main menu comes up, Q then Y leaves the farewell line
# on the normal screen, a click reaches the menu, and a termination signal gives the terminal
# back too; on a terminal too small for it, the keys that quit end it.
source "$(dirname "$0")/lib.sh" "$1"

GAME="$BUILD/mudglider"
need "$GAME"

# The game reads and writes its files in the current folder: give each run a fresh copy.
fresh_run_folder() {
    rm -rf "$WORK/run"
    cp -r "$BUILD/run" "$WORK/run"
}

for term in tmux-256color screen; do
    CURRENT="quit from the main menu, $term"
    fresh_run_folder
    start_pane 80 25 "$term" "cd run && $GAME"
    wait_for "New game" 10 || continue
    expect_eq "$(pane_format '#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}')" 111 \
        "the game holds the terminal"
    tm send-keys q
    wait_for "QUIT" || continue
    tm send-keys y
    wait_for "EXIT=0"
    expect_eq "$(row_text 2 | sed 's/ *$//')" "Thank you for playing Mud Glider." \
        "the farewell line on the normal screen"
    expect_terminal_restored
done

# 80 x 24, the size many terminal windows open at, is too small for the game: the message says
# how to leave without enlarging it, and each of the keys that quit ends the game with the
# farewell. Other keys stay dropped.
for key in q Q Escape C-c; do
    CURRENT="quit on a terminal of 80 x 24 with $key"
    fresh_run_folder
    start_pane 80 24 tmux-256color "cd run && $GAME"
    wait_for "this one is 80 x 24" 10 || continue
    wait_for "or press Q or Esc to quit." || continue
    tm send-keys x
    tm send-keys "$key"
    wait_for "EXIT=0" || continue
    expect_eq "$(row_text 2 | sed 's/ *$//')" "Thank you for playing Mud Glider." \
        "the farewell line on the normal screen"
    expect_terminal_restored
done

# On a light terminal (black on white, the stock xterm; here tmux's own window style), the
# message must be readable: each of its letters is drawn in the terminal's own colours or in
# a foreground and a background both given, never the terminal's own text colour on a
# background of the game's (black text on black).
CURRENT="the too-small message on a light terminal"
fresh_run_folder
start_pane 60 20 xterm "cd run && $GAME"
tm set -g window-style 'fg=black,bg=white'
wait_for "or press Q or Esc to quit." 10
capture
"$PANECELLS" text "$PANE_WIDTH" <"$WORK/capture" >"$WORK/message.text"
"$PANECELLS" attrs "$PANE_WIDTH" <"$WORK/capture" >"$WORK/message.attrs"
mixed=$(paste -d '\n' "$WORK/message.text" "$WORK/message.attrs" | awk '
    NR % 2 == 1 { text = $0; next }
    {
        for (i = 1; i <= length(text); i++) {
            if (substr(text, i, 1) == " ") continue
            pen = substr($0, 2 * i - 1, 2)
            if ((substr(pen, 1, 1) == "-") != (substr(pen, 2, 1) == "-")) { print NR / 2 ":" i " " pen; exit }
        }
    }')
expect_eq "$mixed" "" "a letter of the message in one colour of the game's and one of the terminal's"
tm send-keys q
wait_for "EXIT=0"

# The shell may leave its cursor after text on its line: what the game prints once the
# terminal is given back starts a line of its own all the same (and, from column 1, with no
# blank line before it, as in the cases above).
CURRENT="the farewell after text the shell left on its line"
fresh_run_folder
start_pane 100 30 tmux-256color "printf RED; cd run && $GAME"
wait_for "New game" 10
tm send-keys q
wait_for "QUIT"
tm send-keys y
wait_for "EXIT=0"
expect_eq "$(row_text 2 | sed 's/ *$//')" "RED" "the shell's text on its line"
expect_eq "$(row_text 3 | sed 's/ *$//')" "Thank you for playing Mud Glider." "the farewell on the next line"
expect_terminal_restored

CURRENT="the missing-file message after text the shell left on its line"
fresh_run_folder
: >"$WORK"/run/GLID3.SCN  # empty, so it cannot be loaded; GLID1.SCN stays, so the game plays here
start_pane 80 25 tmux-256color "printf RED; cd run && $GAME"
wait_for "EXIT=1" 10
expect_eq "$(row_text 2 | sed 's/ *$//')" "RED" "the shell's text on its line"
expect_eq "$(row_text 3 | sed 's/ *$//')" "It seems you are missing a vital file (GLID?.SCN)." \
    "the message on the next line"
expect_terminal_restored

CURRENT="a click on Quit, then N"
fresh_run_folder
start_pane 80 25 tmux-256color "cd run && $GAME"
wait_for "New game" 10
mouse 0 4 14 M  # the Quit item, row 14
mouse 0 4 14 m
wait_for "DO YOU REALLY WANT TO QUIT?"
tm send-keys n
wait_for "New game"
tm send-keys q
wait_for "DO YOU REALLY WANT TO QUIT?"
tm send-keys y
wait_for "EXIT=0"
expect_terminal_restored

CURRENT="terminated in the main menu"
fresh_run_folder
start_pane 100 30 tmux-256color "cd run && $GAME"
wait_for "New game" 10
kill -TERM "$(pane_program_pid -x mudglider)"
wait_for "EXIT=143"
expect_terminal_restored

# Started with hang-ups ignored (nohup), the game still ends when its terminal goes away,
# instead of spinning on a terminal that reads nothing.
CURRENT="the terminal goes away with hang-ups ignored"
fresh_run_folder
start_pane 80 25 tmux-256color "trap '' HUP; cd run && $GAME"
wait_for "New game" 10
game_pid=$(pane_program_pid -x mudglider)
tm kill-server
wait_until '! kill -0 "$game_pid" 2>/dev/null' "the game ended after the hang-up" 5
kill -KILL "$game_pid" 2>/dev/null

# A UTF-8 locale that is not installed here still draws the artwork's glyphs, not the ASCII
# stand-ins of a plain C locale.
CURRENT="a UTF-8 locale that is not installed"
fresh_run_folder
start_pane 80 25 tmux-256color "cd run && $GAME" xx_XX.UTF-8
wait_for "New game" 10
expect_eq "$(cells_text 1 1 1)" "╔" "the frame's corner"
tm send-keys q
wait_for "DO YOU REALLY WANT TO QUIT?"
tm send-keys y
wait_for "EXIT=0"
expect_terminal_restored

finish
