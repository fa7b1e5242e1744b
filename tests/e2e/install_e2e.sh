#!/bin/bash
# The installed game, in a real terminal: the tree `cmake --install` writes under a staging root
# holds the listed files and nothing else; started from an empty folder it plays in the per-user
# folder (settings, a save and a load there, nothing in the empty folder); --dir and a folder
# holding the images play exactly as the game always did, and a folder holding only GLID1.SCN
# takes the others from the installed images; with no images anywhere, or a folder short of
# images and none installed, it names the folders searched on standard error and ends with
# status 1, writing nothing; a read-only per-user folder ends start-up with the configuration
# error report.
source "$(dirname "$0")/lib.sh" "$1"

ROOT="$WORK/root"
PREFIX=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")
DATA="$ROOT$PREFIX/share/games/mudglider"
GAME="$ROOT$PREFIX/bin/mudglider"
MISSING="It seems you are missing a vital file (GLID?.SCN)."
SAVED=$'1\r\n"ANN",1000\r\n'
chmod 755 "$WORK"  # an ordinary user must reach the installed tree

CURRENT="installing under a staging root"
if ! DESTDIR="$ROOT" cmake --install "$BUILD" >"$WORK/install.log" 2>&1; then
    cat "$WORK/install.log"
    give_up
fi
expected_files() {
    printf '%s\n' bin/mudglider bin/mudglider-termcheck share/games/mudglider/GLID.CFG \
        share/man/man6/mudglider.6.gz share/man/man6/mudglider-termcheck.6.gz \
        share/doc/mudglider/README.md share/doc/mudglider/LICENSE
    for n in 1 2 3 4 5; do echo "share/games/mudglider/GLID$n.SCN"; done
    if [ -e "$BUILD/mudglider-window" ]; then
        printf '%s\n' bin/mudglider-window share/man/man6/mudglider-window.6.gz \
            share/applications/io.github.mudglider.mudglider.desktop \
            share/metainfo/io.github.mudglider.mudglider.metainfo.xml \
            share/icons/hicolor/scalable/apps/mudglider.svg
        for size in 16 22 24 32 48 64 128 256; do
            echo "share/icons/hicolor/${size}x$size/apps/mudglider.png"
        done
    fi
    if [ -e "$BUILD/mudglider-table" ]; then
        printf '%s\n' bin/mudglider-table share/man/man6/mudglider-table.6.gz
    fi
    if [ -e "$BUILD/mudglider-hall" ]; then
        printf '%s\n' bin/mudglider-hall share/man/man6/mudglider-hall.6.gz lib/systemd/system/mudglider-hall.service \
            share/doc/mudglider-hall/hall.md share/doc/mudglider-hall/hall-nginx.conf
    fi
}
expect_eq "$(cd "$ROOT$PREFIX" && find . -type f -o -type l | sed 's|^\./||' | sort | tr '\n' ' ')" \
    "$(expected_files | sort | tr '\n' ' ')" "the installed files"
expect_eq "$(find "$ROOT" -type f -o -type l | grep -vc "^$ROOT$PREFIX/")" 0 "files outside the prefix"
cmp -s "$DATA/GLID.CFG" "$(dirname "$0")/../../data/GLID.CFG" || fail "the installed GLID.CFG is not the default"

bytes_of() { od -An -c "$1" | tr -s ' \n' ' '; }
bytes_are() {  # FILE EXPECTED_BYTES WHAT
    expect_eq "$(bytes_of "$1" 2>&1)" "$(printf '%s' "$2" | od -An -c | tr -s ' \n' ' ')" "$3"
}
# The names and bytes of the plain files of a folder.
folder_state() { (cd "$1" && find . -type f | sort | xargs -r cksum); }
exit_status() {
    wait_until 'screen_text | grep -q "^EXIT="' "the program to end" "${1:-5}" || return 1
    screen_text | sed -n 's/^EXIT=\([0-9]*\).*/\1/p' | head -n 1
}

