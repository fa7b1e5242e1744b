// Long play on the headless back end: one run of the real game through many races, with random
// players, names, bets, replies, settings, saves and loads, and new games when a player goes
// broke. After every race the money must add up to the cent and after every load the players
// must be exactly those saved; memory and the stack must stay flat however long the game runs.
//
// MG_SOAK_RACES sets the number of races (default below, a few seconds), MG_SOAK_SEED replays a
// run: every choice of the players comes from one seeded generator, and the game's own random
// generator is seeded from the time of day the script sets.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/number_text.h"
#include "console/pointer.h"
#include "tests/scenario.h"
#include "tests/script_steps.h"

#if defined(__SANITIZE_ADDRESS__)
#define MG_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MG_SOAK_ASAN 1
#endif
#endif
#ifdef MG_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
// AddressSanitizer holds freed blocks back for a while, so the resident figure grows without a
// leak; the live heap is the measure there.
constexpr bool kResidentFigureHolds = false;
#else
constexpr bool kResidentFigureHolds = true;
#endif

namespace {

constexpr long kDefaultRaces = 500;
constexpr long kMemoryMarkRace = 100;
// How far the figures at the end may lie above those after the first hundred races.
constexpr long kPeakMarginKilobytes = 1024;
constexpr long kHeapMarginBytes = 256 * 1024;
constexpr std::uintptr_t kStackSpreadBytes = 256;
// The pace exponent is kept this low so a race lasts a few hundred passes at most.
constexpr int kFastestPace = 0;
constexpr int kSlowestPace = 10;
constexpr int kSettingStep = 5;

const std::string kMenuArrow = "\xAE--";
const std::string kQuitArrow = "<--";
const std::string kBoardCursor = "\xEC";
const std::string kWagerPrompt = "How much shall you wager? $";
const std::string kFileSaved = "FILE SAVED" + std::string(38, ' ');
const std::string kIllegalName = "ILLEGAL NAME" + std::string(35, ' ');
const std::string kCannotLoad = "FILE NON-EXISTENT OR CORRUPT" + std::string(20, ' ');
const std::string kBrokeTail = " HAS LOST ALL HIS/HER MONEY.";

long environmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtol(text, nullptr, 10);
}

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Bytes the program holds on the heap right now (freed blocks that a sanitizer keeps aside
// are not counted).
long liveHeapBytes() {
#ifdef MG_SOAK_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

// What a player types for an amount: the exact digits, no exponent.
std::string typedAmount(double value) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// "$1000": the money as the wager question shows it.
std::string questionMoney(double money) {
    std::string text = numberText(money);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return "$" + text;
}

// The cells of the betting board, by horse number 1 to 9.
int boardCursorRow(int horse) { return horse <= 5 ? 4 * horse : 4 * (horse - 5); }
int boardCursorColumn(int horse) { return horse <= 5 ? 16 : 63; }
int boardOddsColumn(int horse) { return horse <= 5 ? 25 : 47; }
struct BoardMoves {
    int up, down, across;
};
constexpr std::array<BoardMoves, kHorseCount> kBoardMoves = {{
    {9, 2, 6},
    {1, 3, 7},
    {2, 4, 8},
    {3, 5, 9},
    {4, 6, 9},
    {5, 7, 1},
    {6, 8, 2},
    {7, 9, 3},
    {8, 1, 4},
}};

// One piece of the script, handed to the game when it has used up the piece before.
struct Segment {
    std::vector<headless::Step> steps;
    void key(const std::string& text) { steps.push_back(keyStep(text)); }
    void type(const std::string& text) {
        for (char c : text) key(std::string(1, c));
    }
    void enter() { key(keys::kEnter); }
    void click(int row, int column, bool right = false) {
        steps.push_back(pointerStep(!right, right, row, column));
        steps.push_back(pointerStep(false, false, row, column));
    }
    void time(double timeOfDay) {
        headless::Step step;
        step.kind = headless::Step::Kind::SetTime;
        step.time = timeOfDay;
        steps.push_back(step);
    }
};

// Where the game should be waiting when the next check runs.
enum class Place { MainMenu, Standings, QuitDialog, Board, WagerPrompt, RaceFinish, BrokeMessage };

const char* placeName(Place place) {
    switch (place) {
    case Place::MainMenu: return "main menu";
    case Place::Standings: return "standings";
    case Place::QuitDialog: return "quit dialog";
    case Place::Board: return "betting board";
    case Place::WagerPrompt: return "wager prompt";
    case Place::RaceFinish: return "race finish";
    case Place::BrokeMessage: return "broke message";
    }
    return "?";
}

struct SavedGame {
    int count = 0;
    std::array<std::string, kMaxPlayers> names;
    std::array<double, kMaxPlayers> money{};
};

// The game as the players believe it to be.
struct Model {
    int playerCount = 1, oddsAccuracy = 50, paceExponent = kFastestPace;
    int cursorRow = 2;  // the current menu's arrow
    std::array<std::string, kMaxPlayers> names;
    std::array<double, kMaxPlayers> money{};
    std::array<double, kMaxPlayers> betHorse{};
    std::array<double, kMaxPlayers> wager{};
    int winnerIndex = 0;
    // What the standings show beside each player: the mark and the amount.
    std::array<bool, kMaxPlayers> won{};
    std::array<double, kMaxPlayers> amount{};
    // The race being bet on.
    std::array<double, kHorseCount> boardOdds{};
    int boardHorse = 1;  // under the board's cursor
    int player = 0;      // whose turn
    int pickedHorse = 0;
    double totalBeforeRace = 0;
    std::array<double, kMaxPlayers> moneyBeforeRace{};
    std::map<std::string, SavedGame> saves;  // by file name
};

struct Figures {
    long races = 0, finishes = 0, breakOffs = 0, newGames = 0, givenUp = 0, broke = 0;
    long saves = 0, illegalSaves = 0, loads = 0, failedLoads = 0, countChangedByLoad = 0;
    long badReplies = 0, clicks = 0, quitsRefused = 0, settingChanges = 0, configSaves = 0;
    long peakAt100 = 0, heapAt100 = 0;
    std::uintptr_t stackLow = UINTPTR_MAX, stackHigh = 0;
};

class Soak {
public:
    Soak(Scenario& game, std::uint32_t seed, long races)
        : game_(game), random_(seed), target_(races) {}

    // The check at the end of every segment: is the game where the last segment should have
    // left it, in the state the players expect? Then the next segment.
    void step() {
        if (stopped_) return;
        noteStack();
        const Place place = expected_;
        switch (place) {
        case Place::MainMenu: atMainMenu(); break;
        case Place::Standings: atStandings(); break;
        case Place::QuitDialog: atQuitDialog(); break;
        case Place::Board: atBoard(); break;
        case Place::WagerPrompt: atWagerPrompt(); break;
        case Place::RaceFinish: atRaceFinish(); break;
        case Place::BrokeMessage: atBrokeMessage(); break;
        }
        if (::testing::Test::HasFailure()) {
            std::string screen;
            for (const std::string& line : game_.screenLines()) screen += line + "\n";
            ADD_FAILURE() << "stopped at the " << placeName(place) << " after " << figures_.races
                          << " races; the screen:\n"
                          << screen;
            stopped_ = true;
        }
    }

    const Figures& figures() const { return figures_; }
    bool stopped() const { return stopped_; }

private:
    // ---- choices ----
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    template <typename T>
    const T& oneOf(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
    }
    std::string letterCase(char upper) {
        return std::string(1, chance(0.5) ? upper : static_cast<char>(upper + 32));
    }

    std::string randomWord(int low, int high, bool spaces) {
        static const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const int length = between(low, high);
        std::string word;
        for (int i = 0; i < length; ++i) {
            if (spaces && i > 0 && i < length - 1 && word.back() != ' ' && chance(0.1)) {
                word += ' ';
            } else if (chance(0.02)) {
                word += '\x82';  // a code-page-437 letter the game keeps as it is
            } else {
                word += kLetters[static_cast<std::size_t>(between(0, static_cast<int>(kLetters.size()) - 1))];
            }
        }
        return word;
    }

    // ---- the script ----
    void hand(Segment& segment, Place next) {
        if (::testing::Test::HasFailure()) return;  // the game stops here; step() says where
        segment.steps.push_back(checkStep([this] { step(); }));
        headless::appendScript(std::move(segment.steps));
        expected_ = next;
    }

    // Up and down through a menu's rows until the arrow stands on the target row.
    void cursorTo(Segment& segment, int target, int first, int last) {
        const bool down = chance(0.5);
        while (model_.cursorRow != target) {
            if (down) {
                segment.key(keys::kDown);
                model_.cursorRow = model_.cursorRow == last ? first : model_.cursorRow + 2;
            } else {
                segment.key(keys::kUp);
                model_.cursorRow = model_.cursorRow == first ? last : model_.cursorRow - 2;
            }
        }
    }

    // A menu line chosen by its key, by Enter or Space on its row, or by a click on it.
    void chooseLine(Segment& segment, char hotKey, int row, int first, int last) {
        const int way = between(0, 2);
        if (way == 0) {
            segment.key(letterCase(hotKey));
        } else if (way == 1) {
            cursorTo(segment, row, first, last);
            segment.key(chance(0.5) ? keys::kEnter : keys::kSpace);
        } else {
            ++figures_.clicks;
            segment.click(row, between(3, 22));
        }
    }

    static int stepped(int value, bool up) {
        if (up) return value + kSettingStep > 100 ? 0 : value + kSettingStep;
        return value - kSettingStep < 0 ? 100 : value - kSettingStep;
    }

    // One change of the odds accuracy or the pace exponent (rows 6 and 8 in both menus), by a
    // letter, an arrow on the row, a left click (up) or a right click (down). The pace stays
    // low enough for quick races.
    void changeRaceSetting(Segment& segment, int first, int last) {
        ++figures_.settingChanges;
        const bool pace = chance(0.4);
        bool up = chance(0.5);
        if (pace) {
            if (model_.paceExponent + kSettingStep > kSlowestPace) up = false;
            if (model_.paceExponent - kSettingStep < kFastestPace) up = true;
        }
        const int row = pace ? 8 : 6;
        const char hotKey = pace ? 'S' : 'A';
        const int way = between(0, 2);
        if (way == 0 && up) {
            segment.key(letterCase(hotKey));
        } else if (way == 0 || way == 1) {
            cursorTo(segment, row, first, last);
            segment.key(up ? keys::kRight : keys::kLeft);
        } else {
            ++figures_.clicks;
            segment.click(row, between(3, 22), !up);
        }
        int& value = pace ? model_.paceExponent : model_.oddsAccuracy;
        value = stepped(value, up);
    }

    void changePlayerCount(Segment& segment) {
        ++figures_.settingChanges;
        const bool up = chance(0.6);
        const int way = between(0, 2);
        if (way == 0 && up) {
            segment.key(letterCase('P'));
        } else if (way == 0 || way == 1) {
            cursorTo(segment, 4, 2, 14);
            segment.key(up ? keys::kRight : keys::kLeft);
        } else {
            ++figures_.clicks;
            segment.click(4, between(3, 22), !up);
        }
        model_.playerCount = up ? model_.playerCount % kMaxPlayers + 1
                                : (model_.playerCount + 3) % kMaxPlayers + 1;
    }

    // Each choice in its own statement, so a seed replays the same run whatever the compiler.
    void clickAnywhere(Segment& segment, bool right) {
        const int row = between(1, 25);
        segment.click(row, between(1, 80), right);
    }

    // The menu's screen is drawn anew with its arrow on the given row.
    void redrawn(int cursorRow) {
        model_.cursorRow = cursorRow;
        dirtyRows_.clear();
    }
    bool clean(int row) const { return dirtyRows_.count(row) == 0; }

    // ---- checks shared by the menus ----
    void expectMenu(int first) {
        GameState& state = game_.state();
        EXPECT_EQ(state.menuCursorRow, model_.cursorRow);
        if (clean(model_.cursorRow)) {
            EXPECT_EQ(game_.text(model_.cursorRow, 24, 3), kMenuArrow) << "arrow on row " << model_.cursorRow;
        }
        for (int row = first; row <= first + 12; row += 2) {
            if (row != model_.cursorRow && clean(row)) {
                EXPECT_EQ(game_.text(row, 24, 3), "   ") << "row " << row;
            }
        }
        EXPECT_EQ(state.options.oddsAccuracy, model_.oddsAccuracy);
        EXPECT_EQ(state.options.paceExponent, model_.paceExponent);
        const std::string accuracy = integerScreenForm(model_.oddsAccuracy);
        const std::string pace = integerScreenForm(model_.paceExponent);
        if (clean(6)) {
            EXPECT_EQ(game_.text(6, 13, static_cast<int>(accuracy.size())), accuracy);
        }
        if (clean(8)) {
            EXPECT_EQ(game_.text(8, 13, static_cast<int>(pace.size())), pace);
        }
        EXPECT_TRUE(pointerShown());
        EXPECT_EQ(pointerVisibility(), 0);
        if (!pendingMessage_.empty()) {
            EXPECT_EQ(game_.text(messageRow_, messageColumn_, static_cast<int>(pendingMessage_.size())),
                      pendingMessage_);
            pendingMessage_.clear();
        }
        if (!pendingFile_.empty()) {
            EXPECT_TRUE(game_.fileExists(pendingFile_)) << pendingFile_;
            pendingFile_.clear();
        }
        if (configPending_) {
            EXPECT_EQ(game_.fileBytes("GLID.CFG"), std::to_string(model_.playerCount) + "," +
                                                       std::to_string(model_.oddsAccuracy) + "," +
                                                       std::to_string(model_.paceExponent) + "\r\n");
            configPending_ = false;
        }
    }

    void saveConfig(Segment& segment, int row, int first, int last) {
        ++figures_.configSaves;
        chooseLine(segment, 'C', row, first, last);
        configPending_ = true;
    }

    void openQuitDialog(Segment& segment, int row, int first, int last, Place back) {
        chooseLine(segment, 'Q', row, first, last);
        quitReturn_ = back;
        hand(segment, Place::QuitDialog);
    }

    // ---- the main menu ----
    void atMainMenu() {
        GameState& state = game_.state();
        EXPECT_EQ(state.returnScreen, ScreenId::MainMenu);
        EXPECT_EQ(state.options.playerCount, model_.playerCount);
        const std::string count = integerScreenForm(model_.playerCount);
        if (clean(4)) {
            EXPECT_EQ(game_.text(4, 13, static_cast<int>(count.size())), count);
        }
        for (const Player& player : state.players) EXPECT_EQ(player.wager, 0);
        expectMenu(2);
        model_.wager = {};
        if (figures_.races >= target_) return;

        Segment segment;
        const int roll = between(0, 99);
        if (roll < 30) {
            if (chance(0.6)) {
                changePlayerCount(segment);
            } else {
                changeRaceSetting(segment, 2, 14);
            }
            hand(segment, Place::MainMenu);
        } else if (roll < 34) {
            saveConfig(segment, 12, 2, 14);
            hand(segment, Place::MainMenu);
        } else if (roll < 38) {
            openQuitDialog(segment, 14, 2, 14, Place::MainMenu);
        } else if (roll < 68 && !model_.saves.empty()) {
            loadGame(segment, true);
        } else if (roll < 71) {
            loadGame(segment, false);
        } else {
            newGame(segment);
        }
    }

    void newGame(Segment& segment) {
        chooseLine(segment, 'N', 2, 2, 14);
        segment.time(between(0, 8639999) / 100.0);  // the new game seeds the generator
        if (chance(0.03)) {                         // an empty first name gives up
            ++figures_.givenUp;
            segment.enter();
            for (double& money : model_.money) money = kStartingMoney;
            model_.names[0].clear();
            redrawn(2);
            hand(segment, Place::MainMenu);
            return;
        }
        ++figures_.newGames;
        for (int slot = 0; slot < model_.playerCount; ++slot) {
            std::string typed, stored;
            if (slot > 0 && chance(0.05)) {
                // an empty name is taken for any player but the first
            } else if (chance(0.08)) {
                // Between double quotes a name may hold a comma.
                const std::string surname = randomWord(1, 7, false);
                const std::string inner = surname + ", " + randomWord(1, 8, false);
                typed = "\"" + inner + "\"";
                stored = inner;
            } else {
                typed = randomWord(1, 18, true);
                stored = typed;
            }
            badTextReply(segment, 11);
            segment.type(typed);
            segment.enter();
            model_.names[static_cast<std::size_t>(slot)] = upper(stored.substr(0, 14));
        }
        for (double& money : model_.money) money = kStartingMoney;
        startedGame();
        hand(segment, Place::Standings);
    }

    // A new or loaded game's standings: nothing is paid, and a player whose last bet matches the
    // last winner shows the winning mark.
    void startedGame() {
        for (int slot = 0; slot < kMaxPlayers; ++slot) {
            model_.won[static_cast<std::size_t>(slot)] =
                model_.betHorse[static_cast<std::size_t>(slot)] == model_.winnerIndex + 1;
            model_.amount[static_cast<std::size_t>(slot)] = 0;
        }
        redrawn(4);
    }

    // Now and then a line that does not read as one text (a comma outside double quotes): the
    // game says "Redo from start" on the second row below the prompt and asks again on the
    // third, over the screen, which stays so until it is drawn again.
    void badTextReply(Segment& segment, int promptRow) {
        if (!chance(0.03)) return;
        ++figures_.badReplies;
        dirtyRows_.insert(promptRow + 2);
        dirtyRows_.insert(promptRow + 3);
        const std::string first = randomWord(1, 5, false);
        segment.type(first + ", " + randomWord(1, 5, false));
        segment.enter();
    }

    std::string saveName() {
        if (savePool_.empty()) {
            for (int i = 0; i < 12; ++i) savePool_.push_back(randomWord(1, 10, false));
        }
        std::string name = oneOf(savePool_);
        if (name.size() >= 8 && chance(0.5)) name += randomWord(1, 3, false);  // cut to eight
        return name;
    }

    // Saved under the upper-case name, found by a load whatever the case typed: the name as
    // typed in code page 437, é upper-cased to É like the letters A to Z.
    static std::string fileNameOf(const std::string& typed) {
        std::string stem = typed.substr(0, 8);
        for (char& c : stem) {
            c = c == '\x82' ? '\x90' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return stem + ".GL!";
    }
    // That name as the file on disk, in UTF-8.
    static std::string diskFileNameOf(const std::string& typed) {
        std::string name;
        for (const char c : fileNameOf(typed))
            name += c == '\x90' ? std::string("\xC3\x89") : std::string(1, c);
        return name;
    }

    void loadGame(Segment& segment, bool known) {
        chooseLine(segment, 'L', 10, 2, 14);
        std::string typed;
        if (known) {
            auto it = model_.saves.begin();
            std::advance(it, between(0, static_cast<int>(model_.saves.size()) - 1));
            typed = it->first.substr(0, it->first.size() - 4);
            for (char& c : typed) {
                if (chance(0.5)) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            if (typed.size() == 8 && chance(0.3)) typed += "XYZ";
        } else if (chance(0.3)) {
            typed = chance(0.5) ? "a/b" : "../up";
        } else {
            do typed = "NO" + std::to_string(between(0, 999999));
            while (model_.saves.count(fileNameOf(typed)));
        }
        badTextReply(segment, 5);
        segment.type(typed);
        segment.enter();
        if (!known) {
            ++figures_.failedLoads;
            pendingMessage_ = kCannotLoad;
            messageRow_ = 5;
            messageColumn_ = 25;
            hand(segment, Place::MainMenu);
            return;
        }
        ++figures_.loads;
        const SavedGame& saved = model_.saves.at(fileNameOf(typed));
        if (saved.count != model_.playerCount) ++figures_.countChangedByLoad;
        model_.playerCount = saved.count;
        for (int slot = 0; slot < saved.count; ++slot) {
            model_.names[static_cast<std::size_t>(slot)] = saved.names[static_cast<std::size_t>(slot)];
            model_.money[static_cast<std::size_t>(slot)] = saved.money[static_cast<std::size_t>(slot)];
        }
        startedGame();
        hand(segment, Place::Standings);
    }

    // ---- the quit dialog: always refused ----
    void atQuitDialog() {
        EXPECT_EQ(game_.state().menuCursorRow, 9);
        EXPECT_EQ(game_.text(9, 34, 3), kQuitArrow);
        EXPECT_TRUE(pointerShown());
        ++figures_.quitsRefused;
        Segment segment;
        switch (between(0, 3)) {
        case 0: segment.key(letterCase('N')); break;
        case 1:
            segment.key(chance(0.5) ? keys::kDown : keys::kUp);
            segment.key(chance(0.5) ? keys::kEnter : keys::kSpace);
            break;
        default:
            ++figures_.clicks;
            const int row = between(11, 16);
            segment.click(row, between(9, 33));
            break;
        }
        redrawn(quitReturn_ == Place::MainMenu ? 2 : 4);
        hand(segment, quitReturn_);
    }

    // ---- the standings ----
    void atStandings() {
        GameState& state = game_.state();
        EXPECT_EQ(state.returnScreen, ScreenId::Standings);
        EXPECT_EQ(state.options.playerCount, model_.playerCount);
        const Horse& winner = state.horses[static_cast<std::size_t>(model_.winnerIndex)];
        EXPECT_EQ(state.winnerIndex, model_.winnerIndex);
        EXPECT_EQ(game_.text(1, 25, static_cast<int>(winner.name.size()) + 6), winner.name + " Wins!");
        expectTotal();
        // After a load these are exactly the players that were saved.
        expectPlayers(model_.playerCount);
        expectMenu(4);
        if (figures_.races == kMemoryMarkRace && figures_.peakAt100 == 0) markMemory();
        if (figures_.races >= target_) return;

        Segment segment;
        const int roll = between(0, 99);
        if (roll < 55) {
            nextRace(segment);
        } else if (roll < 75) {
            changeRaceSetting(segment, 4, 16);
            hand(segment, Place::Standings);
        } else if (roll < 86) {
            saveGame(segment);
        } else if (roll < 89) {
            saveConfig(segment, 14, 4, 16);
            hand(segment, Place::Standings);
        } else if (roll < 93) {
            openQuitDialog(segment, 16, 4, 16, Place::Standings);
        } else {
            chooseLine(segment, 'M', 10, 4, 16);
            redrawn(2);
            hand(segment, Place::MainMenu);
        }
    }

    // Every taking player's name, money, mark and amount, in the state and on the screen.
    void expectPlayers(int shownSlots) {
        GameState& state = game_.state();
        for (int slot = 0; slot < shownSlots; ++slot) {
            const auto k = static_cast<std::size_t>(slot);
            const Player& player = state.players[k];
            EXPECT_EQ(player.name, model_.names[k]) << "slot " << slot;
            EXPECT_EQ(player.money, model_.money[k]) << "slot " << slot;
            const auto nameLength = static_cast<int>(model_.names[k].size());
            const std::string amount = "$" + numberScreenForm(model_.amount[k]);
            const std::string money = "$" + numberScreenForm(model_.money[k]);
            if (clean(3 + slot)) {
                EXPECT_EQ(game_.text(3 + slot, 44, nameLength), model_.names[k]) << "slot " << slot;
                EXPECT_EQ(game_.text(3 + slot, 59, 1), model_.won[k] ? "+" : "-") << "slot " << slot;
                EXPECT_EQ(game_.text(3 + slot, 62, static_cast<int>(amount.size())), amount) << "slot " << slot;
            }
            if (clean(13 + slot)) {
                EXPECT_EQ(game_.text(13 + slot, 39, nameLength), model_.names[k]) << "slot " << slot;
                EXPECT_EQ(game_.text(13 + slot, 58, static_cast<int>(money.size())), money) << "slot " << slot;
            }
        }
    }

    void saveGame(Segment& segment) {
        chooseLine(segment, 'V', 12, 4, 16);
        messageRow_ = 11;
        messageColumn_ = 30;
        if (chance(0.05)) {
            ++figures_.illegalSaves;
            segment.type(chance(0.5) ? "x/y" : "x\\y");
            segment.enter();
            pendingMessage_ = kIllegalName;
            hand(segment, Place::Standings);
            return;
        }
        ++figures_.saves;
        const std::string typed = saveName();
        badTextReply(segment, 11);
        segment.type(typed);
        segment.enter();
        SavedGame saved;
        saved.count = model_.playerCount;
        saved.names = model_.names;
        saved.money = model_.money;
        model_.saves[fileNameOf(typed)] = saved;
        pendingFile_ = diskFileNameOf(typed);
        pendingMessage_ = kFileSaved;
        hand(segment, Place::Standings);
    }

    void nextRace(Segment& segment) {
        GameState& state = game_.state();
        model_.totalBeforeRace = 0;
        for (int slot = 0; slot < model_.playerCount; ++slot) {
            model_.totalBeforeRace += state.players[static_cast<std::size_t>(slot)].money;
        }
        model_.moneyBeforeRace = model_.money;
        chooseLine(segment, 'N', 4, 4, 16);
        model_.player = 0;
        model_.boardHorse = 1;
        hand(segment, Place::Board);
    }

    // ---- the betting board ----
    void atBoard() {
        GameState& state = game_.state();
        const auto slot = static_cast<std::size_t>(model_.player);
        EXPECT_EQ(state.currentPlayer, model_.player);
        EXPECT_EQ(game_.text(24, 35, static_cast<int>(model_.names[slot].size()) + 7),
                  model_.names[slot] + "'S TURN");
        for (int horse = 1; horse <= kHorseCount; ++horse) {
            const double odds = state.horses[static_cast<std::size_t>(horse - 1)].odds;
            const std::string shown = game_.text(boardCursorRow(horse) + 1, boardOddsColumn(horse), 4);
            if (model_.player == 0) {
                // The board as it showed the odds to the first player; they hold for the race.
                EXPECT_TRUE(odds >= 8 && odds <= 11 && odds == static_cast<int>(odds)) << odds;
                model_.boardOdds[static_cast<std::size_t>(horse - 1)] = std::strtod(shown.c_str(), nullptr);
            }
            EXPECT_EQ(shown.substr(0, numberScreenForm(odds).size()), numberScreenForm(odds))
                << "horse " << horse;
            EXPECT_EQ(odds, model_.boardOdds[static_cast<std::size_t>(horse - 1)]) << "horse " << horse;
        }
        EXPECT_EQ(state.betCursorRow, boardCursorRow(model_.boardHorse));
        EXPECT_EQ(state.betCursorColumn, boardCursorColumn(model_.boardHorse));
        EXPECT_EQ(game_.text(boardCursorRow(model_.boardHorse), boardCursorColumn(model_.boardHorse), 1),
                  kBoardCursor);
        EXPECT_TRUE(pointerShown());
        EXPECT_EQ(pointerVisibility(), 0);

        Segment segment;
        const int way = between(0, 9);
        if (way < 7 && chance(0.15)) {
            // Keys that name no horse do nothing here.
            static const std::vector<std::string> kIdle = {"0", "x", "Q", keys::functionKey(1), keys::kHome};
            segment.key(oneOf(kIdle));
        }
        if (way < 4) {
            model_.pickedHorse = between(1, kHorseCount);
            segment.key(std::string(1, static_cast<char>('0' + model_.pickedHorse)));
        } else if (way < 7) {
            const int moves = between(0, 6);
            for (int i = 0; i < moves; ++i) {
                const BoardMoves& from = kBoardMoves[static_cast<std::size_t>(model_.boardHorse - 1)];
                switch (between(0, 3)) {
                case 0:
                    segment.key(keys::kUp);
                    model_.boardHorse = from.up;
                    break;
                case 1:
                    segment.key(keys::kDown);
                    model_.boardHorse = from.down;
                    break;
                case 2:
                    segment.key(keys::kLeft);
                    model_.boardHorse = from.across;
                    break;
                default:
                    segment.key(keys::kRight);
                    model_.boardHorse = from.across;
                    break;
                }
            }
            segment.key(chance(0.5) ? keys::kEnter : keys::kSpace);
            model_.pickedHorse = model_.boardHorse;
        } else {
            ++figures_.clicks;
            model_.pickedHorse = between(1, kHorseCount);
            const int row = boardCursorRow(model_.pickedHorse) + between(-1, 1);
            const int column = model_.pickedHorse <= 5 ? between(18, 39) : between(41, 61);
            segment.click(row, column);
        }
        hand(segment, Place::WagerPrompt);
    }

    // ---- the wager ----
    void atWagerPrompt() {
        GameState& state = game_.state();
        const auto slot = static_cast<std::size_t>(model_.player);
        const double money = model_.money[slot];
        EXPECT_EQ(state.currentPlayer, model_.player);
        EXPECT_EQ(state.players[slot].betHorse, model_.pickedHorse);
        EXPECT_EQ(state.players[slot].money, money);
        const std::string question = "You have " + questionMoney(money) + ". " + kWagerPrompt;
        EXPECT_EQ(game_.text(24, 15, static_cast<int>(question.size())), question);

        Segment segment;
        if (chance(0.2)) {
            const std::vector<std::string> bad = {"",     "49",   "49.5", typedAmount(money + 0.5),
                                                  "abc",  "50x",  "$100", "1,000",
                                                  "-100", "1e999"};
            const int count = between(1, 2);
            for (int i = 0; i < count; ++i) {
                ++figures_.badReplies;
                segment.type(oneOf(bad));
                segment.enter();
            }
        }
        double stake = 0;
        const int roll = between(0, 99);
        if (roll < 15) {
            stake = kSmallestWager;
        } else if (roll < 35) {
            stake = money;  // everything
        } else if (roll < 80) {
            stake = between(50, static_cast<int>(std::min(money, 1e9)));
        } else {
            stake = between(100, static_cast<int>(std::min(money, 1e9) * 2)) / 2.0;
        }
        std::string typed = typedAmount(stake);
        if (stake == 50 && chance(0.2)) typed = "5e1";
        if (chance(0.1)) typed = " " + typed + " ";
        segment.type(typed);
        const bool last = model_.player == model_.playerCount - 1;
        if (last) segment.time(between(0, 8639999) / 100.0);  // the race seeds the generator
        segment.enter();

        model_.betHorse[slot] = model_.pickedHorse;
        model_.wager[slot] = stake;
        model_.money[slot] = money - stake;
        if (!last) {
            ++model_.player;
            hand(segment, Place::Board);
            return;
        }
        if (chance(0.04)) {
            // Esc at the first pass breaks the race off: horse 1 is named and every stake is lost.
            segment.key(keys::kEscape);
            ++figures_.races;
            ++figures_.breakOffs;
            model_.winnerIndex = 0;
            for (std::size_t k = 0; k < kMaxPlayers; ++k) {
                model_.wager[k] = 0;
                model_.won[k] = model_.betHorse[k] == 1;
                model_.amount[k] = 0;
            }
            afterRace(segment);
            return;
        }
        if (chance(0.1)) segment.type("xy");  // keys during the race are read and dropped
        hand(segment, Place::RaceFinish);
    }

    // ---- the end of a race ----
    void atRaceFinish() {
        GameState& state = game_.state();
        const int winner = state.winnerIndex;
        EXPECT_GE(state.horses[static_cast<std::size_t>(winner)].column, kFinishColumn);
        for (int horse = 0; horse < winner; ++horse) {
            EXPECT_LT(state.horses[static_cast<std::size_t>(horse)].column, kFinishColumn)
                << "horse " << horse + 1;
        }
        EXPECT_FALSE(pointerShown());
        for (int slot = 0; slot < model_.playerCount; ++slot) {
            const auto k = static_cast<std::size_t>(slot);
            EXPECT_EQ(state.players[k].money, model_.money[k]) << "slot " << slot << ": the stake is gone";
            EXPECT_EQ(state.players[k].wager, model_.wager[k]) << "slot " << slot;
        }
        for (int horse = 0; horse < kHorseCount; ++horse) {
            EXPECT_EQ(state.horses[static_cast<std::size_t>(horse)].odds,
                      model_.boardOdds[static_cast<std::size_t>(horse)]);
        }
        ++figures_.races;
        ++figures_.finishes;
        // The payout: stake times the winner's odds as the board posted them, to each backer.
        model_.winnerIndex = winner;
        const double odds = model_.boardOdds[static_cast<std::size_t>(winner)];
        for (int slot = 0; slot < model_.playerCount; ++slot) {
            const auto k = static_cast<std::size_t>(slot);
            model_.won[k] = model_.betHorse[k] == winner + 1;
            model_.amount[k] = model_.won[k] ? model_.wager[k] * odds : model_.wager[k];
            if (model_.won[k]) model_.money[k] += model_.amount[k];
        }
        Segment segment;
        if (chance(0.1)) clickAnywhere(segment, true);  // the right button does not end the wait
        if (chance(0.3)) {
            ++figures_.clicks;
            clickAnywhere(segment, false);
        } else {
            segment.key(chance(0.5) ? "x" : keys::kEnter);
        }
        afterRace(segment);
    }

    // The standings after a race, or the message for the first player left below $50.
    void afterRace(Segment& segment) {
        brokeSlot_ = -1;
        for (int slot = 0; slot < model_.playerCount; ++slot) {
            if (model_.money[static_cast<std::size_t>(slot)] < kSmallestWager) {
                brokeSlot_ = slot;
                break;
            }
        }
        checkTotal_ = true;
        redrawn(4);
        hand(segment, brokeSlot_ >= 0 ? Place::BrokeMessage : Place::Standings);
    }

    // The change in everybody's money is exactly what the bets lost and won: nothing created.
    void expectTotal() {
        if (!checkTotal_) return;
        checkTotal_ = false;
        GameState& state = game_.state();
        double total = 0, change = 0;
        for (int slot = 0; slot < model_.playerCount; ++slot) {
            const auto k = static_cast<std::size_t>(slot);
            total += state.players[k].money;
            change += model_.money[k] - model_.moneyBeforeRace[k];
        }
        EXPECT_EQ(total, model_.totalBeforeRace + change) << "race " << figures_.races;
    }

    void atBrokeMessage() {
        GameState& state = game_.state();
        expectTotal();
        for (int slot = 0; slot < model_.playerCount; ++slot) {
            EXPECT_EQ(state.players[static_cast<std::size_t>(slot)].money, model_.money[static_cast<std::size_t>(slot)])
                << "slot " << slot;
        }
        const std::string& name = model_.names[static_cast<std::size_t>(brokeSlot_)];
        EXPECT_EQ(game_.text(11, 17, 13), "IT LOOKS LIKE");
        EXPECT_EQ(game_.text(11, 31, static_cast<int>(name.size() + kBrokeTail.size())), name + kBrokeTail);
        EXPECT_FALSE(pointerShown());
        ++figures_.broke;
        if (figures_.races == kMemoryMarkRace && figures_.peakAt100 == 0) markMemory();
        Segment segment;
        if (chance(0.3)) {
            ++figures_.clicks;
            clickAnywhere(segment, false);
        } else {
            segment.key(" ");
        }
        redrawn(2);
        hand(segment, Place::MainMenu);
    }

    void markMemory() {
        figures_.peakAt100 = peakResidentKilobytes();
        figures_.heapAt100 = liveHeapBytes();
    }

    // The depth of the stack when the game waits in a menu must not drift.
    void noteStack() {
        if (expected_ != Place::Standings && expected_ != Place::MainMenu) return;
        const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        figures_.stackLow = std::min(figures_.stackLow, frame);
        figures_.stackHigh = std::max(figures_.stackHigh, frame);
    }

    Scenario& game_;
    std::mt19937 random_;
    long target_;
    Model model_;
    Figures figures_;
    Place expected_ = Place::MainMenu;
    Place quitReturn_ = Place::MainMenu;
    bool stopped_ = false;
    bool configPending_ = false;
    bool checkTotal_ = false;
    int brokeSlot_ = -1;
    std::string pendingMessage_;
    std::string pendingFile_;
    int messageRow_ = 0, messageColumn_ = 0;
    std::vector<std::string> savePool_;
    std::set<int> dirtyRows_;  // rows a "Redo from start" wrote over
};

TEST(Soak, ManyRacesKeepTheMoneyRightAndTheMemoryAndStackFlat) {
    const long races = std::max(environmentNumber("MG_SOAK_RACES", kDefaultRaces), kMemoryMarkRace);
    const auto seed = static_cast<std::uint32_t>(environmentNumber("MG_SOAK_SEED", std::random_device{}()));
    std::printf("soak: %ld races, seed %u (MG_SOAK_SEED=%u MG_SOAK_RACES=%ld replays this run)\n",
                races, seed, seed, races);
    std::fflush(stdout);

    Scenario game;
    game.withFile("GLID.CFG", "1,50,0\r\n");
    Soak soak(game, seed, races);
    game.check([&] { soak.step(); });
    const auto started = std::chrono::steady_clock::now();
    const ScenarioResult result = game.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long peakAtEnd = peakResidentKilobytes();
    const long heapAtEnd = liveHeapBytes();

    const Figures& f = soak.figures();
    EXPECT_FALSE(result.ended) << result.finalText;
    EXPECT_FALSE(soak.stopped());
    EXPECT_EQ(f.races, races);
    std::printf("soak: %ld races (%ld finished, %ld broken off) in %.2f s; %ld new games, %ld given up, "
                "%ld players broke\n",
                f.races, f.finishes, f.breakOffs, seconds, f.newGames, f.givenUp, f.broke);
    std::printf("soak: %ld saves, %ld illegal names, %ld loads (%ld into another player count), %ld failed "
                "loads, %ld bad replies, %ld clicks, %ld quits refused, %ld setting changes, %ld config saves\n",
                f.saves, f.illegalSaves, f.loads, f.countChangedByLoad, f.failedLoads, f.badReplies,
                f.clicks, f.quitsRefused, f.settingChanges, f.configSaves);
    std::printf("soak: peak resident memory %ld KB after %ld races, %ld KB at the end; live heap %ld bytes "
                "after %ld races, %ld bytes at the end; menu stack frames within %zu bytes\n",
                f.peakAt100, kMemoryMarkRace, peakAtEnd, f.heapAt100, kMemoryMarkRace, heapAtEnd,
                static_cast<std::size_t>(f.stackHigh - f.stackLow));

    ASSERT_GT(f.peakAt100, 0);
    EXPECT_LE(heapAtEnd, f.heapAt100 + kHeapMarginBytes);
    if (kResidentFigureHolds) {
        EXPECT_LE(peakAtEnd, f.peakAt100 + kPeakMarginKilobytes);
    }
    EXPECT_LE(f.stackHigh - f.stackLow, kStackSpreadBytes);
}

}  // namespace
