#!/bin/bash
# Idle CPU of the real game in every screen that waits for the players: the game runs in tmux
# (80 x 25) and is played to each screen in turn; there it is left alone while its CPU time
# (user + system from /proc/PID/stat, and the scheduler's own count from /proc/PID/schedstat)
# and its wake-ups (context switches from /proc/PID/status) are taken over the idle time.
# The goal is under 0.05 CPU-seconds per 10 s in each screen. These are measures: the script
# fails only when the game cannot be played to a screen.
#   tests/bench/game_idle.sh BUILD_DIR [SECONDS]     (default 10)
IDLE_SECONDS=${2:-10}
source "$(dirname "$0")/../e2e/lib.sh" "${1:?usage: $0 BUILD_DIR [SECONDS]}"

GAME="$BUILD/mudglider"
need "$GAME"
GOAL=0.05  # CPU-seconds per 10 s
TICKS=$(getconf CLK_TCK)
OVER=0

give_up() {
    echo "could not reach: $CURRENT"
    exit 1
}

game_pid() { pane_program_pid -x mudglider; }

# user + system ticks, scheduled nanoseconds, context switches
counters() {
    local pid=$1
    printf '%s %s %s\n' \
        "$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat")" \
        "$(awk '{ print $1 }' "/proc/$pid/schedstat")" \
        "$(awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }' "/proc/$pid/status")"
}

# Leaves the game alone on the screen it shows and prints what it used meanwhile.
idle() {
    local name=$1 pid before after
    sleep 0.5  # the screen's own drawing is done
    pid=$(game_pid)
    if [ -z "$pid" ]; then
        fail "no game process on: $name"
        return
    fi
    before=$(counters "$pid")
    sleep "$IDLE_SECONDS"
    after=$(counters "$pid")
    read -r t0 s0 w0 <<<"$before"
    read -r t1 s1 w1 <<<"$after"
    local verdict
    verdict=$(awk -v t=$((t1 - t0)) -v hz="$TICKS" -v ns=$((s1 - s0)) -v s="$IDLE_SECONDS" -v goal="$GOAL" \
        'BEGIN { per10 = (t / hz > ns / 1e9 ? t / hz : ns / 1e9) * 10 / s; print (per10 < goal ? "ok" : "OVER") }')
    [ "$verdict" = ok ] || OVER=$((OVER + 1))
    awk -v t=$((t1 - t0)) -v hz="$TICKS" -v ns=$((s1 - s0)) -v w=$((w1 - w0)) -v s="$IDLE_SECONDS" \
        -v n="$name" -v v="$verdict" \
        'BEGIN { printf "%-26s idle %ss: %.3f CPU-s by stat (%d ticks of 1/%d s), %.5f s by schedstat, %5d wake-ups  [%s]\n", n, s, t / hz, t, hz, ns / 1e9, w, v }'
}

# True when the race screen shows a horse at the finish.
horse_at_finish() {
    snapshot
    grep -qF "AND THEY'RE OFF!" "$WORK/snapshot" && lanes_finished
}

# From the standings menu: a race with the player's whole purse on horse 1, to its finish.
race_all_in() {
    local money
    money=$(cells_text 13 58 12 | tr -cd '0-9.')
    tm send-keys n
    wait_for "'S TURN" || give_up
    tm send-keys 1
    wait_for "How much shall you wager?" || return 1
    tm send-keys -l "$money"
    tm send-keys Enter
    wait_until horse_at_finish "a horse at the finish" 30
}

echo "Idle CPU of the game in each waiting screen, ${IDLE_SECONDS}s each, under tmux 80 x 25 ($(nproc) CPUs)"

CURRENT="the missing-file message"
rm -rf "$WORK/missing"
cp -r "$BUILD/run" "$WORK/missing"
# An image the folder lacks would come from the installed images (the build tree's run folder):
# the main menu's image cut short ends the game with the missing-file message instead.
head -c 7 "$BUILD/run/GLID3.SCN" >"$WORK/missing/GLID3.SCN"
start_pane 80 25 tmux-256color "cd missing && $GAME"
wait_for "It seems you are missing a vital file (GLID?.SCN)." 10 || give_up
wait_for "EXIT=1" 5 || give_up
printf '%-26s does not wait: the program has ended (exit status 1) with the message on the screen\n' \
    "missing-file message"

