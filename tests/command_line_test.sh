#!/bin/bash
# The game's command line: each case's exit status, what goes to standard output and to
# standard error, and that nothing is written in the folder it runs in. None of them starts the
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
CASES=(
    "--help|0|^Usage: mudglider \[--dir DIR\]\|.*  --dir DIR .*\|  --help .*\|  --version .*|-"
    "--version|0|^mudglider \(MudGlider\) $VERSION\|$|-"
    "--dir|2|-|^mudglider: --dir needs the name of a folder\|Usage: mudglider "
    "--dir=|2|-|^mudglider: --dir needs the name of a folder\|Usage: "
    "--bogus|2|-|^mudglider: unknown option '--bogus', or its value is missing\|Usage: "
    "--bogus value|2|-|^mudglider: unknown option '--bogus'\|Usage: "
    "--font x.psf|2|-|^mudglider: unknown option '--font'\|Usage: "
    "-h|2|-|^mudglider: unexpected argument '-h'\|Usage: "
    "play|2|-|^mudglider: unexpected argument 'play'\|Usage: "
    "--|2|-|^mudglider: unexpected argument '--'\|Usage: "
    "--dir $WORK/nowhere|1|-|^mudglider: Cannot use $WORK/nowhere as the game folder: No such file or directory\|$"
    "--version --bogus|2|-|^mudglider: unknown option '--bogus', or its value is missing\|"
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

if [ "$FAILURES" -ne 0 ]; then echo "$FAILURES check(s) failed"; exit 1; fi
echo "all checks passed"
