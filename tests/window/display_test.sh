#!/bin/bash
# The window program without a display it can reach: it says so and exits 1, and never plays on
# in a window nobody can see (SDL's offscreen driver, which it falls back on by itself).
#   display_test.sh WINDOW_GAME
set -u
GAME=$(realpath "${1:?usage: $0 WINDOW_GAME}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mg-display.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
mkdir "$WORK/here" "$WORK/runtime"
chmod 700 "$WORK/runtime"

# An X display number that no server answers: neither its socket file nor an abstract socket.
number=$((7000 + $$ % 1000))
while [ -e "/tmp/.X11-unix/X$number" ] || grep -q "X11-unix/X$number\$" /proc/net/unix 2>/dev/null; do
    number=$((number + 1))
done

# display (DISPLAY's value, "-" for unset) | standard error: a grep -E pattern
CASES=(
    "-|^mudglider-window: there is no display to open the window on"
    ":$number|^mudglider-window: there is no display to open the window on .*:$number"
)
for entry in "${CASES[@]}"; do
    IFS='|' read -r display err <<<"$entry"
    args=(-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$WORK/runtime")
    [ "$display" != "-" ] && args+=(DISPLAY="$display")
    (cd "$WORK/here" && exec timeout 30 env "${args[@]}" XDG_DATA_HOME="$WORK/xdg" "$GAME" \
        >"$WORK/out" 2>"$WORK/err" </dev/null)
    got=$?
    if [ "$got" != 1 ]; then
        echo "FAIL [$display]: status $got, want 1 (124: still running in a window nobody sees)"
        FAILURES=$((FAILURES + 1))
    fi
    if ! grep -qE -- "$err" "$WORK/err"; then
        echo "FAIL [$display]: standard error does not match $err: $(tr '\n' '|' <"$WORK/err")"
        FAILURES=$((FAILURES + 1))
    fi
    if [ -s "$WORK/out" ]; then
        echo "FAIL [$display]: standard output not empty: $(tr '\n' '|' <"$WORK/out")"
        FAILURES=$((FAILURES + 1))
    fi
done

if [ "$FAILURES" -ne 0 ]; then echo "$FAILURES check(s) failed"; exit 1; fi
echo "all checks passed"
