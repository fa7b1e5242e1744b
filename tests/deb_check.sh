#!/bin/bash
# The Debian package that `make deb` builds: the files it holds and nothing else, the libraries
# it depends on, and the game unpacked from it into a scratch root with dpkg -x and started from
# an empty folder in tmux: the main menu, the settings saved in the per-user folder, a quit.
#   deb_check.sh BUILD_DIR PACKAGE.deb   (BUILD_DIR: a build with the end-to-end test tools)
source "$(dirname "$0")/e2e/lib.sh" "$1"
DEB=$(realpath "${2:?usage: $0 BUILD_DIR PACKAGE.deb}")
need dpkg-deb

CURRENT="the package's files"
files=$(dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
window=0
grep -qx usr/bin/mudglider-window <<<"$files" && window=1
table=0
grep -qx usr/bin/mudglider-table <<<"$files" && table=1
expected=$( {
    printf '%s\n' usr/bin/mudglider usr/share/games/mudglider/GLID.CFG \
        usr/share/man/man6/mudglider.6 usr/share/doc/mudglider/README.md \
        usr/share/doc/mudglider/LICENSE usr/share/doc/mudglider/copyright
    for n in 1 2 3 4 5; do echo "usr/share/games/mudglider/GLID$n.SCN"; done
    if [ "$window" -eq 1 ]; then
        printf '%s\n' usr/bin/mudglider-window usr/share/applications/mudglider.desktop \
            usr/share/icons/hicolor/scalable/apps/mudglider.svg
    fi
    if [ "$table" -eq 1 ]; then echo usr/bin/mudglider-table; fi
} | sort)
expect_eq "$(tr '\n' ' ' <<<"$files")" "$(tr '\n' ' ' <<<"$expected")" "the files in the package"
expect_eq "$(dpkg-deb -f "$DEB" Package)" mudglider "the package's name"

CURRENT="the package's dependencies"
depends=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $depends"
grep -qE '(^|, )(libtinfo6|libncursesw6)( |,|$)' <<<"$depends" || fail "no ncurses library in: $depends"
if [ "$window" -eq 1 ]; then
    grep -qE '(^|, )libsdl2-2\.0-0( |,|$)' <<<"$depends" || fail "no SDL2 in: $depends"
    grep -qE '(^|, )console-data( |,|$)' <<<"$depends" || fail "no console-data in: $depends"
fi
if [ "$table" -eq 1 ]; then
    grep -qE '(^|, )libqrencode4( |,|$)' <<<"$depends" || fail "no libqrencode in: $depends"
fi
dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/share/doc/mudglider/copyright |
    grep -q "console-data" || fail "the copyright file does not name the console font's package"

CURRENT="the game unpacked into a scratch root"
chmod 755 "$WORK"
dpkg -x "$DEB" "$WORK/root"
mkdir "$WORK/empty"
expect_eq "$("$WORK/root/usr/bin/mudglider" --version | head -n 1)" \
    "mudglider (MudGlider) $(dpkg-deb -f "$DEB" Version)" "the version"
start_pane 80 25 tmux-256color "cd empty && XDG_DATA_HOME='$WORK/xdg' '$WORK/root/usr/bin/mudglider'"
wait_for "Welcome to the track!" 10 || give_up
tm send-keys a c q
wait_for "DO YOU REALLY WANT TO QUIT?" || give_up
tm send-keys y
wait_for "EXIT=0" || give_up
expect_terminal_restored
expect_eq "$(od -An -c "$WORK/xdg/mudglider/GLID.CFG" | tr -s ' \n' ' ')" \
    "$(printf '1,55,10\r\n' | od -An -c | tr -s ' \n' ' ')" "the settings in the per-user folder"
expect_eq "$(ls -A "$WORK/empty" | wc -l)" 0 "files in the empty folder"

finish
