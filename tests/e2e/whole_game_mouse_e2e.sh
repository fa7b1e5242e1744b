#!/bin/bash
# A whole two-player game in a real terminal with every choice made by a pointer click (xterm
# SGR mouse reports): the menu lines, the right button on the settings, the horse boxes of the
# board, the quit dialog's answers and the waits for a key or a click. Only the names, the
# wagers and the file names are typed, and the Esc that breaks a race off, since the race reads
# no pointer. The game starts with no settings file, as on a first run.
source "$(dirname "$0")/whole_game_lib.sh" "$1"

START_WITHOUT_CONFIG=1
POINTER_MARKS=1

field_reads() { cells_read "$1" 13 "$2"; }

# Menu lines answer between columns 3 and 22; clicks go to both ends and the middle.
setup_settings() {
    click 4 5
    wait_true "the player count raised to 2" 10 field_reads 4 " 2 " || give_up
    # Ten clicks in a row, each acting once, from 50 to 100.
    local clicks
    for clicks in 1 2 3 4 5 6 7 8 9 10; do click 6 $((2 + 2 * clicks)); done
    wait_true "the odds accuracy raised to 100" 10 field_reads 6 " 100 " || give_up
    right_click 8 3
    wait_true "the pace lowered to 5" 10 field_reads 8 " 5 " || give_up
    right_click 8 22
    wait_true "the pace lowered to 0" 10 field_reads 8 " 0 " || give_up
    click 12 12
    ARROW_ROW=2  # a click does not move the menu arrow
}

choose_new_game() { click 2 22; }

choose_next_race() {
    expect_menu_arrow 4 "$MENU_ROWS_STANDINGS"
    click 4 3
}

# Each pick clicks another part of the horse's box (rows 4n - 1 to 4n + 1 for horse n of the
# left column, columns 18 to 39; the right column's boxes from column 41 to 61), corners
# included; a click leaves the board's cursor where it is.
PICKS=0
pick_horse() {
    local horse=$1 row left right
    if [ "$horse" -le 5 ]; then row=$((4 * horse)) left=18 right=39; else row=$((4 * (horse - 5))) left=41 right=61; fi
    PICKS=$((PICKS + 1))
    case $((PICKS % 4)) in
        1) click $((row - 1)) "$left" ;;   # top left corner
        2) click $((row + 1)) "$right" ;;  # bottom right corner
        3) click "$row" $(((left + right) / 2)) ;;
        0) click $((row - 1)) "$right" ;;  # top right corner
    esac
}

# The click that ends the wait at the finish lands where the standings show their Quit line:
# it must not also reach the menu that follows.
go_on_after_finish() {
    click 16 5
    wait_true "the standings after the finish" 10 arrow_only_on 4 "$MENU_ROWS_STANDINGS" || give_up
    sleep 0.5
    if screen_text | grep -qF "DO YOU REALLY WANT TO QUIT?"; then
        fail "the click that ended the race's wait also chose Quit"
        give_up
    fi
}

quit_and_stay_in_standings() {
    click 16 22
    expect_quit_dialog 9
    expect_pointer shown 9 35 A0
    click 11 9  # the stay field's top left corner
}

choose_save_game() { click 12 3; }

quit_from_standings() {
    click 16 3
    expect_quit_dialog 9
    # The game ends on the press, while the release is still on its way: that report must
    # be dropped, neither echoed onto the normal screen nor left for the shell.
    click 9 33  # the quit field's right end
}

choose_load_game() {
    click 10 5
    ARROW_ROW=2
}

RAISES=0
raise_pace() {
    RAISES=$((RAISES + 1))
    click 8 $((RAISES % 2 ? 5 : 22))
}

# The race reads no pointer: a click on the track changes nothing and the race goes on.
while_the_race_runs() {
    click 12 40
    expect_race_running
}

# As at the finish: the click on the broke message stands where the main menu's Quit line is.
go_on_after_broke() {
    click 14 5
    wait_true "the main menu after the broke message" 10 main_menu_shown || give_up
    sleep 0.5
    if screen_text | grep -qF "DO YOU REALLY WANT TO QUIT?"; then
        fail "the click that ended the broke message's wait also chose Quit"
        give_up
    fi
}

# A click on the stay field, then a quick one on the quit field's left end.
quit_from_main_menu() {
    click 14 5
    expect_quit_dialog 9
    click 16 33  # the stay field's bottom right corner
    expect_main_menu 2 100 15
    click 14 22
    expect_quit_dialog 9
    quick_click 9 31
}

play_whole_game
finish