# One session: the odds accuracy raised to 55 and the settings saved, a one-player game, saved
# as "trip" and loaded again as "Trip", then a quit.
play_session() {
    wait_for "Welcome to the track!" 10 || return 1
    tm send-keys a
    wait_until 'cells_read 6 13 " 55 "' "accuracy 55" || return 1
    tm send-keys c
    tm send-keys n
    wait_for "Player one's name?" || return 1
    tm send-keys -l ann
    tm send-keys Enter
    wait_for "BETWEEN RACES" || return 1
    tm send-keys v
    wait_until 'cells_read 11 30 "FILE NAME (NO EXTENSION): "' "the save prompt" || return 1
    tm send-keys -l trip
    tm send-keys Enter
    wait_until 'cells_read 11 30 "FILE SAVED"' "FILE SAVED" || return 1
    tm send-keys m
    wait_for "Welcome to the track!" || return 1
    tm send-keys l
    wait_until 'cells_read 5 25 "FILE NAME (NO EXTENSION): "' "the load prompt" || return 1
    tm send-keys -l Trip
    tm send-keys Enter
    wait_until 'cells_read 13 39 "ANN"' "the loaded game's standings" || return 1
    tm send-keys q
    wait_for "DO YOU REALLY WANT TO QUIT?" || return 1
    tm send-keys y
    expect_eq "$(exit_status)" 0 "exit status of the quit"
    expect_terminal_restored
}
# What a session leaves in the folder it played in, besides any images there.
expect_session_files() {  # FOLDER
    bytes_are "$1/GLID.CFG" $'1,55,10\r\n' "the settings saved in $1"
    bytes_are "$1/TRIP.GL!" "$SAVED" "the game saved in $1"
}

# ---- from an empty folder: the per-user folder, the images from the installed tree ------------
CURRENT="from an empty folder"
mkdir -p "$WORK/empty"
start_pane 80 25 tmux-256color "cd empty && XDG_DATA_HOME='$WORK/xdg' '$GAME'"
if play_session; then
    expect_session_files "$WORK/xdg/mudglider"
    expect_eq "$(ls -A "$WORK/xdg/mudglider" | tr '\n' ' ')" "GLID.CFG TRIP.GL! " "the per-user folder"
    expect_eq "$(stat -c %a "$WORK/xdg/mudglider")" 700 "the per-user folder's mode"
fi
expect_eq "$(ls -A "$WORK/empty" | wc -l)" 0 "files in the empty folder"

# ---- the old way and --dir: a folder holding the images, exactly as before ------------------
# The same session in a copy of the installed images, once started there and once with --dir
# from elsewhere: the two folders end byte for byte alike, holding the images as they were, the
# settings and the save, and no per-user folder is made.
for way in old dir; do
    CURRENT="a folder holding the images ($way)"
    rm -rf "$WORK/$way"
    cp -r "$DATA" "$WORK/$way"
    rm "$WORK/$way/GLID.CFG"
    if [ "$way" = old ]; then
        start_pane 80 25 tmux-256color "cd $way && XDG_DATA_HOME='$WORK/xdg-$way' '$GAME'"
    else
        start_pane 80 25 tmux-256color "cd empty && XDG_DATA_HOME='$WORK/xdg-$way' '$GAME' --dir ../$way"
    fi
    play_session && expect_session_files "$WORK/$way"
    [ -e "$WORK/xdg-$way" ] && fail "a per-user folder was made"
done
# A folder of the old kind short of images takes the others from the installed images.
CURRENT="a folder holding GLID1.SCN but not the others"
mkdir -p "$WORK/short"
cp "$DATA/GLID1.SCN" "$WORK/short/"
start_pane 80 25 tmux-256color "cd short && XDG_DATA_HOME='$WORK/xdg-short' '$GAME'"
if wait_for "Welcome to the track!" 10; then
    tm send-keys q
    wait_for "DO YOU REALLY WANT TO QUIT?" && tm send-keys y
    expect_eq "$(exit_status)" 0 "exit status of the quit"
fi
expect_eq "$(ls -A "$WORK/short" | tr '\n' ' ')" "GLID.CFG GLID1.SCN " "the short folder"
[ -e "$WORK/xdg-short" ] && fail "a per-user folder was made"
rm -r "$WORK/short"

CURRENT="the old way and --dir alike"
expect_eq "$(folder_state "$WORK/dir")" "$(folder_state "$WORK/old")" "the two folders"
for n in 1 2 3 4 5; do
    cmp -s "$WORK/old/GLID$n.SCN" "$DATA/GLID$n.SCN" || fail "GLID$n.SCN changed"
