// Players' names as the game keeps them.
#include "core/game_state.h"

#include "console/keyboard.h"

// Cuts by bytes, one per character in code page 437; a shorter or empty name passes the cut whole.
std::string fittedPlayerName(const std::string& typed) {
    return upperCase(typed.substr(0, kLongestName));
}

platform::Turn playerTurn(const GameState& state, int slot, int named, int horse) {
    platform::Turn turn;
    // Slots count from 0 and players from 1: slot 2 is player 3, and 0 stands for nobody.
    turn.player = slot >= 0 ? slot + 1 : 0;
    turn.players = state.options.playerCount;
    for (int i = 0; i < kMaxPlayers && i < named && i < state.options.playerCount; ++i) {
        turn.names[static_cast<std::size_t>(i)] =
            fittedPlayerName(state.players[static_cast<std::size_t>(i)].name);
    }
    // Horse numbers start at 1, so 3 reads horses[2]. Any number outside 1 to 9 leaves the horse
    // fields at their defaults.
    if (horse >= 1 && horse <= kHorseCount) {
        const Horse& picked = state.horses[static_cast<std::size_t>(horse - 1)];
        turn.horse = horse;
        turn.horseName = picked.name;
        turn.odds = static_cast<int>(picked.odds);
    }
    return turn;
}
