// A new game: every slot gets its starting money and the players type their names in the
// message box over the main menu; an empty first name gives up.
#include <array>
#include <string>

#include "console/announce.h"
#include "console/input.h"
#include "console/line_input.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "console/waits.h"
#include "core/flow.h"
#include "core/game_state.h"
#include "core/payout.h"
#include "core/race.h"
#include "screens/screens.h"

namespace {

constexpr int kPromptRow = 11;
constexpr int kPromptColumn = 17;
// Clears columns 17 to 45 of the box before each prompt.
inline const std::string kPromptBlanks(29, ' ');

// Each prompt is 21 characters, so the typing always starts at column 38.
constexpr std::array<const char*, kMaxPlayers> kNamePrompts = {
    "Player one's name?   ", "Player two's name?   ", "Player three's name? ",
    "Player four's name?  ", "Player five's name?  ",
};

std::string askName(const GameState& state, int slot);

Entry newGame(GameState& state) {
    state.returnScreen = ScreenId::Standings;
    reseedFromTime(state);
    hidePointer();
    giveStartingMoney(state);
    drawMessageBox();
    state.players[0].name = askName(state, 0);
    if (state.players[0].name.empty()) return Entry::showMainMenu;
    for (int slot = 1; slot < state.options.playerCount; ++slot) {
        state.players[slot].name = askName(state, slot);
    }
    // Slots that were not asked keep their old names, cut and upper-cased like the new ones.
    for (Player& player : state.players) player.name = fittedPlayerName(player.name);
    tellPlayers(playerTurn(state, -1));
    return Entry::showStandings;
}

// The message box leaves the colours at bright white on black for the prompt and the typing.
// A later prompt blanks the name typed before it first, which may reach past the cleared
// columns.
std::string askName(const GameState& state, int slot) {
    const PlayerTurn turn(playerTurn(state, slot, slot));
    if (slot > 0) blankLastReply();
    moveCursor(kPromptRow, kPromptColumn);
    writeText(kPromptBlanks);
    moveCursor(kPromptRow, kPromptColumn);
    announce(platform::AnnouncementKind::Prompt, spokenText(kNamePrompts[slot]));
    return inputText(kNamePrompts[slot]);
}

}  // namespace

void registerNewGame() { registerEntry(Entry::newGame, newGame); }
