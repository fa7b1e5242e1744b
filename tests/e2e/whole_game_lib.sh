# Steps of a whole game in a real terminal, shared by the game played by keys and the game
# played by the pointer. The script that sources this (with the build folder as its argument)
# defines how each choice is made; the hooks it must define are listed above play_whole_game.
# Everything typed (names, wagers, file names) goes in by keys in both.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

GAME="$BUILD/mudglider"
need "$GAME" awk od cmp
RUN="$WORK/run"

repeat() { local text=$1 count=$2 out=""; while [ "$count" -gt 0 ]; do out+=$text; count=$((count - 1)); done; printf '%s' "$out"; }

# Runs a command (no eval) until it succeeds, at most a timeout in seconds.
wait_true() {
    local what=$1 timeout=$2
    shift 2
    local deadline=$(($(date +%s%N) + timeout * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        if "$@"; then return 0; fi
        sleep 0.03
    done
    fail "waited ${timeout}s for: $what"
    return 1
}
wait_cells() { wait_true "'$3' at row $1, column $2" "${4:-10}" cells_read "$1" "$2" "$3"; }

# Expected text and colours at a cell of the last snapshot.
expect_snap() {
    local row=$1 column=$2 text=$3 colours=$4 what=$5
    expect_eq "$(snap_cells "$row" "$column" "${#text}")" "$text" "$what"
    if [ -n "$colours" ]; then
        expect_eq "$(snap_colours "$row" "$column" "${#text}")" "$(repeat "$colours" "${#text}")" \
            "the colours of $what"
    fi
}

# The file's bytes as od shows them, for comparing with what they should be.
bytes_of() { od -An -c "$1" | tr -s ' \n' ' '; }
bytes_are() { printf "$1" | od -An -c | tr -s ' \n' ' '; }
file_holds() { [ -f "$1" ] && [ "$(bytes_of "$1")" = "$(bytes_are "$2")" ]; }
expect_file() {
    local file=$1 format=$2 what=$3
    if [ ! -f "$file" ]; then fail "$what: no file $file"; return; fi
    expect_eq "$(bytes_of "$file")" "$(bytes_are "$format")" "$what"
}

# Money as the game writes it (up to 16 significant digits, no zero before a decimal point):
# the sums in these games have at most two decimals, so ten digits are plenty.
money() { awk "BEGIN { v = $1; s = sprintf(\"%.10g\", v); sub(/^0\\./, \".\", s); print s }"; }

# SGR mouse reports of a whole click of the left or the right button at a screen cell.
click() { mouse 0 "$2" "$1" M; mouse 0 "$2" "$1" m; }
# A quick click: the press and its release reach the game in one read.
quick_click() {
    local hex
    hex=$(printf '\033[<0;%d;%dM\033[<0;%d;%dm' "$2" "$1" "$2" "$1" | od -An -tx1 | tr -s ' \n' ' ')
    # shellcheck disable=SC2086
    tm send-keys -H $hex
}
right_click() { mouse 2 "$2" "$1" M; mouse 2 "$2" "$1" m; }

# The pointer's mark: the cell under the pointer drawn with its colours inverted, while the
# game shows the pointer and once the terminal has reported a motion. A motion report with no
# button held moves the pointer without a click. The checks use cells whose colours the game
# itself draws, and run only where POINTER_MARKS is 1 (the game played by the pointer).
point_at() { mouse 35 "$2" "$1" M; }
inverted() { printf '%X%X' $((0x${1:0:1} ^ 7)) $((${1:1:1} ^ 7)); }
colours_are() { [ "$(cell_colours "$1" "$2")" = "$3" ]; }
expect_pointer() {  # shown|hidden ROW COL COLOURS_OF_THE_CELL
    [ "${POINTER_MARKS:-0}" = 1 ] || return 0
    local state=$1 row=$2 column=$3 colours=$4
    point_at "$row" "$column"
    if [ "$state" = shown ]; then
        wait_true "the pointer's mark at row $row, column $column" 10 \
            colours_are "$row" "$column" "$(inverted "$colours")"
    else
        sleep 0.3  # nothing changes on the screen when it works
        expect_eq "$(cell_colours "$row" "$column")" "$colours" "the colours under the hidden pointer"
    fi
}

start_game() {
    start_pane 80 25 tmux-256color "cd run && $GAME"
}

# ---- the menus -------------------------------------------------------------------------------

# True when the snapshot shows a menu arrow (blinking, so only in its visible phase) on one
# row and no arrow, drawn or blanked by its blink, on any other row of the menu.
MENU_ROWS_MAIN="2 4 6 8 10 12 14"
MENU_ROWS_STANDINGS="4 6 8 10 12 14 16"
arrow_only_on() {
    local row=$1 rows=$2 other
    snapshot
    [ "$(snap_cells "$row" 24 3)" = "«--" ] || return 1
    [ "$(snap_colours "$row" 24 3)" = A0A0A0 ] || return 1
    for other in $rows; do
        [ "$other" = "$row" ] && continue
        [ "$(snap_cells "$other" 24 3)" != "«--" ] || return 1
        case "$(snap_colours "$other" 24 3)" in *A0*) return 1 ;; esac
    done
}
expect_menu_arrow() {
    wait_true "the menu arrow on row $1 alone, bright green on black" 10 arrow_only_on "$1" "$2"
}

# The arrow blinks: it is seen drawn, then blanked with its colours kept, then drawn again.
arrow_phase() {
    local row=$1 column=$2 text=$3
    snapshot
    [ "$(snap_cells "$row" "$column" 3)" = "$text" ] && [ "$(snap_colours "$row" "$column" 3)" = A0A0A0 ]
}
expect_blinking_arrow() {
    local row=$1 column=$2 text=$3
    wait_true "the arrow at row $row drawn" 5 arrow_phase "$row" "$column" "$text" &&
        wait_true "the arrow at row $row blanked by its blink" 5 arrow_phase "$row" "$column" "   " &&
        wait_true "the arrow at row $row drawn again" 5 arrow_phase "$row" "$column" "$text"
}

main_menu_shown() { cells_read 2 3 "New game" && cells_read 1 58 "MAIN MENU"; }
expect_main_menu() {  # PLAYERS ACCURACY PACE
    wait_true "the main menu" 10 main_menu_shown || give_up
    expect_menu_arrow 2 "$MENU_ROWS_MAIN"
    expect_snap 4 13 " $1 " 74 "the player count field"
    expect_snap 6 13 " $2 " 74 "the odds accuracy field"
    expect_snap 8 13 " $3 " 74 "the pace field"
}

quit_dialog_arrow_on() {  # ROW: the dialog's arrow on that row, the other row blank
    local row=$1 other=$((20 - $1))
    snapshot
    [ "$(snap_cells 5 27 27)" = "DO YOU REALLY WANT TO QUIT?" ] || return 1
    [ "$(snap_cells "$row" 34 3)" = "<--" ] && [ "$(snap_colours "$row" 34 3)" = A0A0A0 ] || return 1
    [ "$(snap_cells "$other" 34 3)" = "   " ]
}
expect_quit_dialog() {
    wait_true "the quit dialog with its arrow on row ${1:-9}" 10 quit_dialog_arrow_on "${1:-9}" || give_up
}

expect_farewell() {
    wait_for "EXIT=0" 10 || give_up
    expect_eq "$(row_text 2 | sed 's/ *$//')" "Thank you for playing Mud Glider." \
        "the farewell line on the normal screen"
    expect_eq "$(row_text 3 | sed 's/ *$//')" "EXIT=0" "nothing written after the farewell line"
    expect_terminal_restored
}

# ---- new game and the standings ----------------------------------------------------------------

type_line() { tm send-keys -l "$1"; tm send-keys Enter; }

# Typing a name; the prompt stands in the message box, bright white on black.
enter_name() {  # PROMPT NAME
    wait_cells 11 17 "$1" || give_up
    snapshot
    expect_snap 11 17 "$1" F0 "the name prompt"
    expect_snap 8 14 "╔$(repeat ═ 53)╗" F0 "the message box's top"
    expect_snap 14 14 "╚$(repeat ═ 53)╝" F0 "the message box's bottom"
    type_line "$2"
}

# The standings screen: the winner's line, each player's mark and amount, each player's money.
#   expect_standings WINNER_NAME WINNER_COLOURS NAME1 MARK1 AMOUNT1 MONEY1 NAME2 MARK2 AMOUNT2 MONEY2
standings_shown() { cells_read 1 25 "$1 Wins!" && cells_read 14 39 "$2" && arrow_only_on 4 "$MENU_ROWS_STANDINGS"; }
expect_standings() {
    wait_true "the standings naming $1 the winner" 10 standings_shown "$1" "$7" || give_up
    snapshot
    expect_snap 1 25 "$1 Wins!" "$2" "the winner's line"
    local slot=0 name mark amount cash
    shift 2
    while [ $# -ge 4 ]; do
        name=$1 mark=$2 amount=$3 cash=$4
        shift 4
        expect_snap $((3 + slot)) 44 "$name" F0 "player $((slot + 1))'s name in the last race"
        expect_snap $((3 + slot)) 59 "$mark" F0 "player $((slot + 1))'s mark"
        expect_snap $((3 + slot)) 60 "  " "" "the image between player $((slot + 1))'s mark and amount"
        expect_snap $((3 + slot)) 62 "\$ $amount " F0 "player $((slot + 1))'s amount"
        expect_snap $((13 + slot)) 39 "$name" F0 "player $((slot + 1))'s name in the purses"
        expect_snap $((13 + slot)) 58 "\$ $cash " F0 "player $((slot + 1))'s money"
        slot=$((slot + 1))
    done
    expect_snap 6 13 " $ACCURACY " 74 "the odds accuracy field"
    expect_snap 8 13 " $PACE " 74 "the pace field"
}

# ---- the betting board -------------------------------------------------------------------------

# Horse n's cursor cell and odds cell on the board.
cursor_cell() { if [ "$1" -le 5 ]; then echo "$((4 * $1)) 16"; else echo "$((4 * ($1 - 5))) 63"; fi; }
odds_cell() { if [ "$1" -le 5 ]; then echo "$((4 * $1 + 1)) 25"; else echo "$((4 * ($1 - 5) + 1)) 47"; fi; }

# Every race's betting begins with the cursor on horse 1.
next_race() { choose_next_race; BOARD_CURSOR=1; }

board_turn_shown() { cells_read 24 35 "$1'S TURN" && cells_read 1 27 "═══╡ PLACE YOUR BETS ╞═══"; }
# The board at the start of a player's turn: the odds in yellow, the turn line, the cursor
# glyph on BOARD_CURSOR's horse alone. The first turn of a race reads the odds into ODDS.
expect_board_turn() {  # NAME FIRST_TURN
    wait_true "$1's turn on the board" 10 board_turn_shown "$1" || give_up
    snapshot
    expect_snap 24 35 "$1'S TURN          " F0 "the turn line"
    local horse odds row column
    for horse in 1 2 3 4 5 6 7 8 9; do
        read -r row column <<<"$(odds_cell "$horse")"
        odds=$(snap_cells "$row" "$column" 4)
        case "$odds" in
            " 8  " | " 9  " | " 10 " | " 11 ") ;;
            *) fail "the odds of horse $horse read '$odds'" ;;
        esac
        expect_eq "$(snap_colours "$row" $((column + 1)) 2)" E0E0 "the colours of horse $horse's odds"
        if [ "$2" = first ]; then
            ODDS[horse]=$(trimmed "$odds")
        else
            expect_eq "$(trimmed "$odds")" "${ODDS[horse]}" "horse $horse's odds in a later turn"
        fi
        read -r row column <<<"$(cursor_cell "$horse")"
        if [ "$horse" = "$BOARD_CURSOR" ]; then
            expect_snap "$row" "$column" "∞" F0 "the board's cursor on horse $horse"
        else
            expect_snap "$row" "$column" " " "" "no cursor at horse $horse"
        fi
    done
    [ "$2" = first ] && echo "odds on the board: ${ODDS[*]:1}"
}

# A board cursor move by keys: the glyph leaves the old horse and stands on the new one.
board_cursor_on() {
    local row column
    read -r row column <<<"$(cursor_cell "$1")"
    snapshot
    [ "$(snap_cells "$row" "$column" 1)" = "∞" ] && [ "$(snap_colours "$row" "$column")" = F0 ] || return 1
    read -r row column <<<"$(cursor_cell "$2")"
    [ "$(snap_cells "$row" "$column" 1)" = " " ] && [ "$(snap_colours "$row" "$column")" = 00 ]
}

# The wager question of a player holding MONEY, typing starting right after its "$".
question_for() { cells_read 24 15 "You have \$$1. How much shall you wager? \$"; }
asking_at() {  # COLUMN: the cursor mark shown on row 24 at that column
    [ "$(pane_format '#{cursor_flag} #{cursor_y} #{cursor_x}')" = "1 23 $(($1 - 1))" ]
}
# Stakes one player's wager: waits for the question, optionally types a refused reply first
# (the question is asked again, the money unchanged), then the stake.
stake() {  # MONEY STAKE [REFUSED]
    local question="You have \$$1. How much shall you wager? \$"
    wait_true "the wager question to a player with \$$1" 10 question_for "$1" || give_up
    wait_true "the typing place after the question" 10 asking_at $((15 + ${#question})) || give_up
    snapshot
    expect_snap 24 15 "$question" F0 "the wager question"
    if [ $# -ge 3 ]; then
        tm send-keys -l "$3"
        wait_true "the refused reply typed" 10 asking_at $((15 + ${#question} + ${#3})) || give_up
        tm send-keys Enter
        wait_true "the question asked again after $3" 10 asking_at $((15 + ${#question})) || give_up
        wait_cells 24 15 "$question" || give_up
    fi
    type_line "$2"
}

# ---- the race ----------------------------------------------------------------------------------

HORSE_NAMES=("" "Mud Glider" "Swampy" "Zeus" "Terminator" "Santa's Little Helper" "Money Maker"
    "Lucky Seven" "Mr. Dedd" "Marigold Dancer")
HORSE_COLOURS=("" 40 10 20 50 80 30 70 60 F0)

track_shown() { cells_read 2 25 "MUD GLIDER  ·  AND THEY'RE OFF!"; }

# Every lane: the trail and the picture in the horse's own colour on black.
expect_lane_colours() {
    local lane row line column
    for lane in 1 2 3 4 5 6 7 8 9; do
        row=$((3 + 2 * lane))
        line=$(sed -n "${row}p" "$WORK/snapshot")
        expect_eq "$(snap_colours "$row" 2)" "${HORSE_COLOURS[lane]}" "the colours of lane $lane at the start"
        # The picture's first cell is its dot: the last dot of the run from column 2.
        column=2
        while [ "${line:column:1}" = "." ]; do column=$((column + 1)); done
        expect_eq "${line:column:5}" "┌▄▄▄▄" "horse $lane's picture after its trail (at column $((column + 1)))"
        expect_eq "$(snap_colours "$row" "$column" 2)" "${HORSE_COLOURS[lane]}${HORSE_COLOURS[lane]}" \
            "the colours of horse $lane's trail end and picture"
    done
}

# The number of trail dots on the track: it grows while the race runs.
track_dots() { awk 'NR >= 5 && NR <= 21 && NR % 2' "$WORK/snapshot" | tr -cd . | wc -c; }
dots_beyond() { snapshot; [ "$(track_dots)" -gt "$1" ]; }
expect_race_running() {
    local dots
    snapshot
    dots=$(track_dots)
    wait_true "the horses moving on from $dots dots" 10 dots_beyond "$dots" || give_up
}

# Some horse has left column 2: its trail dot stands there, its picture further on.
horse_past_start() {
    snapshot
    awk 'NR >= 5 && NR <= 21 && NR % 2' "$WORK/snapshot" | cut -c2- | grep -q '^\.\.\.*┌'
}

# Runs a race at pace 0 to its finish; sets WINNER.
race_to_the_finish() {
    wait_true "the race track" 10 track_shown || give_up
    wait_true "a horse at the finish and the race standing still" 30 race_over || give_up
    lanes_finished
    expect_eq "$(echo "$FINISHED" | wc -w)" 1 "horses shown at the finish (lanes $FINISHED)"
    WINNER=${FINISHED%% *}
    expect_lane_colours
    expect_eq "$(pane_format '#{cursor_flag}')" 0 "no cursor mark during the race"
    echo "horse $WINNER (${HORSE_NAMES[WINNER]}, odds ${ODDS[WINNER]}) won"
}

# The two horses with the lowest posted odds (the lower number first among equals): with every
# move following the posted odds, one of them wins most races, so a winning bet is paid in most
# runs of the game.
favourites() {
    read -r FAVOURITE1 FAVOURITE2 <<<"$(for horse in 1 2 3 4 5 6 7 8 9; do echo "${ODDS[horse]} $horse"; done |
        sort -n -k1,1 -k2,2 | head -n 2 | awk '{ printf "%s ", $2 }')"
    echo "the favourites: horses $FAVOURITE1 and $FAVOURITE2"
}

# Mark, amount and money after a race: a winning bet pays the stake times the odds, the stake
# having left the money when it was placed.
settle() {  # MONEY HORSE STAKE -> "MARK AMOUNT MONEY"
    if [ "$2" -eq "$WINNER" ]; then
        echo "+ $(money "$3 * ${ODDS[$2]}") $(money "$1 - $3 + $3 * ${ODDS[$2]}")"
    else
        echo "- $(money "$3") $(money "$1 - $3")"
    fi
}

# Saves the game under a typed name; the file holds the player count, then each player's name
# and money, every record ended by CR LF. Sets SAVED to the file's contents as printf wants them.
save_game() {  # TYPED MONEY1 MONEY2
    choose_save_game
    wait_cells 11 30 "FILE NAME (NO EXTENSION): " || give_up
    expect_eq "$(cell_colours 11 30)" F0 "the colours of the save's prompt"
    type_line "$1"
    wait_cells 11 30 "FILE SAVED$(repeat ' ' 38)" || give_up
    expect_eq "$(cell_colours 11 30)" F0 "the colours of FILE SAVED"
    SAVED=$(printf '2\\r\\n"%s",%s\\r\\n"%s",%s\\r\\n' "$PLAYER1" "$2" "$PLAYER2" "$3")
    expect_file "$RUN/$SAVE_FILE" "$SAVED" "the saved game"
    expect_menu_arrow 4 "$MENU_ROWS_STANDINGS"
}

# ---- the whole game ----------------------------------------------------------------------------

# Hooks the sourcing script defines (each makes its choice and, where the game's cursor moved,
# says where it now stands in ARROW_ROW or BOARD_CURSOR):
#   setup_settings              main menu: two players, odds accuracy 100, pace 0, settings
#                               saved; sets ARROW_ROW
#   choose_new_game             main menu: a new game
#   choose_next_race            standings: the next race
#   pick_horse HORSE            the board: pick that horse for the player whose turn it is
#   go_on_after_finish          the finished race: a key or a click
#   quit_and_stay_in_standings  standings: quit, then the answer that stays
#   choose_save_game            standings: save the game
#   quit_from_standings         standings: quit, then the answer that quits
#   choose_load_game ATTEMPT    main menu: load (attempt 1 and 2); sets ARROW_ROW
#   raise_pace                  standings: pace up by 5
#   while_the_race_runs         the race in progress, before Esc breaks it off
#   go_on_after_broke           the broke player's message: a key or a click
#   quit_from_main_menu         main menu: quit, refuse, quit again and confirm
# and the flag START_WITHOUT_CONFIG (1: the game starts with no GLID.CFG in its folder).
declare -a ODDS
PLAYER1_TYPED="Maximilian Smith"  # sixteen characters: kept as its first fourteen
PLAYER1="MAXIMILIAN SMI"
PLAYER2="ZOE"
SAVE_TYPED="wholegame1"           # ten characters: the file takes the first eight
SAVE_FILE="WHOLEGAM.GL!"          # in upper case, as on the PC

play_whole_game() {
    rm -rf "$RUN"
    cp -r "$BUILD/run" "$RUN"
    if [ "${START_WITHOUT_CONFIG:-0}" = 1 ]; then rm -f "$RUN/GLID.CFG"; fi
    start_game

    CURRENT="session 1: the main menu"
    expect_main_menu 1 50 10
    expect_blinking_arrow 2 24 "«--"
    expect_eq "$(pane_format '#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}')" 111 \
        "the game holds the terminal"
    expect_file "$RUN/GLID.CFG" '1,50,10\r\n' "GLID.CFG after start-up (written with the defaults when missing)"

    CURRENT="session 1: two players, odds accuracy 100, pace 0, settings saved"
    setup_settings
    wait_true "the saved settings 2,100,0" 10 file_holds "$RUN/GLID.CFG" '2,100,0\r\n' || give_up
    snapshot
    expect_snap 4 13 " 2 " 74 "the player count field"
    expect_snap 6 13 " 100 " 74 "the odds accuracy field"
    expect_snap 8 13 " 0 " 74 "the pace field"
    expect_menu_arrow "$ARROW_ROW" "$MENU_ROWS_MAIN"
    ACCURACY=100 PACE=0
    expect_pointer shown 4 14 74

    CURRENT="session 1: a new game with two typed names"
    choose_new_game
    wait_cells 11 17 "Player one's name?" || give_up
    expect_pointer hidden 10 30 F0
    enter_name "Player one's name?   " "$PLAYER1_TYPED"
    enter_name "Player two's name?   " "$PLAYER2"
    expect_standings "Mud Glider" 40 "$PLAYER1" - 0 1000 "$PLAYER2" - 0 1000
    expect_pointer shown 6 14 74

    CURRENT="session 1: the betting board"
    next_race
    expect_board_turn "$PLAYER1" first
    expect_pointer shown 5 26 E0
    favourites
    pick_horse "$FAVOURITE1"
    stake 1000 100 1000.01
    expect_board_turn "$PLAYER2" later
    pick_horse "$FAVOURITE2"
    stake 1000 50

    CURRENT="session 1: the race"
    race_to_the_finish
    expect_pointer hidden 5 2 40
    go_on_after_finish
    CURRENT="session 1: the payout"
    local mark1 amount1 money1 mark2 amount2 money2
    read -r mark1 amount1 money1 <<<"$(settle 1000 "$FAVOURITE1" 100)"
    read -r mark2 amount2 money2 <<<"$(settle 1000 "$FAVOURITE2" 50)"
    expect_standings "${HORSE_NAMES[WINNER]}" "${HORSE_COLOURS[WINNER]}" \
        "$PLAYER1" "$mark1" "$amount1" "$money1" "$PLAYER2" "$mark2" "$amount2" "$money2"
    echo "money after race 1: $PLAYER1 $money1, $PLAYER2 $money2"

    CURRENT="session 1: quit refused from the standings, nobody paid twice"
    quit_and_stay_in_standings
    expect_standings "${HORSE_NAMES[WINNER]}" "${HORSE_COLOURS[WINNER]}" \
        "$PLAYER1" "$mark1" "$amount1" "$money1" "$PLAYER2" "$mark2" "$amount2" "$money2"

    CURRENT="session 1: saving the game"
    save_game "$SAVE_TYPED" "$money1" "$money2"

    CURRENT="session 1: quit"
    quit_from_standings
    expect_farewell

    CURRENT="session 2: the same folder, the settings from the file"
    start_game
    expect_main_menu 2 100 0

    CURRENT="session 2: a load of a game that is not there"
    choose_load_game 1
    wait_cells 5 25 "FILE NAME (NO EXTENSION): " || give_up
    type_line "nosuch"
    wait_cells 5 25 "FILE NON-EXISTENT OR CORRUPT$(repeat ' ' 20)" || give_up
    expect_eq "$(cell_colours 5 25)" F0 "the colours of the load's message"
    expect_menu_arrow "$ARROW_ROW" "$MENU_ROWS_MAIN"

    CURRENT="session 2: loading the saved game"
    choose_load_game 2
    wait_cells 5 25 "FILE NAME (NO EXTENSION): " || give_up
    type_line "$SAVE_TYPED"
    # No race yet in this run: horse 1 is named, and every amount is 0 after a load.
    expect_standings "Mud Glider" 40 "$PLAYER1" - 0 "$money1" "$PLAYER2" - 0 "$money2"

    CURRENT="session 2: the race after the load"
    next_race
    expect_board_turn "$PLAYER1" first
    # Nothing has re-seeded the generator since start-up: the odds are the first nine draws from
    # the seed the program starts with.
    local seed=327680 horse draws=""
    for horse in 1 2 3 4 5 6 7 8 9; do
        seed=$(((seed * 16598013 + 12820163) % 16777216))
        draws="$draws $((8 + seed * 4 / 16777216))"
    done
    expect_eq "${ODDS[*]:1}" "${draws# }" "the odds of the first race after start-up and a load"
    favourites
    pick_horse "$FAVOURITE1"
    stake "$money1" 200
    expect_board_turn "$PLAYER2" later
    pick_horse "$FAVOURITE2"
    stake "$money2" 62.5
    race_to_the_finish
    go_on_after_finish
    read -r mark1 amount1 money1 <<<"$(settle "$money1" "$FAVOURITE1" 200)"
    read -r mark2 amount2 money2 <<<"$(settle "$money2" "$FAVOURITE2" 62.5)"
    expect_standings "${HORSE_NAMES[WINNER]}" "${HORSE_COLOURS[WINNER]}" \
        "$PLAYER1" "$mark1" "$amount1" "$money1" "$PLAYER2" "$mark2" "$amount2" "$money2"
    echo "money after race 2: $PLAYER1 $money1, $PLAYER2 $money2"

    CURRENT="session 2: saved again under the same name"
    save_game "${SAVE_TYPED:0:8}" "$money1" "$money2"

    CURRENT="session 2: a slower race, everything staked, broken off"
    # Pace 15: the earliest finish is some 2,000 passes, eight seconds, away.
    for PACE in 5 10 15; do
        raise_pace
        wait_cells 8 13 " $PACE " || give_up
    done
    expect_eq "$(cell_colours 8 14)" 74 "the colours of the raised pace"
    next_race
    expect_board_turn "$PLAYER1" first
    pick_horse 4
    stake "$money1" "$money1" "$(money "$money1 + 0.01")"
    expect_board_turn "$PLAYER2" later
    pick_horse 1
    stake "$money2" 50
    wait_true "the race track" 10 track_shown || give_up
    # Wait for a horse to have moved off the start.
    wait_true "a horse past the start" 10 horse_past_start || give_up
    expect_lane_colours
    while_the_race_runs
    tm send-keys Escape

    CURRENT="session 2: the player who staked everything is out"
    # Esc: horse 1 counts as the winner and every wager is 0, so the stakes are lost; the
    # player with $0 is named in the box and the game ends without the standings menu.
    local tail=" HAS LOST ALL HIS/HER MONEY."
    wait_cells 11 31 "$PLAYER1$tail" || give_up
    snapshot
    expect_snap 1 25 "Mud Glider Wins!" 40 "the winner's line after Esc"
    expect_snap 3 59 "-  \$ 0 " "" "player 1's mark and amount after Esc"
    expect_snap 4 59 "+  \$ 0 " "" "player 2's mark and amount after Esc (horse 1 backed)"
    expect_snap 8 14 "╔$(repeat ═ 53)╗" F0 "the message box's top"
    expect_snap 14 14 "╚$(repeat ═ 53)╝" F0 "the message box's bottom"
    expect_snap 11 17 "IT LOOKS LIKE " F0 "the broke message"
    # A fourteen-letter name runs the message past the box's right border, to column 72.
    expect_snap 11 31 "$PLAYER1$tail" F0 "the broke player's name and the message's end"
    expect_snap 4 24 "   " "" "no menu arrow under the message"
    expect_eq "$(snap_colours 4 24 3)" "707070" "the colours where the menu arrow would stand"
    expect_eq "$(pane_format '#{cursor_flag}')" 0 "no cursor mark on the message"
    expect_pointer hidden 10 30 F0
    go_on_after_broke

    CURRENT="session 2: back in the main menu"
    expect_main_menu 2 100 15
    expect_pointer shown 4 14 74
    quit_from_main_menu
    expect_farewell

    CURRENT="the files left in the folder"
    expect_eq "$(cd "$RUN" && ls -A | tr '\n' ' ')" \
        "GLID.CFG GLID1.SCN GLID2.SCN GLID3.SCN GLID4.SCN GLID5.SCN $SAVE_FILE " \
        "the folder holds the images, the settings and the one saved game, no temporary file"
    expect_file "$RUN/GLID.CFG" '2,100,0\r\n' "the settings file (the pace raised in play was not saved)"
    expect_file "$RUN/$SAVE_FILE" "$SAVED" "the game saved last, unchanged since"
    for image in GLID1.SCN GLID2.SCN GLID3.SCN GLID4.SCN GLID5.SCN; do
        cmp -s "$BUILD/run/$image" "$RUN/$image" || fail "$image changed"
    done
}
