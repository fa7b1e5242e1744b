#!/bin/bash
# The hall's command line: its help fits a terminal and names every option, the version, and
# misuse (an unknown option, a value out of range, a stray word) is status 2 with a hint.
#   hall_command_line_test.sh HALL_PROGRAM VERSION
set -u
HALL=${1:?usage: $0 HALL_PROGRAM VERSION}
VERSION=${2:?usage: $0 HALL_PROGRAM VERSION}
status=0
fail() { echo "FAIL: $*"; status=1; }

help=$("$HALL" --help) || fail "--help did not end with status 0"
wide=$(awk 'length > 79' <<<"$help")
[ -z "$wide" ] || fail "help lines wider than 79 columns: $wide"
for option in --listen --dir --max-tables --tables-per-address --idle-minutes --letter --behind-proxy \
              --table --page --help --version; do
    grep -q -- "  $option" <<<"$help" || fail "the help does not name $option"
done
[ "$("$HALL" --version)" = "mudglider-hall $VERSION" ] || fail "the version: $("$HALL" --version)"
for words in "--bogus" "--max-tables 0" "--tables-per-address x" "--idle-minutes 1441" "--letter I" \
             "--letter AB" "stray" "--listen"; do
    # shellcheck disable=SC2086
    answer=$("$HALL" $words 2>&1 >/dev/null)
    code=$?
    [ "$code" -eq 2 ] || fail "'$words' ended with status $code, not 2"
    grep -q "Try '.*--help' for more information." <<<"$answer" || fail "'$words' gave no hint: $answer"
done
[ "$status" -eq 0 ] && echo "the hall's command line is as it should be"
exit "$status"
