// Players' names, and the pointer as the menus see it: one poll per pass kept in the game state,
// and the wait for a held button to be released so that each press acts once.
#include "core/game_state.h"

#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"

std::string fittedPlayerName(const std::string& typed) {
    return upperCase(typed.substr(0, kLongestName));
}

void pollPointer(GameState& state) { state.pointer = pollPointer(); }

void waitForButtonsUp(GameState& state, bool watchRight) {
    auto held = [&] { return state.pointer.left || (watchRight && state.pointer.right); };
    while (held()) {
        pollPointer(state);
        if (held()) waitForPointerEvent();
    }
}