rm -rf "$WORK/run"
cp -r "$BUILD/run" "$WORK/run"
printf '1,50,0\r\n' >"$WORK/run/GLID.CFG"  # pace 0: a race of a moment
start_pane 80 25 tmux-256color "cd run && $GAME"

CURRENT="the main menu"
wait_until 'cells_read 8 13 " 0 " && screen_text | grep -qF "Save config"' "the main menu" 10 || give_up
idle "main menu"

# The same menu with the left button held down on no menu line, and with the terminal too small
# for the game: both wait for the next event.
CURRENT="the main menu with the left button held"
mouse 0 50 20 M
sleep 0.2
idle "main menu, button held"
# The press was seen: a menu key waits for its release.
tm send-keys q
sleep 0.3
if screen_text | grep -qF "DO YOU REALLY WANT TO QUIT?"; then fail "the held button was not seen"; fi
mouse 0 50 20 m
wait_for "DO YOU REALLY WANT TO QUIT?" || give_up
tm send-keys n
wait_for "Save config" || give_up

CURRENT="the main menu on a small terminal"
tm resize-window -x 70 -y 20
wait_for "or press Q or Esc to quit." || give_up
idle "main menu, terminal small"
tm resize-window -x 80 -y 25
wait_for "Save config" || give_up

CURRENT="the quit dialog"
tm send-keys q
wait_for "DO YOU REALLY WANT TO QUIT?" || give_up
idle "quit dialog"
tm send-keys n
wait_for "Save config" || give_up

CURRENT="the load prompt"
tm send-keys l
wait_for "FILE NAME (NO EXTENSION):" || give_up
idle "load-game name prompt"
tm send-keys Enter
wait_for "FILE NON-EXISTENT OR CORRUPT" || give_up

CURRENT="the name prompt"
tm send-keys n
wait_for "Player one's name?" || give_up
idle "player name prompt"
tm send-keys -l IDLE
tm send-keys Enter

CURRENT="the standings menu"
wait_until 'cells_read 13 39 IDLE' "the standings" || give_up
idle "standings menu"

CURRENT="the save prompt"
tm send-keys v
wait_for "FILE NAME (NO EXTENSION):" || give_up
idle "save-game name prompt"
tm send-keys -l IDLE
tm send-keys Enter
wait_for "FILE SAVED" || give_up

CURRENT="the betting board"
tm send-keys n
wait_for "'S TURN" || give_up
idle "betting board"
CURRENT="the betting board with the left button held"
mouse 0 5 24 M  # below the boxes: it picks no horse
sleep 0.2
idle "betting board, button held"
mouse 0 5 24 m

CURRENT="the wager prompt"
tm send-keys 1
wait_for "How much shall you wager?" || give_up
idle "wager prompt"
tm send-keys -l 1000
tm send-keys Enter

CURRENT="the wait after the finish"
wait_until horse_at_finish "a horse at the finish" 30 || give_up
idle "race finish wait"

# The whole purse rides on horse 1 each race: the player goes broke as soon as it loses.
CURRENT="the broke message"
for _ in $(seq 1 10); do
    tm send-keys Space
    wait_until 'screen_text | grep -qE "HAS LOST ALL|Wins!"' "the standings or the broke message" || give_up
    if screen_text | grep -qF "HAS LOST ALL"; then break; fi
    race_all_in || give_up
done
if screen_text | grep -qF "HAS LOST ALL"; then
    idle "broke message"
else
    echo "broke message              not reached: horse 1 won ten races in a row"
fi

if [ "$OVER" -ne 0 ]; then echo "$OVER screen(s) over the goal of $GOAL CPU-s per 10 s"; fi
[ "$FAILURES" -eq 0 ]
