// The screens' announcements in words (console/announce.h): what each screen says as it comes,
// made from the game's state.
#pragma once

#include <string>

#include "core/game_state.h"
#include "core/race_call.h"
#include "screens/menu.h"

// Dollars as they are said: "$1,900", "$62.50".
std::string moneyWords(double money);

// The board's cursor on a horse (1 to 9): "Horse 2, Swampy, odds 10".
std::string horseWords(const GameState& state, int horse);
// "BOB: $100 on horse 5", for the current bet of the player.
std::string betWords(const Player& player);
// "How much shall you wager? You have $1,000." (after a refused stake, the bounds first).
std::string wagerPromptWords(const Player& player, bool again);
// A player's result once the race is paid: "BOB wins $900 and has $1,800", "ANN loses $100
// and has $900", or only the money when the player had no stake.
std::string resultWords(const GameState& state, int slot);
// The race caller's call of the places (RaceCall::NewLeader or Standing).
std::string raceCallWords(const GameState& state, const Places& places, RaceCall call);

// The words of a menu line: its label (the columns left of the cursor arrow) and, for a
// setting, the range shown on the row below it.
void announceMenuLine(int row, int arrowColumn, bool setting);
// The same for the menu's line on `row`, a setting when the menu has one there.
void announceMenuLine(const Menu& menu, int row);
