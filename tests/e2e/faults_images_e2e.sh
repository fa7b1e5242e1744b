#!/bin/bash
# Screen images that cannot be loaded, in a real terminal: each of the five images missing, a
# folder, cut short or naming more than the screen, bad from the start or spoiled while the game
# runs. Each ends the game with the missing-file line and the folders it looked in on the
# normal screen, exit status 1 and the terminal given back; an image with bytes after its cells
# loads and the game goes on, and so does one the folder lacks, from the start or taken out
# while the game runs, which the installed images hold.
source "$(dirname "$0")/lib.sh" "$1"

GAME="$BUILD/mudglider"
need "$GAME"

MISSING="It seems you are missing a vital file (GLID?.SCN)."
FAREWELL="Thank you for playing Mud Glider."
RUN="$WORK/run"

# A fresh copy of the run folder; pace 0 so that a race on the way is over in a moment.
fresh_run_folder() {
    rm -rf "$RUN"
    cp -r "$BUILD/run" "$RUN"
    printf '1,50,0\r\n' >"$RUN/GLID.CFG"
}

# What the folder holds: the names, and the bytes of every plain file.
folder_state() { (cd "$RUN" && ls -A | sort && find . -maxdepth 1 -type f -exec cksum {} + | sort); }

# Header bytes of a whole-screen image: marker, segment B800h, offset, length (little-endian).
header() {  # OFFSET_BYTES LENGTH_BYTES, as printf escapes
    printf '\xfd\x00\xb8%b%b' "$1" "$2"
}
cells_of() { tail -c +8 "$BUILD/run/$1"; }

# Puts a spoiled image in place of FILE. The new file is written beside it and renamed over it,
# so that a game running meanwhile never meets half of it.
spoil() {
    local kind=$1 file=$2 target="$RUN/$2" new="$RUN/.new-image"
    local good="$BUILD/run/$file"
    rm -rf "$new"
    case "$kind" in
        missing) rm -f "$target"; return ;;
        folder) rm -f "$target"; mkdir "$target"; return ;;
        empty) : >"$new" ;;
        header-only) head -c 7 "$good" >"$new" ;;
        half-data) head -c 2007 "$good" >"$new" ;;
        one-byte-short) head -c 4006 "$good" >"$new" ;;
        bytes-after) { cat "$good"; printf 'bytes after the cells\r\n\032more'; } >"$new" ;;
        length-past-screen) { header '\x00\x00' '\xa1\x0f'; cells_of "$file"; printf 'x'; } >"$new" ;;  # 4001
        offset-past-start) { header '\x02\x00' '\xa0\x0f'; cells_of "$file"; printf 'xx'; } >"$new" ;;
        *) echo "unknown fault $kind" >&2; exit 2 ;;
    esac
    mv -f "$new" "$target"
}

# Whether a fault still lets the image load: bytes after the cells are never read, and an image
# the game folder lacks, from the start or since, comes from the installed images (for the
# program in the build tree, its run folder).
loads() { [ "$1" = bytes-after ] || [ "$1" = missing ]; }

# The status the pane printed once the game has ended, or nothing after a timeout.
exit_status() {
    wait_until 'screen_text | grep -q "^EXIT="' "the game to end" "${1:-5}" || return 1
    screen_text | sed -n 's/^EXIT=\([0-9]*\).*/\1/p' | head -n 1
}

# In mid-game cases the image is spoiled at the moment the route passes here; in start-up
# cases it was spoiled before the game started.
spoil_point() {
    if [ "$MODE" = mid-game ]; then
        spoil "$KIND" "$IMAGE"
        folder_state >"$WORK/state.before"
    fi
}

wait_menu() { wait_for "Welcome to the track!" "${1:-5}"; }
wait_quit_dialog() { wait_for "DO YOU REALLY WANT TO QUIT?"; }
wait_standings() { wait_for "BETWEEN RACES"; }
new_game_to_standings() {
    wait_menu 10 || return 1
    tm send-keys n
    wait_for "Player one's name?" || return 1
    tm send-keys -l ann
    tm send-keys Enter
    wait_standings
}
standings_to_wager() {
    tm send-keys n
    wait_for "ANN'S TURN" || return 1
    tm send-keys 1
    wait_for "How much shall you wager?" || return 1
    tm send-keys -l 50
}

# Each route drives the game to the screen that loads the image: it passes spoil_point just
# before the key that draws that screen, and then presses it. Where it is cheap, the mid-game
# route first shows the same screen once with the good image, so nothing may be kept from it.
route_GLID3() {  # the main menu
    if [ "$MODE" = start-up ]; then return 0; fi
    wait_menu 10 || return 1
    tm send-keys q
    wait_quit_dialog || return 1
    spoil_point
    tm send-keys n  # stay: the main menu is drawn anew
}
route_GLID5() {  # the quit dialog
    wait_menu 10 || return 1
    if [ "$MODE" = mid-game ]; then
        tm send-keys q
        wait_quit_dialog || return 1
        tm send-keys n
        wait_menu || return 1
    fi
    spoil_point
    tm send-keys q
}
route_GLID1() {  # the standings
    wait_menu 10 || return 1
    tm send-keys n
    wait_for "Player one's name?" || return 1
    tm send-keys -l ann
    if [ "$MODE" = mid-game ]; then
        tm send-keys Enter
        wait_standings || return 1
        tm send-keys q
        wait_quit_dialog || return 1
        spoil_point
        tm send-keys n  # stay: the standings are drawn anew
        return 0
    fi
    tm send-keys Enter
}
route_GLID4() {  # the betting board
    new_game_to_standings || return 1
    spoil_point
    tm send-keys n
}
route_GLID2() {  # the race
    new_game_to_standings || return 1
    standings_to_wager || return 1
    spoil_point
    tm send-keys Enter
}