done
expect_eq "$(ls -A "$WORK/empty" | wc -l)" 0 "files in the empty folder"

# ---- no images anywhere ---------------------------------------------------------------------
# The installed images moved away: from the empty folder, the message and the folders searched
# on standard error, nothing on standard output, status 1, and nothing written anywhere.
CURRENT="no images anywhere"
if [ -e "$PREFIX/share/games/mudglider/GLID1.SCN" ]; then
    echo "SKIP: the game is installed in $PREFIX on this machine; its images would be found"
else
    data_seen=$(cd "$DATA" && pwd -P)  # as the program finds it, from where it runs
    mv "$DATA" "$WORK/data-away"
    tree_before=$(find "$WORK" | sort)
    (cd "$WORK/empty" && XDG_DATA_HOME="$WORK/xdg-none" "$GAME" >"$WORK/out" 2>"$WORK/err")
    expect_eq "$?" 1 "the exit status"
    expect_eq "$(cat "$WORK/out")" "" "standard output"
    expect_eq "$(head -n 1 "$WORK/err")" "$MISSING" "the first line on standard error"
    expect_eq "$(tail -n +2 "$WORK/err" | tr '\n' '|')" \
        "Looked for GLID1.SCN to GLID5.SCN in:|  $WORK/xdg-none/mudglider|  $data_seen|  $PREFIX/share/games/mudglider|" \
        "the folders searched"
    rm "$WORK/out" "$WORK/err"
    expect_eq "$(find "$WORK" | sort)" "$tree_before" "what the work folder holds"

    # A folder of the old kind short of images ends the same way before anything is shown or
    # written, naming itself and the installed images.
    CURRENT="a folder holding GLID1.SCN but not the others, no images installed"
    mkdir "$WORK/short"
    cp "$WORK/data-away/GLID1.SCN" "$WORK/data-away/GLID3.SCN" "$WORK/short/"
    tree_before=$(find "$WORK" | sort)
    (cd "$WORK/short" && XDG_DATA_HOME="$WORK/xdg-none" "$GAME" >"$WORK/out" 2>"$WORK/err")
    expect_eq "$?" 1 "the exit status"
    expect_eq "$(cat "$WORK/out")" "" "standard output"
    expect_eq "$(head -n 1 "$WORK/err")" "$MISSING" "the first line on standard error"
    expect_eq "$(tail -n +2 "$WORK/err" | tr '\n' '|')" \
        "Looked for GLID1.SCN to GLID5.SCN in:|  $WORK/short|  $data_seen|  $PREFIX/share/games/mudglider|" \
        "the folders searched"
    rm "$WORK/out" "$WORK/err"
    expect_eq "$(find "$WORK" | sort)" "$tree_before" "what the work folder holds"
    rm -r "$WORK/short"
    mv "$WORK/data-away" "$DATA"
fi

# ---- a per-user folder the player may not write -----------------------------------------------
# Start-up cannot write the default GLID.CFG there: the configuration error report, status 1,
# and the folder left empty.
CURRENT="a read-only per-user folder"
AS_PLAYER=""
if [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv >/dev/null && setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
        AS_PLAYER="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    else
        AS_PLAYER="none"
    fi
fi
if [ "$AS_PLAYER" = none ]; then
    echo "SKIP: no way to run as an ordinary user here; the read-only folder is not tried"
else
    mkdir -p "$WORK/xdg-ro/mudglider"
    chmod 755 "$WORK/xdg-ro" "$WORK/empty"
    [ -n "$AS_PLAYER" ] && chown nobody:nogroup "$WORK/xdg-ro/mudglider"
    chmod 555 "$WORK/xdg-ro/mudglider"
    start_pane 80 25 tmux-256color "cd empty && XDG_DATA_HOME='$WORK/xdg-ro' $AS_PLAYER '$GAME'"
    expect_eq "$(exit_status 10)" 1 "exit status of the error report"
    if ! row_text 2 | grep -qE '^mudglider: Cannot write GLID\.CFG: .+'; then
        fail "the error report on row 2: $(row_text 2)"
    fi
    expect_terminal_restored
    expect_eq "$(ls -A "$WORK/xdg-ro/mudglider" | wc -l)" 0 "files in the read-only folder"
    chmod 755 "$WORK/xdg-ro/mudglider"
fi

finish
