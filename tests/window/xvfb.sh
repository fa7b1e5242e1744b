# Shared steps of the scripts that run the window on a virtual X display: a work folder, an
# Xvfb of its own (it picks a free display number and writes it to a pipe), the game started in
# a copy of the build's game folder, and the clean-up of all of them on any way out.
#   WORK_NAME=name source tests/window/xvfb.sh BUILD_DIR
BUILD=$(cd "${1:?build folder}" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mudglider-${WORK_NAME:-window}-XXXXXX")
# The window remembers its size and modes in the configuration folder: a fresh one each run.
export XDG_CONFIG_HOME="$WORK/config"
XVFB_PID=""
GAME_PID=""
cleanup() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# Starts the display (XVFB_SCREEN, 1280x1024x24 unless set) and points DISPLAY at it; what Xvfb
# says goes to $WORK/xvfb.log. It keeps its state when its last client leaves, as a desktop's
# server does, so resources set by xrdb are there for the game started after.
start_xvfb() {
    mkfifo "$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local number
    read -r -t 10 number <"$WORK/display" || { echo "FAIL: Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }
    export DISPLAY=":$number"
    unset SDL_VIDEODRIVER WAYLAND_DISPLAY
}

# Copies the five images into $WORK/run with the given GLID.CFG contents (the build's own when
# none is given) and goes there.
make_game_folder() {
    mkdir "$WORK/run"
    cp "$BUILD"/run/GLID?.SCN "$WORK/run/"
    if [ $# -gt 0 ]; then printf '%s' "$1" >"$WORK/run/GLID.CFG"; else cp "$BUILD/run/GLID.CFG" "$WORK/run/"; fi
    cd "$WORK/run" || exit 1
}

# The id of the game's window once it is mapped, waiting up to 10 s; empty if it never came.
wait_for_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --name '^Mud Glider$' 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
