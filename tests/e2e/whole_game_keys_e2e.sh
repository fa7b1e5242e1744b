#!/bin/bash
# A whole two-player game by keys alone in a real terminal: the settings changed and saved in
# the main menu, a new game with typed names, bets by arrows, Enter, Space and digits, a race
# run to the finish and its payout, a refused quit, a save, quitting; the game started again in
# the same folder, a failed and a good load, a race, a player who stakes everything and loses
# it to Esc and is put out, and the files left behind.
source "$(dirname "$0")/whole_game_lib.sh" "$1"

START_WITHOUT_CONFIG=0

field_reads() { cells_read "$1" 13 "$2"; }

setup_settings() {
    tm send-keys p
    wait_true "the player count raised to 2" 10 field_reads 4 " 2 " || give_up
    # Ten steps of 5 typed ahead in both cases, from 50 to 100.
    tm send-keys a a a a a A A A A A
    wait_true "the odds accuracy raised to 100" 10 field_reads 6 " 100 " || give_up
    tm send-keys Down
    expect_menu_arrow 4 "$MENU_ROWS_MAIN"
    tm send-keys Down Down
    expect_menu_arrow 8 "$MENU_ROWS_MAIN"
    tm send-keys Left
    wait_true "the pace lowered to 5" 10 field_reads 8 " 5 " || give_up
    tm send-keys Left
    wait_true "the pace lowered to 0" 10 field_reads 8 " 0 " || give_up
    tm send-keys c
    ARROW_ROW=8
}

choose_new_game() { tm send-keys n; }

# The next race by its letter, then by Enter and by Space on the arrow's row.
RACES=0
choose_next_race() {
    RACES=$((RACES + 1))
    expect_menu_arrow 4 "$MENU_ROWS_STANDINGS"
    case $RACES in
        1) tm send-keys n ;;
        2) tm send-keys Enter ;;
        *) tm send-keys Space ;;
    esac
}

# Picks alternate between moving the board's cursor with Up and Down (then Enter or Space)
# and the horse's digit, which leaves the cursor where it is.
PICKS=0
pick_horse() {
    local horse=$1 steps key old
    PICKS=$((PICKS + 1))
    if [ $((PICKS % 2)) -eq 0 ]; then
        tm send-keys "$horse"
        return
    fi
    steps=$(((horse - BOARD_CURSOR + 9) % 9))
    if [ "$steps" -le 4 ]; then key=Down; else key=Up steps=$((9 - steps)); fi
    while [ "$steps" -gt 0 ]; do
        old=$BOARD_CURSOR
        if [ "$key" = Down ]; then BOARD_CURSOR=$((old % 9 + 1)); else BOARD_CURSOR=$(((old + 7) % 9 + 1)); fi
        tm send-keys "$key"
        wait_true "the board's cursor from horse $old to $BOARD_CURSOR" 10 \
            board_cursor_on "$BOARD_CURSOR" "$old" || give_up
        steps=$((steps - 1))
    done
    if [ $((PICKS % 4)) -eq 1 ]; then tm send-keys Enter; else tm send-keys Space; fi
}

go_on_after_finish() { tm send-keys x; }

quit_and_stay_in_standings() {
    tm send-keys q
    expect_quit_dialog 9
    tm send-keys Down
    expect_quit_dialog 11
    tm send-keys Enter
}

choose_save_game() { tm send-keys v; }

quit_from_standings() {
    tm send-keys Q
    expect_quit_dialog 9
    tm send-keys Y
}

# The first load by the arrow and Space on its row, the second by its letter.
choose_load_game() {
    if [ "$1" = 1 ]; then
        tm send-keys Down Down Down Down
        expect_menu_arrow 10 "$MENU_ROWS_MAIN"
        tm send-keys Space
    else
        tm send-keys l
    fi
    ARROW_ROW=10
}

# The letter in either case.
RAISES=0
raise_pace() {
    RAISES=$((RAISES + 1))
    if [ $((RAISES % 2)) -eq 1 ]; then tm send-keys s; else tm send-keys S; fi
}

# A key other than Esc is read and dropped: the race goes on.
while_the_race_runs() {
    tm send-keys x
    expect_race_running
}

go_on_after_broke() { tm send-keys x; }

# Refused from the main menu, the dialog draws the main menu anew; then q and Enter at once quit,
# since the arrow starts on the quit row.
quit_from_main_menu() {
    tm send-keys q
    expect_quit_dialog 9
    tm send-keys Up
    expect_quit_dialog 11
    tm send-keys Enter
    expect_main_menu 2 100 15
    tm send-keys q
    expect_quit_dialog 9
    tm send-keys Enter
}

play_whole_game
finish
