#!/bin/bash
# The game inside GNU screen, itself in a tmux pane: Esc calls a race off without another key
# after it (screen holds a lone Esc for as long as the window asks for mouse reports, and lets
# it go only with the next key), and the pointer still works in the menus.
source "$(dirname "$0")/lib.sh" "$1"

GAME="$BUILD/mudglider"
need "$GAME" screen

# screen's sockets in a folder of this run's own (screen wants it private).
mkdir -m 700 "$WORK/screens"

# screen as it comes, and told to name its windows' terminal xterm-256color (its windows
# still have STY set).
printf 'term xterm-256color\n' >"$WORK/xterm.screenrc"

play_in_screen() {
    local label=$1 rc=$2
    rm -rf "$WORK/run"
    cp -r "$BUILD/run" "$WORK/run"
    printf '1,50,100\r\n' >"$WORK/run/GLID.CFG"  # one player, pace 100: a long race
    start_pane 80 25 xterm-256color \
        "cd run && SCREENDIR=$WORK/screens screen -c $rc $GAME; sleep 1"

    CURRENT="$label: the main menu in screen"
    wait_for "New game" 10 || return 1

    CURRENT="$label: a click in screen: the Quit item, then N"
    mouse 0 4 14 M
    mouse 0 4 14 m
    wait_for "DO YOU REALLY WANT TO QUIT?" || return 1
    tm send-keys n
    wait_for "New game" || return 1

    CURRENT="$label: a race in screen"
    tm send-keys n
    wait_until 'cells_read 11 17 "Player one'"'"'s name?"' "the name prompt" || return 1
    tm send-keys -l 'ann'
    tm send-keys Enter
    wait_until 'cells_read 4 24 "«--"' "the standings after the name" || return 1
    tm send-keys n
    wait_until 'cells_read 24 35 "ANN'"'"'S TURN"' "the player's turn" || return 1
    tm send-keys 4
    wait_until 'cells_read 24 15 "You have \$1000."' "the wager question" || return 1
    tm send-keys -l '50'
    tm send-keys Enter
    wait_for "AND THEY'RE OFF!" || return 1
    sleep 0.5
    if screen_text | grep -qF "Wins!"; then fail "the race was over before Esc: it is too short"; return 1; fi

    CURRENT="$label: Esc in screen calls the race off, with no key after it"
    sent=$(date +%s%N)
    tm send-keys Escape
    # screen's own wait for a key sequence (maptimeout, 300 ms) and the game's: well under 2 s.
    if wait_for "Mud Glider Wins!" 2; then
        echo "$label: Esc to the standings: $((($(date +%s%N) - sent) / 1000000)) ms"
    fi
    expect_eq "$(cells_text 3 59 7)" '-  $ 0 ' "the broken-off race's result: every stake lost"

    CURRENT="$label: the quit in screen"
    tm send-keys q
    wait_for "DO YOU REALLY WANT TO QUIT?" || return 1
    tm send-keys y
    wait_for "EXIT=0" 10
}

play_in_screen "screen" /dev/null || give_up
play_in_screen "screen naming its terminal xterm-256color" "$WORK/xterm.screenrc" || give_up

finish
