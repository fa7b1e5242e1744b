// The screens' words for the announcements.
#include "screens/announcements.h"

#include <cmath>
#include <cstdio>

#include "console/announce.h"
#include "core/payout.h"

namespace {

// Inserts commas from the right, so positions still to come stay valid: 1234567 becomes 1234,567
// at index 4, then 1,234,567 at index 1.
std::string groupedThousands(long long whole) {
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return (whole < 0 ? "-" : "") + digits;
}

// A whole number as its digits, any other to two places.
std::string numberWords(double value) {
    // A fortune past what whole cents in a long long hold (a crafted save's): digits and exponent.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        // The longest result, with sign, point, 16 digits and a three-digit exponent, fits in 32
        // characters. Infinities and NaN come here too, since they cannot be cast to an integer.
        char text[32];
        std::snprintf(text, sizeof text, "%.16g", value);
        return text;
    }
    // Rounding to cents before splitting lets a fraction carry into the whole part: 1.999 becomes
    // 200 cents and reads "2". 62.5 becomes 6250 cents, whose remainder 50 gives ".50" after 62.
    const double cents = std::round(value * 100);
    if (std::fmod(cents, 100) == 0) return groupedThousands(static_cast<long long>(cents / 100));
    const int hundredths = static_cast<int>(std::fabs(std::fmod(cents, 100)));
    const std::string fraction = std::string(".") + char('0' + hundredths / 10) + char('0' + hundredths % 10);
    return groupedThousands(static_cast<long long>(std::trunc(cents / 100))) + fraction;
}

// The index counts from 0, unlike the horse numbers that are spoken.
std::string horseName(const GameState& state, int index) { return state.horses[index].name; }

}  // namespace

std::string moneyWords(double money) { return "$" + numberWords(money); }

// Takes the spoken number, from 1, and subtracts 1 for the array: horse 2 reads horses[1].
std::string horseWords(const GameState& state, int horse) {
    return "Horse " + std::to_string(horse) + ", " + horseName(state, horse - 1) + ", odds " +
           numberWords(state.horses[horse - 1].odds);
}

std::string betWords(const Player& player) {
    return player.name + ": " + moneyWords(player.wager) + " on horse " + numberWords(player.betHorse);
}

std::string wagerPromptWords(const Player& player, bool again) {
    const std::string question = "How much shall you wager? You have " + moneyWords(player.money) + ".";
    if (!again) return question;
    return "A stake is " + moneyWords(kSmallestWager) + " to " + moneyWords(player.money) + ". " + question;
}

std::string resultWords(const GameState& state, int slot) {
    const Player& player = state.players[slot];
    const std::string has = "has " + moneyWords(player.money);
    // Without a stake there is nothing won or lost to tell, so betResult is not asked.
    if (player.wager <= 0) return player.name + " " + has;
    const BetResult result = betResult(state, slot);
    return player.name + (result.won ? " wins " : " loses ") + moneyWords(result.amount) + " and " + has;
}

// Places hold array indices from 0, so they go to horseName unshifted; the first three must be
// filled.
std::string raceCallWords(const GameState& state, const Places& places, RaceCall call) {
    const std::string first = horseName(state, places[0]);
    const std::string second = horseName(state, places[1]);
    const std::string third = horseName(state, places[2]);
    if (call == RaceCall::NewLeader)
        return first + " takes the lead, then " + second + " and " + third;
    return first + " leads, " + second + " second, " + third + " third";
}

// Looks the row up among the menu's setting lines to decide whether the row below belongs to the
// announcement.
void announceMenuLine(const Menu& menu, int row) {
    bool setting = false;
    for (const SettingLine& line : menu.settings) setting = setting || line.cursorRow == row;
    announceMenuLine(row, menu.arrow.column, setting);
}

// Takes the words from the screen's rows, so a changed value must be written before this is
// called, as the setting steps do. With the arrow at column 24, the label ends at column 23.
void announceMenuLine(int row, int arrowColumn, bool setting) {
    std::string words = spokenRow(row, 1, arrowColumn - 1);
    if (setting) {
        const std::string range = spokenRow(row + 1, 1, arrowColumn - 1);
        // An empty row below adds nothing, which avoids a trailing comma.
        if (!range.empty()) words += ", " + range;
    }
    announce(platform::AnnouncementKind::Cursor, words);
}
