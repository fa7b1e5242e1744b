// The wager: the picked horse is recorded, the stake asked for until it lies between the
// smallest wager and the player's money, and taken from the money at once.
#include <string>

#include "console/announce.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "console/line_input.h"
#include "console/number_text.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "core/flow.h"
#include "core/game_state.h"
#include "core/payout.h"
#include "screens/announcements.h"
#include "screens/wager_entry.h"

namespace {

constexpr int kQuestionRow = 24;
constexpr int kQuestionColumn = 15;
constexpr int kTextColor = 15;
constexpr int kBlack = 0;
inline constexpr const char* kQuestionStart = "You have ";
inline constexpr const char* kQuestionEnd = ". ";
inline constexpr const char* kWagerPrompt = "How much shall you wager? $";
// Wipes columns 15 to 73: the question, the reply and the board's turn line.
constexpr int kClearingBlanks = 59;

// "$1000": the money's screen text without the blank of its sign position.
std::string moneyText(double money) {
    std::string text = numberText(money);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return "$" + text;
}

// Asking again, the refused reply's cells are blanked first: a shorter reply would otherwise
// show the end of the old one after it ($6000 for a stake of 60).
double askWager(const Player& player, bool again) {
    setColor(kTextColor, kBlack);
    if (again) blankLastReply();
    moveCursor(kQuestionRow, kQuestionColumn);
    writeText(kQuestionStart);
    writeText(moneyText(player.money));
    writeText(kQuestionEnd);
    announce(platform::AnnouncementKind::Prompt, wagerPromptWords(player, again));
    return inputNumber(kWagerPrompt);
}

}  // namespace

Entry enterWager(GameState& state, int horse) {
    const int slot = state.currentPlayer;
    Player& player = state.players[slot];
    const PlayerTurn staking(playerTurn(state, slot, kMaxPlayers, horse));
    player.betHorse = horse;
    player.wager = askWager(player, false);
    while (!wagerAcceptable(player, player.wager)) player.wager = askWager(player, true);

    setColor(kTextColor, kBlack);
    moveCursor(kQuestionRow, kQuestionColumn);
    writeLine(std::string(kClearingBlanks, ' '));
    placeWager(player);
    announce(platform::AnnouncementKind::Bet, betWords(player));

    if (slot < state.options.playerCount - 1) {
        state.currentPlayer = static_cast<std::int16_t>(slot + 1);
        return Entry::runBettingTurn;
    }
    hidePointer();
    return Entry::runRace;
}
