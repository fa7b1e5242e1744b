# Shared helpers of the end-to-end tests: a private tmux server, a pane running one program,
# keys and mouse reports sent into it, and the pane read back with its colours.
# A test script sources this with the build folder as its first argument.

set -u
export LC_ALL=C.UTF-8

BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
PANECELLS="$BUILD/panecells"
TERMCHECK="$BUILD/mudglider-termcheck"
SOCKET_BASE="mg-e2e-$$-$RANDOM"
SOCKET="$SOCKET_BASE-0"
STARTS=0
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mg-e2e.XXXXXX")
PANE_WIDTH=80
PANE_HEIGHT=25
FAILURES=0
CURRENT="setup"

tm() { tmux -L "$SOCKET" "$@"; }

cleanup() {
    tmux -L "$SOCKET" kill-server >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

need() {
    for tool in "$@"; do
        if [ ! -x "$tool" ] && ! command -v "$tool" >/dev/null 2>&1; then
            echo "missing: $tool" >&2
            exit 1
        fi
    done
}
need tmux "$PANECELLS"

# Starts a fresh session of the given size running a shell command; the pane stays open after
# the command ends and shows its exit status as EXIT=n. TERM and the locale are set inside.
#   start_pane WIDTH HEIGHT TERM COMMAND [LOCALE]
start_pane() {
    PANE_WIDTH=$1
    PANE_HEIGHT=$2
    local term=$3 command=$4 locale=${5:-C.UTF-8}
    tm kill-server >/dev/null 2>&1
    STARTS=$((STARTS + 1))
    SOCKET="$SOCKET_BASE-$STARTS"  # a server of its own, never one still shutting down
    cat >"$WORK/run.sh" <<EOF
export TERM=$term LC_ALL=$locale LANG=$locale
ulimit -c 0
echo BEFORE-THE-PROGRAM
$command
echo EXIT=\$?
exec sleep 600
EOF
    tm -f /dev/null start-server \; set -g escape-time 0 \; set -g default-terminal "$term" \; \
        new-session -d -x "$PANE_WIDTH" -y "$PANE_HEIGHT" -c "$WORK" "sh $WORK/run.sh"
}

capture() { tm capture-pane -p -e -N >"$WORK/capture"; }
screen_text() { capture; "$PANECELLS" text "$PANE_WIDTH" <"$WORK/capture"; }
pane_format() { tm display-message -p "$1"; }
pane_pid() { tm display-message -p '#{pane_pid}'; }
# The process of the pane's session that pgrep's pattern matches (pane_program_pid -x mudglider):
# by session, since the pane's shell may run the program as its child or as a grandchild (a
# login shell of sh runs the pane's command under sh -c).
pane_program_pid() { pgrep -s "$(pane_pid)" "$@" | head -n 1; }

fail() {
    echo "FAIL [$CURRENT]: $*"
    echo "---- pane ----"
    screen_text | sed 's/^/| /'
    echo "--------------"
    FAILURES=$((FAILURES + 1))
}

# Waits until the pane shows the fixed text (anywhere), at most a timeout in seconds.
wait_for() {
    local text=$1 timeout=${2:-5}
    local deadline=$(($(date +%s%N) + timeout * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        if screen_text | grep -qF -- "$text"; then return 0; fi
        sleep 0.03
    done
    fail "waited ${timeout}s for: $text"
    return 1
}

# Waits until a shell condition holds.
wait_until() {
    local condition=$1 what=$2 timeout=${3:-5}
    local deadline=$(($(date +%s%N) + timeout * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        if eval "$condition"; then return 0; fi
        sleep 0.03
    done
    fail "waited ${timeout}s for: $what"
    return 1
}

# The characters of LENGTH cells from a 1-based terminal row and column (bash counts
# characters, not bytes, in a UTF-8 locale).
cells_text() {
    local row=$1 column=$2 length=$3 line
    line=$(screen_text | sed -n "${row}p")
    printf '%s' "${line:column-1:length}"
}
row_text() { screen_text | sed -n "${1}p"; }

# The colours of one cell as two characters, PC numbers: foreground 0-F, background 0-7.
cell_colours() {
    local row=$1 column=$2
    capture
    "$PANECELLS" attrs "$PANE_WIDTH" <"$WORK/capture" | sed -n "${row}p" |
        cut -c"$((2 * column - 1))-$((2 * column))"
}

expect_eq() {
    local got=$1 want=$2 what=$3
    if [ "$got" != "$want" ]; then fail "$what: got '$got', want '$want'"; fi
}

# The state a program must leave the terminal in: normal screen, no mouse reporting, cursor
# shown, keypad back in normal mode.
expect_terminal_restored() {
    expect_eq "$(pane_format '#{alternate_on}')" 0 "alternate screen after exit"
    expect_eq "$(pane_format '#{mouse_any_flag}#{mouse_button_flag}#{mouse_all_flag}#{mouse_standard_flag}#{mouse_sgr_flag}')" \
        00000 "mouse modes after exit"
    expect_eq "$(pane_format '#{cursor_flag}')" 1 "cursor shown after exit"
    expect_eq "$(pane_format '#{keypad_cursor_flag}')" 0 "cursor keys mode after exit"
    if ! screen_text | grep -qF BEFORE-THE-PROGRAM; then fail "the normal screen did not come back"; fi
}

# SGR mouse report for a 1-based terminal cell: press or release of button 0 (left) or 2.
mouse() {
    local button=$1 column=$2 row=$3 final=$4
    local sequence hex=""
    sequence=$(printf '\033[<%d;%d;%d%s' "$button" "$column" "$row" "$final")
    hex=$(printf '%s' "$sequence" | od -An -tx1 | tr -s ' \n' ' ')
    # shellcheck disable=SC2086
    tm send-keys -H $hex
}

# The pane read once, characters and colours, so that several cells come from one moment:
# $WORK/snapshot (text rows) and $WORK/snapattrs (colour rows).
snapshot() {
    capture
    "$PANECELLS" text "$PANE_WIDTH" <"$WORK/capture" >"$WORK/snapshot"
    "$PANECELLS" attrs "$PANE_WIDTH" <"$WORK/capture" >"$WORK/snapattrs"
}
# LENGTH cells of the last snapshot from a 1-based row and column, and their colours, two
# characters a cell, as cell_colours gives them.
snap_cells() {
    local row=$1 column=$2 length=$3 line
    line=$(sed -n "${row}p" "$WORK/snapshot")
    printf '%s' "${line:column-1:length}"
}
snap_colours() {
    local row=$1 column=$2 length=${3:-1}
    sed -n "${row}p" "$WORK/snapattrs" | cut -c"$((2 * column - 1))-$((2 * (column + length - 1)))"
}
trimmed() { sed 's/^ *//; s/ *$//' <<<"$1"; }

# The race track in the last snapshot: a horse at column c shows its dotted trail and the dot
# of its picture from column 2 to c; the race ends when a horse reaches column 69, and nothing
# moves after that. Sets FINISHED to the lanes at the finish.
lanes_finished() {
    local lane line dots
    dots=$(printf '%.0s.' {1..68})
    FINISHED=""
    for lane in 1 2 3 4 5 6 7 8 9; do
        line=$(sed -n "$((3 + 2 * lane))p" "$WORK/snapshot")
        if [ "${line:1:68}" = "$dots" ]; then FINISHED="$FINISHED $lane"; fi
    done
    FINISHED=${FINISHED# }
    [ -n "$FINISHED" ]
}
# A horse at the finish and the track standing still a tenth of a second later.
race_over() {
    snapshot
    lanes_finished || return 1
    sleep 0.1
    cp "$WORK/snapshot" "$WORK/snapshot.before"
    snapshot
    cmp -s "$WORK/snapshot" "$WORK/snapshot.before"
}

# True when the cells from a row and column read the text.
cells_read() { [ "$(cells_text "$1" "$2" "${#3}")" = "$3" ]; }

# Every later step builds on the one before it: once one step has failed, stop there.
give_up() {
    echo "giving up after: $CURRENT"
    FAILURES=$((FAILURES + 1))
    finish
}

finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}
