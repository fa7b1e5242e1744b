#!/bin/bash
# The game's files gone wrong, in a real terminal: configuration files of every bad kind at
# start-up, a folder the game may not write, a full disk while saving, and saved games that
# cannot be loaded. Each case checks the screen, the files left behind and the terminal given
# back.
source "$(dirname "$0")/lib.sh" "$1"

GAME="$BUILD/mudglider"
need "$GAME"

RUN="$WORK/run"
FAREWELL="Thank you for playing Mud Glider."
DEFAULTS=$'1,50,10\r\n'

fresh_run_folder() {
    rm -rf "$RUN"
    cp -r "$BUILD/run" "$RUN"
}

# The bytes of a file as one line of escapes, so that CR, LF and binary bytes compare plainly.
bytes_of() { od -An -c "$1" | tr -s ' \n' ' '; }
bytes_are() {  # FILE EXPECTED_BYTES WHAT
    expect_eq "$(bytes_of "$1")" "$(printf '%s' "$2" | od -An -c | tr -s ' \n' ' ')" "$3"
}

# Files of the game's own writing that a finished save or configuration write never leaves.
expect_no_temporary_files() {
    local left
    left=$(cd "$RUN" && find . -maxdepth 1 -name '.mudglider-*' | tr '\n' ' ')
    expect_eq "$left" "" "temporary files left in the folder"
}

# The status the pane printed once the program has ended.
exit_status() {
    wait_until 'screen_text | grep -q "^EXIT="' "the program to end" "${1:-5}" || return 1
    screen_text | sed -n 's/^EXIT=\([0-9]*\).*/\1/p' | head -n 1
}

quit_game() {
    tm send-keys q
    wait_for "DO YOU REALLY WANT TO QUIT?" || return 1
    tm send-keys y
    local status
    status=$(exit_status) || { fail "the game did not end"; return 1; }
    expect_eq "$status" 0 "exit status of the quit"
    expect_eq "$(row_text 2 | sed 's/ *$//')" "$FAREWELL" "the farewell line"
    expect_terminal_restored
}

# The three settings the main menu shows: player count, odds accuracy, pace exponent.
menu_settings() {
    local row values=""
    for row in 4 6 8; do values="$values $(cells_text "$row" 13 6 | tr -d ' ')"; done
    echo "${values# }"
}

# The start-up error report: on the normal screen once the terminal is back, exit status 1.
expect_error_report() {  # PATTERN
    local status
    status=$(exit_status 10) || return 1
    expect_eq "$status" 1 "exit status of the error report"
    expect_eq "$(row_text 1 | sed 's/ *$//')" BEFORE-THE-PROGRAM "the pane's first line"
    if ! row_text 2 | grep -qE "$1"; then fail "the error report on row 2 does not match: $1"; fi
    expect_terminal_restored
}

