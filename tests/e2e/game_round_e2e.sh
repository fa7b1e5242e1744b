#!/bin/bash
# One whole round of a two-player game in a real terminal: the main menu with its settings, a
# new game with typed names, the betting board (a digit, a refused reply, a click on a box), the
# race run to the finish, the payout worked out from the odds the board showed, a save and a
# load of the same game, and the quit with the terminal given back.
source "$(dirname "$0")/lib.sh" "$1"

GAME="$BUILD/mudglider"
need "$GAME"



rm -rf "$WORK/run"
cp -r "$BUILD/run" "$WORK/run"
printf '2,50,0\r\n' >"$WORK/run/GLID.CFG"  # two players, pace 0: a race of a moment
start_pane 80 25 tmux-256color "cd run && $GAME"

CURRENT="the main menu"
wait_for "New game" 10 || give_up
expect_eq "$(pane_format '#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}')" 111 \
    "the game holds the terminal"
snapshot
expect_eq "$(snap_cells 4 13 3)" " 2 " "the player count field"
expect_eq "$(snap_cells 6 13 4)" " 50 " "the odds accuracy field"
expect_eq "$(snap_cells 8 13 3)" " 0 " "the pace field"
for cell in "4 13" "4 14" "6 14" "8 14"; do
    # shellcheck disable=SC2086
    expect_eq "$(cell_colours $cell)" 74 "the colours of the value field cell at $cell"
done

CURRENT="a new game with two names"
tm send-keys n
wait_until 'cells_read 11 17 "Player one'"'"'s name?"' "the first name prompt" || give_up
tm send-keys -l 'dusty rose'
tm send-keys Enter
wait_until 'cells_read 11 17 "Player two'"'"'s name?"' "the second name prompt" || give_up
tm send-keys -l 'red'
tm send-keys Enter
wait_until 'cells_read 14 39 "RED" && cells_read 4 24 "«--"' "the standings after the names" || give_up
snapshot
expect_eq "$(snap_cells 3 44 15)" "DUSTY ROSE     " "player one's name in the last race"
expect_eq "$(snap_cells 4 44 15)" "RED            " "player two's name in the last race"
expect_eq "$(snap_cells 13 39 15)" "DUSTY ROSE     " "player one's name in the purses"
expect_eq "$(snap_cells 14 39 15)" "RED            " "player two's name in the purses"
expect_eq "$(snap_cells 13 58 7)" '$ 1000 ' "player one's money"
expect_eq "$(snap_cells 14 58 7)" '$ 1000 ' "player two's money"
expect_eq "$(snap_cells 3 59 7)" '-  $ 0 ' "player one's bet before any race"

CURRENT="the betting board"
tm send-keys n
wait_until 'cells_read 24 35 "DUSTY ROSE'"'"'S TURN"' "player one's turn" || give_up
snapshot
BEFORE_ODDS=$FAILURES
declare -a ODDS NAMES
for horse in 1 2 3 4 5 6 7 8 9; do
    if [ "$horse" -le 5 ]; then
        row=$((4 * horse)) odds_column=25 name_column=19 name_width=21
    else
        row=$((4 * (horse - 5))) odds_column=47 name_column=42 name_width=19
    fi
    odds=$(snap_cells $((row + 1)) "$odds_column" 4)
    case "$odds" in
        " 8  " | " 9  " | " 10 " | " 11 ") ;;
        *) fail "the odds of horse $horse read '$odds'" ;;
    esac
    ODDS[horse]=$(trimmed "$odds")
    NAMES[horse]=$(trimmed "$(snap_cells "$row" "$name_column" "$name_width")")
    expect_eq "$(cell_colours $((row + 1)) $((odds_column + 1)))" E0 "the colours of horse $horse's odds"
done
[ "$FAILURES" -eq "$BEFORE_ODDS" ] || give_up
echo "odds on the board: ${ODDS[*]}"
expect_eq "${NAMES[1]}|${NAMES[5]}|${NAMES[9]}" "Mud Glider|Santa's Little Helper|Marigold Dancer" \
    "horse names read from the board"
expect_eq "$(cells_text 4 16 1)" "∞" "the board's cursor on horse 1"

CURRENT="player one: horse 3 by its digit, a refused reply, then 100"
tm send-keys 3
wait_until 'cells_read 24 15 "You have \$1000. How much shall you wager? \$"' "player one's question" ||
    give_up
tm send-keys -l '50x'
tm send-keys Enter
wait_until 'cells_read 24 1 "Redo from start"' "Redo from start under the reply" || give_up
wait_until 'cells_read 25 1 "How much shall you wager? \$"' "the question asked again" || give_up
tm send-keys -l '100'
tm send-keys Enter
wait_until 'cells_read 24 35 "RED'"'"'S TURN"' "player two's turn" || give_up
# The refused reply moved the board up; the odds and the cursor of this turn stand at their
# own cells again, the cursor still on horse 1 since a digit does not move it.
snapshot
expect_eq "$(snap_cells 24 15 20)" "                    " "the question of player one wiped from row 24"
expect_eq "$(snap_cells 4 16 1)" "∞" "the board's cursor in player two's turn"
for horse in 3 7; do
    [ "$horse" -le 5 ] && cell="$((4 * horse + 1)) 25" || cell="$((4 * (horse - 5) + 1)) 47"
    # shellcheck disable=SC2086
    expect_eq "$(snap_cells $cell $((${#ODDS[horse]} + 2)))" " ${ODDS[horse]} " \
        "horse $horse's odds in player two's turn"
