// Players' names as the game keeps them.
#include "core/game_state.h"

#include "console/keyboard.h"

std::string fittedPlayerName(const std::string& typed) {
    return upperCase(typed.substr(0, kLongestName));
}
