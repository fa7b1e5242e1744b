#!/bin/bash
# Every way out of the test card gives the terminal back as it was: termination signals,
# a crash (abort and segmentation fault, through the card's test-only crash keys), standard
# output and error redirected; and without a UTF-8 locale the card falls back to plain stand-ins.
source "$(dirname "$0")/lib.sh" "$1"

program_pid() { pane_program_pid -f '^[^ ]*mudglider-termcheck'; }

# Starts the card, checks it holds the terminal, ends it with the given action, and checks
# the exit status and the terminal afterwards.
#   run_and_end NAME EXPECTED_STATUS ACTION...
run_and_end() {
    local name=$1 status=$2
    shift 2
    CURRENT=$name
    start_pane 80 25 tmux-256color "MUDGLIDER_TERMCHECK_TEST=1 $TERMCHECK"
    wait_for "Esc twice leaves" || return
    expect_eq "$(pane_format '#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}')" 111 \
        "the card holds the terminal"
    tm send-keys F2  # the cursor mark on, so that its shape must be reset too
    wait_for "Cursor: underline"
    "$@"
    wait_for "EXIT=$status" 5
    expect_terminal_restored
    if screen_text | grep -qF "Mud Glider terminal test card"; then
        fail "the card's screen is still showing"
    fi
}

signal_card() { kill -"$1" "$(program_pid)"; }

run_and_end "SIGTERM" 143 signal_card TERM
run_and_end "SIGINT" 130 signal_card INT
run_and_end "SIGHUP" 129 signal_card HUP
run_and_end "SIGQUIT" 131 signal_card QUIT
# Signals nobody sends a game on purpose still end it with the terminal given back.
run_and_end "SIGUSR1" 138 signal_card USR1
run_and_end "SIGPIPE" 141 signal_card PIPE
run_and_end "SIGALRM" 142 signal_card ALRM
run_and_end "abort" 134 tm send-keys F11
run_and_end "segmentation fault" 139 tm send-keys F12
run_and_end "Esc twice" 0 tm send-keys Escape Escape

CURRENT="standard error written mid-game"
start_pane 80 25 tmux-256color "MUDGLIDER_TERMCHECK_TEST=1 $TERMCHECK"
wait_for "Esc twice leaves"
tm send-keys F9
wait_for "Key #1: 0,67"
if screen_text | grep -qF "a line on standard error"; then fail "standard error reached the game's screen"; fi
expect_eq "$(row_text 1 | cut -c1-30)" " Mud Glider terminal test card" "the card's first row intact"
tm send-keys Escape Escape
wait_for "EXIT=0"
expect_terminal_restored
wait_for "termcheck: a line on standard error"  # shown once the terminal is back

# Standard error held back and the closing line, after text the shell left on its line: each
# starts a line of its own.
CURRENT="the lines after the card, behind the shell's text"
start_pane 80 25 tmux-256color "printf RED; MUDGLIDER_TERMCHECK_TEST=1 $TERMCHECK"
wait_for "Esc twice leaves"
tm send-keys F9
wait_for "Key #1: 0,67"
tm send-keys Escape Escape
wait_for "EXIT=0"
expect_eq "$(row_text 2 | sed 's/ *$//')" "RED" "the shell's text on its line"
expect_eq "$(row_text 3 | sed 's/ *$//')" "termcheck: a line on standard error" "standard error on the next line"
expect_eq "$(row_text 4 | sed 's/ *$//')" "Test card closed after 3 keys and 0 pointer changes." \
    "the closing line after it"

# The card's process state as /proc shows it: T while it is stopped.
process_state() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1; }

# Suspends the card and continues it, once it has really stopped or after a given delay while
# it may still be stopping; either way the card comes back whole and takes keys. The card runs
# as a job of its own, as from a shell with job control: a process group no shell could
# continue is not stopped (the game's suspend test covers that).
#   suspend_case NAME [DELAY]
suspend_case() {
    local pid
    CURRENT=$1
    start_pane 80 25 tmux-256color "perl $(cd "$(dirname "$0")" && pwd)/run_as_job.pl $TERMCHECK"
    wait_for "Esc twice leaves" || return
    tm send-keys Up
    wait_for "Key #1: 0,72" || return
    pid=$(program_pid)
    kill -TSTP "$pid"
    if [ $# -gt 1 ]; then
        sleep "$2"
    else
        wait_until '[ "$(process_state "$pid")" = T ]' "the card stopped" 3 || return
        expect_eq "$(pane_format '#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}')" 000 \
            "the terminal given back while stopped"
        wait_for "BEFORE-THE-PROGRAM" || return
    fi
    kill -CONT "$pid"
    wait_for "Esc twice leaves" || return
    if [ "$(process_state "$pid")" = T ]; then fail "the card is still stopped"; fi
    wait_until '[ "$(pane_format "#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}")" = 111 ]' \
        "the terminal taken again on continuing" 3
    expect_eq "$(cells_text 21 1 12)" "Key #1: 0,72" "the card redrawn whole with its state"
    tm send-keys Down
    wait_for "Key #2: 0,80" || return
    tm send-keys Escape Escape
    wait_for "EXIT=0"
    expect_terminal_restored
}

suspend_case "suspended and continued"
suspend_case "continued 10 ms after the suspend" 0.01

CURRENT="output redirected"
start_pane 80 25 tmux-256color "$TERMCHECK >out.txt 2>err.txt"
wait_for "Esc twice leaves"
tm send-keys Up
wait_for "Key #1: 0,72"
tm send-keys Escape Escape
wait_for "EXIT=0"
expect_terminal_restored
expect_eq "$(cat "$WORK/out.txt")" "Test card closed after 3 keys and 0 pointer changes." \
    "the closing line goes to the redirected output"
expect_eq "$(wc -c <"$WORK/err.txt" | tr -d ' ')" 0 "nothing on the redirected error output"

CURRENT="no UTF-8 locale"
start_pane 80 25 screen "$TERMCHECK" C
wait_for "Esc twice leaves"
expect_eq "$(row_text 7 | sed 's/ *$//')" \
    "128 C u e a a a a c e e e i i i A A E a A o o o u u y O U c L Y P f" "accented letters as plain"
expect_eq "$(row_text 9 | sed 's/ *$//')" \
    "192 + + + + - + + + + + + + + = + + + + + + + + + + + + + # # # # #" "frames as plain"
tm send-keys -H e9  # a Latin-1 e acute typed
wait_for "Key #1: 130"
tm send-keys Escape Escape
wait_for "EXIT=0"
expect_terminal_restored

finish