# A command prefix that runs the game as an ordinary user, so that file permissions hold;
# empty when the test already runs as one.
AS_PLAYER=""
CAN_DROP=1
if [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv >/dev/null && setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
        AS_PLAYER="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    elif command -v runuser >/dev/null && runuser -u nobody -- true 2>/dev/null; then
        AS_PLAYER="runuser -u nobody --"
    else
        CAN_DROP=0
        echo "SKIP: no way to run as an ordinary user here; permission cases not run"
    fi
fi
# The game the ordinary user runs: a copy in the work folder, since the build tree may lie
# where only root can go (a checkout under /root).
PLAYER_GAME=$GAME
if [ -n "$AS_PLAYER" ]; then
    PLAYER_GAME="$WORK/mudglider"
    cp "$GAME" "$PLAYER_GAME"
    chmod 755 "$PLAYER_GAME"
fi
# The ordinary user must reach the work folder and own the run folder.
player_owns_run_folder() {
    chmod 755 "$WORK"
    if [ "$(id -u)" -eq 0 ] && [ "$CAN_DROP" -eq 1 ]; then chown -R nobody:nogroup "$RUN"; fi
}

# ---- configuration files at start-up -------------------------------------------------------
# name | file contents (printf form; "-" for no file) | what the game does: "defaults", or
# "kept A B C" (the file left as it was and the settings A B C on the menu)
CONFIG_CASES=(
    "no file|-|defaults"
    "empty|''|defaults"
    "garbage bytes|'\\001\\377\\033[2J\\000 mud'|defaults"
    "player count 6|'6,50,10\\r\\n'|defaults"
    "player count 0|'0,50,10\\r\\n'|defaults"
    "odds accuracy 101|'3,101,10\\r\\n'|defaults"
    "pace -5|'3,50,-5\\r\\n'|defaults"
    "two items|'3,50\\r\\n'|defaults"
    "one item|'3'|defaults"
    "third item past 16 bits|'3,50,32768\\r\\n'|defaults"
    "a carriage return alone|'\\r'|defaults"
    "line feeds alone|'\\n\\n\\n'|defaults"
    "a text player count|'x,50,10\\r\\n'|defaults"
    "highest values|'5,100,0\\r\\n'|kept 5 100 0"
    "odd values|'3,47,13\\r\\n'|kept 3 47 13"
    "a text odds accuracy|'3,x,10\\r\\n'|kept 3 0 10"
    "carriage returns between the items|'2\\r47\\r13\\r'|kept 2 47 13"
    "no line end|'4,20,30'|kept 4 20 30"
    "blanks and items after the third|'  2, 30 ,40,99,\"more\"\\r\\n'|kept 2 30 40"
    "ended by Ctrl+Z|'2,60,70\\032\\r\\n'|kept 2 60 70"
)

for entry in "${CONFIG_CASES[@]}"; do
    IFS='|' read -r name contents outcome <<<"$entry"
    CURRENT="configuration: $name"
    fresh_run_folder
    rm -f "$RUN/GLID.CFG"
    if [ "$contents" != "-" ]; then eval "printf $contents" >"$RUN/GLID.CFG"; fi
    before=$( [ -e "$RUN/GLID.CFG" ] && bytes_of "$RUN/GLID.CFG")
    start_pane 80 25 tmux-256color "cd run && $GAME"
    wait_for "Welcome to the track!" 10 || continue
    if [ "$outcome" = defaults ]; then
        expect_eq "$(menu_settings)" "1 50 10" "the settings on the menu"
        bytes_are "$RUN/GLID.CFG" "$DEFAULTS" "the file written back"
    else
        expect_eq "$(menu_settings)" "${outcome#kept }" "the settings on the menu"
        expect_eq "$(bytes_of "$RUN/GLID.CFG")" "$before" "the file left as it was"
    fi
    expect_no_temporary_files
    quit_game
done

# A configuration the game can neither read nor replace: the start-up error report, and what
# stood there left as it was.
# name | how the game runs (player: as an ordinary user; full: on a full disk) | commands run
# in the folder beforehand
SPECIAL_CONFIG_CASES=(
    "no configuration file on a full disk|full|:"
    "a folder named GLID.CFG||mkdir GLID.CFG"
    "a named pipe named GLID.CFG||mkfifo GLID.CFG"
    "a file the player may not read|player|printf '3,47,13\\r\\n' >GLID.CFG; chmod 000 GLID.CFG"
    "a read-only file holding bad values|player|printf '9,47,13\\r\\n' >GLID.CFG; chmod 444 GLID.CFG"
    "a read-only folder without a configuration file|player|chmod 555 ."
)
config_state() {
    (cd "$RUN" && ls -A | sort && stat -c '%F %a' GLID.CFG 2>/dev/null &&
        { [ ! -f GLID.CFG ] || cksum <GLID.CFG; })
}
for entry in "${SPECIAL_CONFIG_CASES[@]}"; do
    IFS='|' read -r name who setup <<<"$entry"
    CURRENT="configuration: $name"
    if [ "$who" = player ] && [ "$CAN_DROP" -eq 0 ]; then continue; fi
    fresh_run_folder
    rm -f "$RUN/GLID.CFG"
    prefix=""
    if [ "$who" = full ]; then prefix="ulimit -f 0 &&"; fi
    if [ "$who" = player ]; then
        player_owns_run_folder
        prefix=$AS_PLAYER
    fi
    (cd "$RUN" && eval "$setup")
    config_state >"$WORK/config.before"
    game=$GAME
    if [ "$who" = player ]; then game=$PLAYER_GAME; fi
    start_pane 80 25 tmux-256color "cd run && $prefix $game"
    expect_error_report '^mudglider: Cannot (read|write) GLID\.CFG: .+'
    config_state >"$WORK/config.after"
    if ! cmp -s "$WORK/config.before" "$WORK/config.after"; then
        fail "the folder changed: $(diff "$WORK/config.before" "$WORK/config.after" | tr '\n' ' ')"
    fi
    chmod 755 "$RUN"
    expect_no_temporary_files
done

if [ "$CAN_DROP" -eq 1 ]; then
    # With a good configuration the game plays in a read-only folder: the settings file the
    # player may write is written in place, since the folder takes no temporary file.
    CURRENT="a read-only folder, the settings saved"
    fresh_run_folder
    printf '3,47,13\r\n' >"$RUN/GLID.CFG"
    player_owns_run_folder
    chmod 555 "$RUN"
    start_pane 80 25 tmux-256color "cd run && $AS_PLAYER $PLAYER_GAME"
    if wait_for "Welcome to the track!" 10; then
        expect_eq "$(menu_settings)" "3 47 13" "the settings read from the read-only folder"
        tm send-keys p c
        wait_until 'grep -q "^4,47,13" "$RUN/GLID.CFG"' "the settings saved in place"
        tm send-keys q
        wait_for "DO YOU REALLY WANT TO QUIT?"
        tm send-keys y
        wait_for "EXIT=0"
        expect_terminal_restored
    fi
    chmod 755 "$RUN"
    bytes_are "$RUN/GLID.CFG" $'4,47,13\r\n' "the configuration written in place"
    expect_no_temporary_files

    # The same folder with a GLID.CFG the player may not write: saving the settings says so on
    # the main menu, and the game goes on to a normal quit.
    CURRENT="a read-only folder and file, the settings saved"
    fresh_run_folder
    printf '3,47,13\r\n' >"$RUN/GLID.CFG"
    player_owns_run_folder
    chmod 444 "$RUN/GLID.CFG"
    chmod 555 "$RUN"
    start_pane 80 25 tmux-256color "cd run && $AS_PLAYER $PLAYER_GAME"
    if wait_for "Welcome to the track!" 10; then
        tm send-keys p c
        wait_until '[ "$(cells_text 5 25 48)" = "$(printf "%-48s" "CANNOT SAVE SETTINGS: ACCESS DENIED")" ]' \
            "the settings' failure on the main menu"
        expect_eq "$(menu_settings)" "4 47 13" "the settings on the menu"
        tm send-keys q
        wait_for "DO YOU REALLY WANT TO QUIT?"
        tm send-keys y
        wait_for "EXIT=0"
        expect_terminal_restored
    fi
    chmod 755 "$RUN"
    bytes_are "$RUN/GLID.CFG" $'3,47,13\r\n' "the configuration left as it was"
    expect_no_temporary_files
fi

# ---- a full disk while saving --------------------------------------------------------------
# The shell's file size limit of 0 makes every write of a byte fail, as a full disk does: the
# saves and the settings' save fail, each saying so, and the game goes on.
CURRENT="a full disk while saving"
fresh_run_folder
printf '1,50,0\r\n' >"$RUN/GLID.CFG"
OLD_SAVE=$'1\r\n"OLDER GAME",1234.5\r\n'
printf '%s' "$OLD_SAVE" >"$RUN/KEEP.GL!"
start_pane 80 25 tmux-256color "cd run && ulimit -f 0 && $GAME"
full_disk_session() {
    wait_for "Welcome to the track!" 10 || return
    tm send-keys n
    wait_for "Player one's name?" || return
    tm send-keys -l ann
    tm send-keys Enter
    wait_for "BETWEEN RACES" || return
    local name
    for name in keep fresh; do  # over an older save, and under a new name
        tm send-keys v
        wait_until '[ "$(cells_text 11 30 26)" = "FILE NAME (NO EXTENSION): " ]' "the save prompt" || return
        tm send-keys -l "$name"
        tm send-keys Enter
        wait_until '[ "$(cells_text 11 30 48)" = "$(printf "%-48s" "DISK FULL")" ]' \
            "DISK FULL after saving as $name" || return
        expect_eq "$(cell_colours 11 30)" F0 "the message's colours"
        bytes_are "$RUN/KEEP.GL!" "$OLD_SAVE" "the older save after saving as $name"
        [ -e "$RUN/FRESH.GL!" ] && fail "a save file appeared on the full disk"
        expect_no_temporary_files
    done
    # The settings cannot be saved either: said in the same place, the old file kept.
    tm send-keys c
    wait_until '[ "$(cells_text 11 30 48)" = "$(printf "%-48s" "CANNOT SAVE SETTINGS: DISK FULL")" ]' \
        "the settings' failure on the standings" || return
    bytes_are "$RUN/GLID.CFG" $'1,50,0\r\n' "the configuration after C on the full disk"
    expect_no_temporary_files
    # The game goes on: a race, the stake gone, a normal quit.
    tm send-keys n
    wait_for "ANN'S TURN" || return
    tm send-keys 1
    wait_for "How much shall you wager?" || return
    tm send-keys -l 50
    tm send-keys Enter
    wait_for "AND THEY'RE OFF!" || return
    tm send-keys Escape  # the race called off: every bet lost
    wait_for "Wins!" || return
    wait_until '[ "$(cells_text 13 58 6)" = "\$ 950 " ]' "the money after the race" || return
    quit_game
}
full_disk_session
bytes_are "$RUN/KEEP.GL!" "$OLD_SAVE" "the older save at the end"
expect_no_temporary_files

# ---- saved games that cannot be loaded -----------------------------------------------------
# A three-player save cut short at byte offsets that each leave it unreadable: nothing, the count
# alone, inside the first name, after one and after two of the three players, after the third
# name.
THREE=$'3\r\n"CAT",500\r\n"DAN",600\r\n"EVE",700\r\n'
CUTS="0 1 3 5 14 25 30"
# The main menu but the load's row, with the blinking arrow's cells blank in either phase.
menu_without_row5() { screen_text | sed '5d; s/«--/   /'; }
good_game_session() {
    local cut menu_before menu_after
    wait_for "Welcome to the track!" 10 || return
    LOADS=()
    for cut in $CUTS; do
        printf '%s' "${THREE:0:cut}" >"$RUN/cut$cut.GL!"
        LOADS+=("cut$cut")
    done
    mkdir "$RUN/folder.GL!"
    LOADS+=(folder missing)
    if [ "$CAN_DROP" -eq 1 ]; then
        printf '%s' "$THREE" >"$RUN/locked.GL!"
        chmod 000 "$RUN/locked.GL!"
        LOADS+=(locked)
    fi
    player_owns_run_folder
    tm send-keys Down  # the arrow off its first row, so it can be seen staying where it is
    wait_until '[ "$(cells_text 4 24 3)" = "«--" ]' "the arrow on row 4" || return
    for name in "${LOADS[@]}"; do
        CURRENT="loading a saved game: $name"
        menu_without_row5 >"$WORK/menu.before"
        tm send-keys l
        wait_until '[ "$(cells_text 5 25 26)" = "FILE NAME (NO EXTENSION): " ]' "the load prompt" || return
        tm send-keys -l "$name"
        tm send-keys Enter
        wait_until '[ "$(cells_text 5 25 48)" = "$(printf "%-48s" "FILE NON-EXISTENT OR CORRUPT")" ]' \
            "the load's message" || return
        expect_eq "$(cell_colours 5 25)" F0 "the message's colours"
        menu_without_row5 >"$WORK/menu.after"
        if ! cmp -s "$WORK/menu.before" "$WORK/menu.after"; then
            fail "the main menu changed: $(diff "$WORK/menu.before" "$WORK/menu.after" | tr '\n' ' ')"
        fi
        expect_eq "$(menu_settings)" "2 50 0" "the settings after the failed load"
        wait_until '[ "$(cells_text 4 24 3)" = "«--" ]' "the arrow still on row 4"
    done
    CURRENT="loading a good game after the failed loads"
    tm send-keys l
    wait_until '[ "$(cells_text 5 25 26)" = "FILE NAME (NO EXTENSION): " ]' "the load prompt" || return
    tm send-keys -l good
    tm send-keys Enter
    wait_for "BETWEEN RACES" || return
    wait_until '[ "$(cells_text 13 39 3)$(cells_text 14 39 3)" = "ANNBOB" ]' "the loaded names" || return
    expect_eq "$(cells_text 13 58 7)|$(cells_text 14 58 8)" '$ 1000 |$ 949.5 ' "the loaded money"
    expect_eq "$(cells_text 15 39 15 | tr -d ' ')" "" "no third player after the load"
    quit_game
    expect_no_temporary_files
}
CURRENT="loading saved games"
fresh_run_folder
printf '2,50,0\r\n' >"$RUN/GLID.CFG"
printf '2\r\n"ANN",1000\r\n"BOB",949.5\r\n' >"$RUN/good.GL!"
player_owns_run_folder
start_pane 80 25 tmux-256color "cd run && $AS_PLAYER $PLAYER_GAME"
good_game_session

finish
