#!/usr/bin/env bash
# Runs every fuzz target of a checked build for a set time, several at once. Each starts from a
# copy of its seed corpus (tests/fuzz/corpus/NAME, the regression cases, and for the image
# loader the game's own images), so the inputs it finds never land in the source tree. A crash
# leaves its input as $BUILD/fuzz/NAME/crash-* and fails the run: copy it into
# tests/fuzz/regressions/NAME/ once it is fixed, so every build replays it.
#   [FUZZ_ONLY="name ..."] tools/run-fuzz.sh BUILD_DIR SECONDS [PARALLEL]
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: $0 BUILD_DIR SECONDS [PARALLEL]}" && pwd)
seconds=${2:?usage: $0 BUILD_DIR SECONDS [PARALLEL]}
parallel=${3:-2}

# The targets that save and load write a file per run: keep those files in memory if we can.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# FUZZ_ONLY="name ..." runs only those targets.
targets=()
for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
if [ -n "${FUZZ_ONLY:-}" ]; then read -ra targets <<<"$FUZZ_ONLY"; fi

run_one() {
    local name=$1 work
    work="$build/fuzz/$1"
    rm -rf "$work/corpus"
    mkdir -p "$work/corpus"
    cp tests/fuzz/corpus/"$name"/* "$work/corpus/" 2>/dev/null
    cp tests/fuzz/regressions/"$name"/* "$work/corpus/" 2>/dev/null
    if [ "$name" = screen_image_fuzz ]; then cp "$build"/run/*.SCN "$work/corpus/" 2>/dev/null; fi
    (cd "$work" && "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >log 2>&1)
    local status=$?
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$')
    if [ $status -eq 0 ]; then
        echo "$name: ${runs:-?} runs in ${seconds}s, no failures"
    else
        echo "$name: FAILED (status $status); the end of $work/log:"
        tail -n 40 "$work/log"
    fi
    echo "$status" >"$work/status"
}

for name in "${targets[@]}"; do
    if [ ! -x "$build/$name" ]; then echo "missing $build/$name (build with -DMG_FUZZ=ON)"; exit 1; fi
    rm -f "$build/fuzz/$name/status"
done
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
    run_one "$name" &
done
wait
failed=0
for name in "${targets[@]}"; do
    [ "$(cat "$build/fuzz/$name/status" 2>/dev/null)" = 0 ] || failed=1
done
exit $failed
