#!/bin/bash
# The game's command line as GNU programs read theirs: each case's exit status, what goes to
# standard output and to standard error, and that nothing is written in the folder it runs in;
# a write error on standard output; the copyright line of --version against the licence. None of them starts the
# game, so no terminal is needed.
#   command_line_test.sh GAME VERSION
set -u
GAME=$(realpath "${1:?usage: $0 GAME VERSION}")
VERSION=${2:?usage: $0 GAME VERSION}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mg-cli.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAILURES=0

# arguments (one string, split on blanks) | status | standard output | standard error: each a
# grep -E pattern over the whole stream joined by "|", or "-" for empty
TRY="Try 'mudglider --help' for more information\."
CASES=(
    "--help|0|^Usage: mudglider \[--dir DIR\]\|.*  --dir DIR .*\|  -h, --help .*\|  -V, --version .*|-"
    "-h|0|^Usage: mudglider |-"
    "--version|0|^mudglider \(MudGlider\) $VERSION\|Copyright \(C\) [0-9]{4} .*\|License MIT: .*\|This is free software: .*\|There is NO WARRANTY, to the extent permitted by law\.\|$|-"
    "-V|0|^mudglider \(MudGlider\) $VERSION\||-"
    "-hV|0|^Usage: |-"
    "--ver|0|^mudglider \(MudGlider\) |-"
    "--he|0|^Usage: |-"
    "--dir|2|-|^mudglider: option '--dir' requires an argument\|$TRY\|$"
    "--dir=|2|-|^mudglider: --dir needs the name of a folder\|$TRY"
    "--bogus|2|-|^mudglider: unrecognized option '--bogus'\|$TRY\|$"
    "--bogus value|2|-|^mudglider: unrecognized option '--bogus'\|$TRY"
    "--help=yes|2|-|^mudglider: option '--help' doesn't allow an argument\|$TRY"
    "--font x.psf|2|-|^mudglider: unrecognized option '--font'\|$TRY"
    "-x|2|-|^mudglider: invalid option -- 'x'\|$TRY"
    "play|2|-|^mudglider: unexpected argument 'play'\|$TRY"
    "play --help|2|-|^mudglider: unexpected argument 'play'\|$TRY"
    "-- --help|2|-|^mudglider: unexpected argument '--help'\|$TRY"
    "--dir $WORK/nowhere|1|-|^mudglider: Cannot use $WORK/nowhere as the game folder: No such file or directory\|$"
    "--d $WORK/nowhere|1|-|^mudglider: Cannot use $WORK/nowhere as the game folder: "
    "--dir $WORK/nowhere --|1|-|^mudglider: Cannot use $WORK/nowhere as the game folder: "
    "--version --bogus|2|-|^mudglider: unrecognized option '--bogus'\|"
    "--version --help|0|^Usage: |-"
    "--dir $WORK/nowhere --version|0|^mudglider \(MudGlider\) |-"
)
joined() { tr '\n' '|' <"$1"; }
check_stream() {  # FILE PATTERN WHAT
    if [ "$2" = "-" ]; then
        [ -s "$1" ] && { echo "FAIL [$CASE]: $3 not empty: $(joined "$1")"; FAILURES=$((FAILURES + 1)); }
    elif ! joined "$1" | grep -qE -- "$2"; then
        echo "FAIL [$CASE]: $3 does not match $2: $(joined "$1")"
        FAILURES=$((FAILURES + 1))
    fi
}

mkdir "$WORK/here"
for entry in "${CASES[@]}"; do
    IFS='|' read -r CASE status out err <<<"${entry//\\|/$'\x1f'}"
    out=${out//$'\x1f'/\\|} err=${err//$'\x1f'/\\|}
    # shellcheck disable=SC2086
    (cd "$WORK/here" && XDG_DATA_HOME="$WORK/xdg" exec "$GAME" $CASE >"$WORK/out" 2>"$WORK/err")
    got=$?
    if [ "$got" != "$status" ]; then
        echo "FAIL [$CASE]: status $got, want $status"
        FAILURES=$((FAILURES + 1))
    fi
    check_stream "$WORK/out" "$out" "standard output"
    check_stream "$WORK/err" "$err" "standard error"
    if [ -n "$(ls -A "$WORK/here")" ] || [ -e "$WORK/xdg" ]; then
        echo "FAIL [$CASE]: files were written"
        FAILURES=$((FAILURES + 1))
    fi
done

# A write error on standard output ends the program with status 1 and says so.
if [ -w /dev/full ]; then
    for CASE in --help --version; do
        (cd "$WORK/here" && exec "$GAME" $CASE >/dev/full 2>"$WORK/err")
        got=$?
        [ "$got" = 1 ] || { echo "FAIL [$CASE >/dev/full]: status $got, want 1"; FAILURES=$((FAILURES + 1)); }
        check_stream "$WORK/err" "^mudglider: write error: " "standard error"
    done
fi
# The copyright line is the licence's.
LICENCE_LINE=$(sed -n 's/^Copyright (c) //p' "$(dirname "$0")/../LICENSE")
"$GAME" --version | grep -qxF "Copyright (C) $LICENCE_LINE" ||
    { echo "FAIL: the version's copyright line is not the licence's ($LICENCE_LINE)"; FAILURES=$((FAILURES + 1)); }

if [ "$FAILURES" -ne 0 ]; then echo "$FAILURES check(s) failed"; exit 1; fi
echo "all checks passed"