done

CURRENT="player two: a click on horse 7's box, then 50"
mouse 0 50 8 M
mouse 0 50 8 m
wait_until 'cells_read 24 15 "You have \$1000. How much shall you wager? \$"' "player two's question" ||
    give_up
tm send-keys -l '50'
tm send-keys Enter

CURRENT="the race"
wait_until race_over "a horse at the finish and the race standing still" 10 || give_up
lanes_finished
expect_eq "$(echo "$FINISHED" | wc -w)" 1 "horses shown at the finish (lanes $FINISHED)"
WINNER=${FINISHED%% *}
WINNER_COLOURS=$(cell_colours $((3 + 2 * WINNER)) 72)
echo "horse $WINNER (${NAMES[WINNER]}, odds ${ODDS[WINNER]}) won; its colours $WINNER_COLOURS"

CURRENT="the standings after the race"
tm send-keys x
wait_until 'cells_read 1 25 "${NAMES[WINNER]} Wins!"' "the winner's line" || give_up
expect_eq "$(cell_colours 1 25)" "$WINNER_COLOURS" "the winner's name in its horse's colour"
# Each player staked at once; a winning bet pays the stake times the odds, the stake not back.
payout() {  # HORSE STAKE: the mark, the amount shown, and the money after the race
    if [ "$1" -eq "$WINNER" ]; then
        echo "+ $(($2 * ODDS[$1])) $((1000 - $2 + $2 * ODDS[$1]))"
    else
        echo "- $2 $((1000 - $2))"
    fi
}
read -r MARK1 AMOUNT1 MONEY1 <<<"$(payout 3 100)"
read -r MARK2 AMOUNT2 MONEY2 <<<"$(payout 7 50)"
snapshot
expect_eq "$(snap_cells 3 59 1)" "$MARK1" "player one's mark"
expect_eq "$(snap_cells 3 62 $((${#AMOUNT1} + 3)))" "\$ $AMOUNT1 " "player one's amount"
expect_eq "$(snap_cells 13 58 $((${#MONEY1} + 3)))" "\$ $MONEY1 " "player one's money"
expect_eq "$(snap_cells 4 59 1)" "$MARK2" "player two's mark"
expect_eq "$(snap_cells 4 62 $((${#AMOUNT2} + 3)))" "\$ $AMOUNT2 " "player two's amount"
expect_eq "$(snap_cells 14 58 $((${#MONEY2} + 3)))" "\$ $MONEY2 " "player two's money"
echo "money after the race: DUSTY ROSE $MONEY1, RED $MONEY2"

CURRENT="saving the game"
tm send-keys v
wait_until 'cells_read 11 30 "FILE NAME (NO EXTENSION): "' "the save's file name prompt" || give_up
tm send-keys -l 'round1'
tm send-keys Enter
wait_until 'cells_read 11 30 "FILE SAVED"' "FILE SAVED" || give_up
expect_eq "$(od -An -c "$WORK/run/ROUND1.GL!" | tr -s ' \n' ' ')" \
    "$(printf '2\r\n"DUSTY ROSE",%s\r\n"RED",%s\r\n' "$MONEY1" "$MONEY2" | od -An -c | tr -s ' \n' ' ')" \
    "the saved file"

CURRENT="the main menu, then loading the game"
tm send-keys m
wait_for "New game" || give_up
tm send-keys l
wait_until 'cells_read 5 25 "FILE NAME (NO EXTENSION): "' "the load's file name prompt" || give_up
tm send-keys -l 'round1'
tm send-keys Enter
wait_until 'cells_read 14 39 "RED" && cells_read 4 24 "«--"' "the standings of the loaded game" ||
    give_up
snapshot
expect_eq "$(snap_cells 1 25 $((${#NAMES[WINNER]} + 6)))" "${NAMES[WINNER]} Wins!" "the last race's winner again"
expect_eq "$(snap_cells 13 39 10)" "DUSTY ROSE" "player one's name after the load"
expect_eq "$(snap_cells 13 58 $((${#MONEY1} + 3)))" "\$ $MONEY1 " "player one's money after the load"
expect_eq "$(snap_cells 14 58 $((${#MONEY2} + 3)))" "\$ $MONEY2 " "player two's money after the load"
expect_eq "$(snap_cells 3 62 4)" '$ 0 ' "player one's amount after the load"
expect_eq "$(snap_cells 4 62 4)" '$ 0 ' "player two's amount after the load"

CURRENT="quit from the standings"
tm send-keys q
wait_for "QUIT" || give_up
tm send-keys y
wait_for "EXIT=0" || give_up
expect_eq "$(row_text 2 | sed 's/ *$//')" "Thank you for playing Mud Glider." \
    "the farewell line on the normal screen"
expect_terminal_restored

finish
