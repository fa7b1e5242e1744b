// The one record of a running game: settings, the five player slots, the nine horses, the race
// and screen context, and the constants the screens share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/pointer.h"
#include "core/options.h"
#include "core/random_generator.h"
#include "platform/platform.h"

constexpr double kStartingMoney = 1000;  // each slot's money at a new game
constexpr double kSmallestWager = 50;    // also the money below which a player is out
constexpr int kHorseCount = 9;
constexpr std::size_t kLongestName = 14;   // a player's name is cut to this many characters
constexpr std::int16_t kStartColumn = 2;   // every horse's column when a race begins
constexpr double kFinishColumn = 68.5;     // a horse at column 69 has finished
constexpr int kRacePassesPerSecond = 250;  // the race's pace in a real terminal

inline const char* const kConfigFileName = "GLID.CFG";
// The game's screens, as the flow knows them (core/flow.h maps every entry to its screen).
enum class ScreenId { MainMenu, NameEntry, Standings, Betting, Race, QuitConfirm, Exit };

struct Player {
    std::string name;     // code-page-437 bytes; at most 14 upper-case characters when typed
    double money = 0;     // dollars held
    double betHorse = 0;  // horse 1 to 9 backed in the current or last race; 0 before any bet
    double wager = 0;     // dollars staked on betHorse; already gone from money
};

struct Horse {
    std::string name;         // shown on the standings when it wins
    std::int16_t color = 0;   // foreground colour on the track and in the winner's line
    double odds = 0;          // posted odds 8 to 11 for the current race
    std::int16_t column = 0;  // left edge of its picture on the track, 2 to 69
};

inline const std::array<const char*, kHorseCount> kHorseNames = {
    "Mud Glider",  "Swampy",      "Zeus",     "Terminator",      "Santa's Little Helper",
    "Money Maker", "Lucky Seven", "Mr. Dedd", "Marigold Dancer",
};
constexpr std::array<std::int16_t, kHorseCount> kHorseColors = {4, 1, 2, 5, 8, 3, 7, 6, 15};

// The two rows of a horse's picture, as code-page-437 bytes.
inline const std::string kHorseGlyphTop = "\x2E\xDA\xDC\xDC\xDC\xDC\xD9\xDF";
inline const std::string kHorseGlyphBottom = "\x20\x20\xBD\x20\x20\xBD";

using HorseTable = std::array<Horse, kHorseCount>;

struct GameState {
    Options options;                          // the settings, kept in the configuration file
    std::array<Player, kMaxPlayers> players;  // the five slots; the first playerCount take part
    // The nine horses; the number shown to the players is index + 1.
    HorseTable horses = [] {
        HorseTable table;
        for (int i = 0; i < kHorseCount; ++i) table[i].name = kHorseNames[i];
        return table;
    }();
    // Race and screen context.
    std::int16_t winnerIndex = 0;  // horse that won the last race; 0 also after Esc
    // Where a refused quit goes back to: MainMenu while the main menu is up (it sets it on every
    // entry), Standings once a game has begun or been loaded, and before the first main menu
    // (the run starts there). Never saved.
    ScreenId returnScreen = ScreenId::Standings;
    std::int16_t menuCursorRow = 0;    // row of the menus' cursor arrow
    std::int16_t currentPlayer = 0;    // slot whose betting turn it is
    std::int16_t betCursorRow = 0;     // row of the betting board's cursor
    std::int16_t betCursorColumn = 0;  // its column: 16 for horses 1 to 5, 63 for 6 to 9
    // The pointer as the menus' last poll saw it. The pointer's state itself is the console's
    // driver's; this is the reading the menus act on, which a wait for a key or a click in
    // between (it polls the driver too) leaves as it was.
    PointerStatus pointer;
    RandomGenerator random;     // the program's one random generator
    std::string horseGlyphTop;  // the horse pictures' two rows, filled at start-up
    std::string horseGlyphBottom;
};

// A typed name as a player's name: cut to its first kLongestName characters, upper-cased.
std::string fittedPlayerName(const std::string& typed);

// The turn of the player in `slot` (-1: nobody's), as the display is told it (platform::setTurn):
// the game's players with the names of the first `named` slots (the others are being typed), and
// the horse once one is picked (0 before).
platform::Turn playerTurn(const GameState& state, int slot, int named = kMaxPlayers, int horse = 0);
