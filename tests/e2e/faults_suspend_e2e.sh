#!/bin/bash
# Suspending the game in a real terminal. Run as a job (as from a shell with job control), a
# suspend stops it with the terminal given back and a continue brings it back drawn whole; a
# continue right behind the suspend never leaves it stopped, hundreds of times over at the main
# menu, during a race and at the finish. Ctrl+Z typed in the game stops it like any program of
# the shell's, and fg brings it back. Where no shell could continue it (no job control), a
# suspend does not stop it.
source "$(dirname "$0")/lib.sh" "$1"

GAME="$BUILD/mudglider"
need "$GAME" perl

RUN="$WORK/run"
AS_JOB="perl $(cd "$(dirname "$0")" && pwd)/run_as_job.pl"

fresh_run_folder() {
    rm -rf "$RUN"
    cp -r "$BUILD/run" "$RUN"
    printf '%s\r\n' "$1" >"$RUN/GLID.CFG"
}

game_pid() { pane_program_pid -x mudglider; }
# The game's process state as /proc shows it: T while it is stopped.
process_state() {
    local stat
    read -r stat <"/proc/$1/stat" 2>/dev/null || return
    stat=${stat##*) }
    printf '%s' "${stat%% *}"
}
# Whether the game is running, or is again within half a second.
running_again() {
    local tries=50
    while [ "$(process_state "$1")" = T ]; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.01
    done
}
terminal_modes() { pane_format '#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}'; }
# The main menu as the pane shows it, the blinking arrow's cells blank in either phase.
menu_screen() { screen_text | sed 's/«--/   /'; }

# COUNT suspends each followed at once by a continue (now and then a moment later): after
# every pair the game must be running.
suspend_pairs() {  # PID COUNT
    local pid=$1 count=$2 i spin
    for ((i = 1; i <= count; i++)); do
        kill -TSTP "$pid" || { fail "the game is gone at pair $i"; return 1; }
        for ((spin = (i % 3 == 0 ? RANDOM % 300 : 0); spin > 0; spin--)); do :; done
        kill -CONT "$pid"
        if ! running_again "$pid"; then
            fail "still stopped after the continue of pair $i of $count"
            kill -CONT "$pid"
            return 1
        fi
    done
}

to_menu() { wait_for "Welcome to the track!" 10; }
to_standings() {
    to_menu || return 1
    tm send-keys n
    wait_for "Player one's name?" || return 1
    tm send-keys -l ann
    tm send-keys Enter
    wait_for "BETWEEN RACES"
}
to_race() {
    to_standings || return 1
    tm send-keys n
    wait_for "ANN'S TURN" || return 1
    tm send-keys 1
    wait_for "How much shall you wager?" || return 1
    tm send-keys -l 50
    tm send-keys Enter
    wait_for "AND THEY'RE OFF!"
}
quit_game() {
    tm send-keys q
    wait_for "DO YOU REALLY WANT TO QUIT?" || return 1
    tm send-keys y
    wait_for "EXIT=0" || return 1
    expect_terminal_restored
}

# ---- a suspend, then a continue ------------------------------------------------------------
CURRENT="suspended and continued at the main menu"
fresh_run_folder "1,50,10"
start_pane 80 25 tmux-256color "cd run && $AS_JOB $GAME"
if to_menu; then
    tm send-keys p
    wait_until 'cells_read 4 13 " 2 "' "two players"
    before=$(menu_screen)
    pid=$(game_pid)
    kill -TSTP "$pid"
    if wait_until '[ "$(process_state "$pid")" = T ]' "the game stopped" 3; then
        expect_eq "$(terminal_modes)" 000 "the terminal given back while stopped"
        wait_for "BEFORE-THE-PROGRAM"
        sleep 0.3
        expect_eq "$(process_state "$pid")" T "the game still stopped"
        kill -CONT "$pid"
        running_again "$pid" || fail "still stopped after the continue"
        wait_until '[ "$(terminal_modes)" = 111 ]' "the terminal taken again" 3
        wait_until '[ "$(menu_screen)" = "$before" ]' "the menu drawn again whole" 3
        tm send-keys p
        wait_until 'cells_read 4 13 " 3 "' "keys taken after the continue"
        quit_game
    fi
fi

# ---- pairs ---------------------------------------------------------------------------------
CURRENT="300 suspends and continues at the main menu"
fresh_run_folder "1,50,10"
start_pane 80 25 tmux-256color "cd run && $AS_JOB $GAME"
if to_menu; then
    before=$(menu_screen)
    if suspend_pairs "$(game_pid)" 300; then
        wait_until '[ "$(terminal_modes)" = 111 ]' "the terminal the game's" 3
        wait_until '[ "$(menu_screen)" = "$before" ]' "the menu whole" 3
        tm send-keys p
        wait_until 'cells_read 4 13 " 2 "' "keys taken after the pairs"
        quit_game
    fi
fi

CURRENT="200 suspends and continues during a race"
fresh_run_folder "1,50,100"  # the slowest pace: the race is surely still running
start_pane 80 25 tmux-256color "cd run && $AS_JOB $GAME"
if to_race; then
    if suspend_pairs "$(game_pid)" 200; then
        tm send-keys Escape  # calls the race off
        wait_for "Wins!" && quit_game
    fi
fi

CURRENT="100 suspends and continues at the finish"
fresh_run_folder "1,50,0"
start_pane 80 25 tmux-256color "cd run && $AS_JOB $GAME"
if to_race && wait_until race_over "the race over" 10; then
    if suspend_pairs "$(game_pid)" 100; then
        tm send-keys Enter  # ends the wait at the finish
        wait_for "Wins!" && quit_game
    fi
fi

# ---- Ctrl+Z from the keyboard, and fg --------------------------------------------------------
CURRENT="Ctrl+Z and fg under an interactive shell"
fresh_run_folder "1,50,10"
start_pane 80 25 tmux-256color "cd run && PS1='shell> ' bash --norc --noprofile -i"
if wait_for "shell> "; then
    tm send-keys -l "$GAME"
    tm send-keys Enter
    if to_menu; then
        tm send-keys p
        wait_until 'cells_read 4 13 " 2 "' "two players"
        before=$(menu_screen)
        pid=$(game_pid)
        tm send-keys C-z
        if wait_until '[ "$(process_state "$pid")" = T ]' "the game stopped by Ctrl+Z" 3; then
            wait_for "Stopped"
            wait_until 'screen_text | grep -v "^ *$" | tail -n 1 | grep -q "^shell> *$"' "the shell's prompt"
            expect_eq "$(terminal_modes)" 000 "the terminal the shell's while stopped"
            tm send-keys -l fg
            tm send-keys Enter
            running_again "$pid" || fail "still stopped after fg"
            wait_until '[ "$(terminal_modes)" = 111 ]' "the terminal taken again" 3
            wait_until '[ "$(menu_screen)" = "$before" ]' "the menu drawn again whole" 3
            tm send-keys p
            wait_until 'cells_read 4 13 " 3 "' "keys taken after fg"
            tm send-keys q
            wait_for "DO YOU REALLY WANT TO QUIT?" && tm send-keys y
            wait_until 'screen_text | grep -q "^Thank you for playing Mud Glider\."' "the farewell"
            wait_until 'screen_text | grep -v "^ *$" | tail -n 1 | grep -q "^shell> *$"' "the shell's prompt after the game"
            expect_terminal_restored
        fi
    fi
fi

# ---- without job control -------------------------------------------------------------------
# Started by a shell without job control, the game's process group is orphaned: nobody could
# continue it, so neither kill -TSTP nor Ctrl+Z stops it, and it goes on drawn whole.
CURRENT="a suspend without job control"
fresh_run_folder "1,50,10"
start_pane 80 25 tmux-256color "cd run && $GAME"
if to_menu; then
    before=$(menu_screen)
    pid=$(game_pid)
    kill -TSTP "$pid"
    tm send-keys C-z
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        [ "$(process_state "$pid")" = T ] && { fail "the game stopped"; kill -CONT "$pid"; break; }
        sleep 0.03
    done
    wait_until '[ "$(terminal_modes)" = 111 ]' "the terminal the game's" 3
    wait_until '[ "$(menu_screen)" = "$before" ]' "the menu whole" 3
    tm send-keys p
    wait_until 'cells_read 4 13 " 2 "' "keys taken"
    quit_game
fi

finish
