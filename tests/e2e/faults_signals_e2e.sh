#!/bin/bash
# Signals that end the game in a real terminal: termination, hang-up and interrupt at a menu,
# in a name prompt, in a wager prompt and in the middle of a race, and a crash (segmentation
# fault, abort) at the same places. Each time the terminal is given back, the shell sees the
# signal's status (128 + its number) and the folder is left as it was. A signal in the middle
# of a save waits for the save, which is then whole.
source "$(dirname "$0")/lib.sh" "$1"

GAME="$BUILD/mudglider"
need "$GAME"

RUN="$WORK/run"

fresh_run_folder() {
    rm -rf "$RUN"
    cp -r "$BUILD/run" "$RUN"
    printf '%s\r\n' "$1" >"$RUN/GLID.CFG"
}

# What the folder holds: the names, and the bytes of every plain file.
folder_state() { (cd "$RUN" && ls -A | sort && find . -maxdepth 1 -type f -exec cksum {} + | sort); }

game_pid() { pane_program_pid -x mudglider; }

# The status the pane printed once the game has ended.
exit_status() {
    wait_until 'screen_text | grep -q "^EXIT="' "the game to end" "${1:-5}" || return 1
    screen_text | sed -n 's/^EXIT=\([0-9]*\).*/\1/p' | head -n 1
}

# What the shell writes after the game comes out in the terminal's own colours.
expect_shell_colours() {
    local row
    row=$(screen_text | grep -n '^EXIT=' | head -n 1 | cut -d: -f1)
    expect_eq "$(cell_colours "$row" 1)$(cell_colours "$row" 6)" "----" "the colours after the game"
}

# ---- the places a signal meets the game ----------------------------------------------------
to_menu() { wait_for "Welcome to the track!" 10; }
to_name_prompt() {
    to_menu || return 1
    tm send-keys n
    wait_for "Player one's name?" || return 1
    tm send-keys -l an  # half a name typed
    wait_until 'row_text 11 | grep -q "name? *an "' "the half name in the prompt"
}
to_standings() {
    to_name_prompt || return 1
    tm send-keys -l n
    tm send-keys Enter
    wait_for "BETWEEN RACES"
}
to_wager_prompt() {
    to_standings || return 1
    tm send-keys n
    wait_for "ANN'S TURN" || return 1
    tm send-keys 1
    wait_for "How much shall you wager?" || return 1
    tm send-keys -l 5  # half a wager typed
    wait_until 'screen_text | grep -q "wager? \$5 "' "the half wager in the prompt"
}
# True while the race screen is up and no horse has reached the finish.
race_running() {
    snapshot
    grep -qF "AND THEY'RE OFF!" "$WORK/snapshot" && ! lanes_finished
}
# Some horse has left the start: the race is moving, not waiting.
race_moving() {
    screen_text | sed -n '5,21p' | grep -q '\.\.'
}
to_race() {
    to_wager_prompt || return 1
    tm send-keys -l 0
    tm send-keys Enter
    wait_until race_moving "the horses under way" 10 || return 1
    race_running || { fail "the race was over before the signal"; return 1; }
}

# ---- one case ------------------------------------------------------------------------------
declare -A STATUS=([TERM]=143 [HUP]=129 [INT]=130 [SEGV]=139 [ABRT]=134)

signal_case() {  # PLACE SIGNAL
    local place=$1 signal=$2 pid status
    CURRENT="SIG$signal $place"
    fresh_run_folder "1,50,100"  # the slowest pace: a race that is surely still running
    folder_state >"$WORK/state.before"
    start_pane 80 25 tmux-256color "cd run && $GAME"
    "to_${place// /_}" || return
    if [ "$place" = race ] && ! race_running; then
        fail "the race was over before the signal"
        return
    fi
    pid=$(game_pid)
    [ -n "$pid" ] || { fail "no game process"; return; }
    kill -"$signal" "$pid"
    status=$(exit_status) || { fail "the game did not end"; return; }
    expect_eq "$status" "${STATUS[$signal]}" "the status the shell saw"
    expect_terminal_restored
    expect_shell_colours
    if screen_text | grep -qF "Welcome to the track!"; then fail "the game's screen is still showing"; fi
    folder_state >"$WORK/state.after"
    if ! cmp -s "$WORK/state.before" "$WORK/state.after"; then
        fail "the folder changed: $(diff "$WORK/state.before" "$WORK/state.after" | tr '\n' ' ')"
    fi
}

for place in menu "name prompt" "wager prompt" race; do
    for signal in TERM HUP INT SEGV ABRT; do
        signal_case "$place" "$signal"
    done
done

# ---- a signal in the middle of a save ------------------------------------------------------
# strace raises the signal in the game the moment the save's file is flushed, before it takes
# the old save's place: the game ends once the save is whole, and no temporary file is left.
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
    OLD_SAVE=$'1\r\n"OLDER GAME",1234.5\r\n'
    for signal in TERM HUP INT; do
        CURRENT="SIG$signal during a save"
        fresh_run_folder "1,50,0"
        printf '%s' "$OLD_SAVE" >"$RUN/KEEP.GL!"  # the name typed, in upper case
        start_pane 80 25 tmux-256color \
            "cd run && strace -o /dev/null -e trace=fsync -e inject=fsync:signal=SIG$signal:when=1 $GAME"
        to_standings || continue
        tm send-keys v
        wait_until '[ "$(cells_text 11 30 26)" = "FILE NAME (NO EXTENSION): " ]' "the save prompt" || continue
        tm send-keys -l keep
        tm send-keys Enter
        status=$(exit_status) || { fail "the game did not end"; continue; }
        expect_eq "$status" "${STATUS[$signal]}" "the status the shell saw"
        expect_terminal_restored
        expect_eq "$(od -An -c "$RUN/KEEP.GL!" | tr -s ' \n' ' ')" \
            "$(printf '1\r\n"ANN",1000\r\n' | od -An -c | tr -s ' \n' ' ')" "the save, whole"
        expect_eq "$(cd "$RUN" && find . -maxdepth 1 -name '.mudglider-*' | tr '\n' ' ')" "" \
            "temporary files left in the folder"
    done
else
    echo "SKIP: strace cannot run here; no signal in the middle of a save"
fi

finish
