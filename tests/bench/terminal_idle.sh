#!/bin/bash
# Whole-process measures of the terminal back end under tmux: CPU used by the test card sitting
# idle for a while (from /proc/<pid>/stat, user + system time), key-to-screen latency as tmux
# itself shows it (send-keys, then the pane read back), then game_idle.sh: the game's idle CPU
# in each of its waiting screens.
#   tests/bench/terminal_idle.sh BUILD_DIR [SECONDS]     (default 10)
set -u
BUILD=$(cd "${1:?usage: $0 BUILD_DIR [SECONDS]}" && pwd)
SECONDS_IDLE=${2:-10}
SOCKET="mg-bench-$$-0"
STARTS=0
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mg-bench.XXXXXX")
tm() { tmux -L "$SOCKET" "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$WORK"' EXIT
TICKS=$(getconf CLK_TCK)

# Each program gets a tmux server of its own.
start() {
    tm kill-server >/dev/null 2>&1
    STARTS=$((STARTS + 1))
    SOCKET="mg-bench-$$-$STARTS"
    tm -f /dev/null start-server \; set -g escape-time 0 \; \
        new-session -d -x 80 -y 25 -c "$WORK" "env TERM=tmux-256color LC_ALL=C.UTF-8 sh -c '$1; exec sleep 600'"
}

wait_for() {
    for _ in $(seq 1 200); do
        if tm capture-pane -p | grep -qF -- "$1"; then return 0; fi
        sleep 0.05
    done
    echo "gave up waiting for: $1" >&2
    return 1
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_nanoseconds() { awk '{print $1}' "/proc/$1/schedstat"; }

idle_cpu() {
    local name=$1 command=$2 ready=$3 pid before after
    start "$command"
    wait_for "$ready" || return
    sleep 0.5
    # By session and by the program's own command line: a login shell of sh runs the pane's
    # command under sh -c, so the card may be the pane's grandchild.
    pid=$(pgrep -s "$(tm display-message -p '#{pane_pid}')" -f '^[^ ]*mudglider-termcheck' | head -n 1)
    before=$(cpu_ticks "$pid")
    local before_ns after_ns
    before_ns=$(cpu_nanoseconds "$pid")
    sleep "$SECONDS_IDLE"
    after=$(cpu_ticks "$pid")
    after_ns=$(cpu_nanoseconds "$pid")
    awk -v t=$((after - before)) -v hz="$TICKS" -v s="$SECONDS_IDLE" -v n="$name" \
        -v ns=$((after_ns - before_ns)) \
        'BEGIN { printf "%-26s idle %ss: %.3f CPU-seconds by /proc/pid/stat (%d ticks of 1/%d s); %.5f s by schedstat\n", n, s, t / hz, t, hz, ns / 1e9 }'
}

tmux_latency() {
    local rounds=${1:-50} i start_ns end_ns samples=()
    start "$BUILD/mudglider-termcheck"
    wait_for "Esc twice leaves" || return
    for i in $(seq 1 "$rounds"); do
        start_ns=$(date +%s%N)
        tm send-keys a
        until tm capture-pane -p | grep -qF "Key #$i: 97"; do
            if [ $(($(date +%s%N) - start_ns)) -gt 5000000000 ]; then
                echo "no echo of key $i" >&2
                return
            fi
        done
        end_ns=$(date +%s%N)
        samples+=($(((end_ns - start_ns) / 1000)))
    done
    printf '%s\n' "${samples[@]}" | sort -n | awk -v n="$rounds" \
        '{ v[NR] = $1 } END { printf "%-26s %d keys: median %d us, 90%% %d us (includes tmux send-keys and capture-pane)\n", "key-to-screen under tmux", n, v[int((NR + 1) / 2)], v[int(NR * 0.9)] }'
}

idle_cpu "test card (blinking)" "$BUILD/mudglider-termcheck" "Esc twice leaves"
tmux_latency 50
# The game itself, in every screen that waits.
if [ -x "$BUILD/mudglider" ] && [ -d "$BUILD/run" ]; then
    bash "$(dirname "$0")/game_idle.sh" "$BUILD" "$SECONDS_IDLE"
fi