# The colours of a cell as the image file gives them, in the pane's form: foreground 0-F,
# background 0-7.
image_colours() {
    local file=$1 row=$2 column=$3 attribute
    attribute=$(od -An -tu1 -j $((7 + ((row - 1) * 80 + column - 1) * 2 + 1)) -N1 "$BUILD/run/$file")
    printf '%X%d' $((attribute & 15)) $(((attribute >> 4) & 7))
}

# A cell of each image's own artwork that the game never writes over: the first letter of a
# title.
declare -A ART_CELL=([GLID1.SCN]="2 3" [GLID2.SCN]="2 25" [GLID3.SCN]="2 31" [GLID4.SCN]="1 32"
    [GLID5.SCN]="5 27")
expect_artwork_colours() {
    local cell
    read -r -a cell <<<"${ART_CELL[$IMAGE]}"
    expect_eq "$(cell_colours "${cell[@]}")" "$(image_colours "$IMAGE" "${cell[@]}")" \
        "the artwork's colours at ${cell[*]}"
}

# After an image that loads: the screen it belongs to is up in the image's colours, and the
# game goes on to a normal quit from there.
go_on_GLID3() {
    wait_menu || return 1
    expect_artwork_colours
    tm send-keys q
    wait_quit_dialog || return 1
    tm send-keys y
}
go_on_GLID5() {
    wait_quit_dialog || return 1
    expect_artwork_colours
    tm send-keys y
}
go_on_GLID1() {
    wait_standings || return 1
    wait_for "ANN" || return 1
    expect_artwork_colours
    tm send-keys q
    wait_quit_dialog || return 1
    tm send-keys y
}
go_on_GLID4() {
    wait_for "PLACE YOUR BETS" || return 1
    wait_for "ANN'S TURN" || return 1
    expect_artwork_colours
    tm send-keys 1
    wait_for "How much shall you wager?" || return 1
    tm send-keys -l 50
    tm send-keys Enter
    wait_for "AND THEY'RE OFF!" || return 1
    go_on_GLID2
}
go_on_GLID2() {
    wait_for "AND THEY'RE OFF!" || return 1
    [ "$IMAGE" = GLID2.SCN ] && expect_artwork_colours
    tm send-keys Escape  # calls the race off, or ends the wait after the finish
    wait_for "Wins!" || return 1
    tm send-keys q
    wait_quit_dialog || return 1
    tm send-keys y
}

run_case() {
    IMAGE=$1 KIND=$2 MODE=$3
    CURRENT="$IMAGE $KIND at $MODE"
    fresh_run_folder
    if [ "$MODE" = start-up ]; then spoil "$KIND" "$IMAGE"; fi
    folder_state >"$WORK/state.before"
    start_pane 80 25 tmux-256color "cd run && $GAME"
    "route_${IMAGE%.SCN}" || return
    local status
    if loads "$KIND"; then
        "go_on_${IMAGE%.SCN}" || return
        status=$(exit_status) || { fail "the game did not end"; return; }
        expect_eq "$status" 0 "exit status after the quit"
        expect_eq "$(row_text 2 | sed 's/ *$//')" "$FAREWELL" "the farewell line"
    else
        status=$(exit_status) || { fail "the game did not end"; return; }
        expect_eq "$status" 1 "exit status of the missing-file ending"
        # Joined without line ends, so that a long folder name wrapped on the pane reads whole.
        expect_eq "$(screen_text | sed 's/ *$//' | tr -d '\n')" \
            "BEFORE-THE-PROGRAM${MISSING}Looked for GLID1.SCN to GLID5.SCN in:  $(cd "$RUN" && pwd -P)  $(cd "$BUILD/run" && pwd -P)EXIT=1" \
            "the pane after the ending"
        expect_eq "$(cell_colours 2 1)$(cell_colours 2 50)" "----" \
            "the line in the terminal's own colours"
    fi
    expect_terminal_restored
    folder_state >"$WORK/state.after"
    if ! cmp -s "$WORK/state.before" "$WORK/state.after"; then
        fail "the folder changed: $(diff "$WORK/state.before" "$WORK/state.after" | tr '\n' ' ')"
    fi
}

IMAGES="GLID1.SCN GLID2.SCN GLID3.SCN GLID4.SCN GLID5.SCN"

# Every image, every fault, from the start. (A current folder without GLID1.SCN is no game
# folder of the old kind: the game plays in the per-user folder then.)
for image in $IMAGES; do
    for kind in missing header-only half-data bytes-after length-past-screen; do
        [ "$image$kind" = GLID1.SCNmissing ] && continue
        run_case "$image" "$kind" start-up
    done
done
# The other faults, each on one image.
run_case GLID3.SCN empty start-up
run_case GLID1.SCN one-byte-short start-up
run_case GLID5.SCN offset-past-start start-up
run_case GLID4.SCN folder start-up

# Every image spoiled while the game runs: removed (the installed one is drawn), or replaced by
# a short, a long or an over-long file.
for image in $IMAGES; do
    for kind in missing half-data bytes-after length-past-screen; do
        run_case "$image" "$kind" mid-game
    done
done
run_case GLID2.SCN header-only mid-game
run_case GLID1.SCN folder mid-game

finish
