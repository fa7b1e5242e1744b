// The menus' pointer reading, kept in the game state, and the wait for the buttons' release.
#include "screens/menu_pointer.h"

#include "console/input.h"
#include "console/pointer.h"

void pollMenuPointer(GameState& state) { state.pointer = pollPointer(); }

void waitForButtonsUp(GameState& state, bool watchRight) {
    auto held = [&] { return state.pointer.left || (watchRight && state.pointer.right); };
    while (held()) {
        pollMenuPointer(state);
        if (held()) waitForPointerEvent();
    }
}
