// Scenario driver: runs the real game from start-up on the headless back end, in a fresh
// temporary folder holding the five screen images (and no GLID.CFG unless the test writes
// one), feeding it scripted keys and clicks. Checks in the script run whenever the game waits
// for input; they read cells, attributes, the cursor, the game state and the files. When the
// script is used up and the game waits again, the scenario ends. Races run unpaced.
//
//   Scenario game;
//   game.key("N").type("DUSTY").enter()
//       .check([&] { EXPECT_EQ(game.text(13, 39, 5), "DUSTY"); });
//   ScenarioResult result = game.run();
//   EXPECT_FALSE(result.ended);          // still playing when the script ran out
//
// Rows and columns are screen cells counted from 1, as the game counts them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/flow.h"
#include "core/game_state.h"
#include "platform/headless/headless.h"
#include "tests/scratch_folder.h"

enum class Button { Left, Right };

// Where every scenario from now on copies the five screen images from: the build's run folder
// unless set. A test process that gives up root first points it at a copy the user it becomes
// may read, since the build tree may lie where only root can.
void useScenarioImagesFrom(const std::string& folder);

// The names withPlayers(count, money) gives the five slots.
inline const char* const kPlayerNames[kMaxPlayers] = {"ANN", "BOB", "CLEO", "DAVE", "EVE"};

struct ScenarioResult {
    bool ended = false;     // the program ended (farewell, missing file, *Break*, error)
    int status = 0;         // its exit status
    std::string finalText;  // the line it leaves on the restored terminal
    bool isError = false;   // ended by a program error
};

class Scenario {
public:
    Scenario();
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // The folder, before run().
    Scenario& withFile(const std::string& name, std::string_view bytes);
    Scenario& withoutFile(const std::string& name);  // e.g. remove "GLID2.SCN"
    Scenario& withoutPointer();
    Scenario& at(double timeOfDay);  // the clock from the start (default 43200)
    // A check run right after start-up filled the state, before the first screen (tweaks).
    Scenario& beforeFirstScreen(std::function<void(GameState&)> tweak);
    // The players of a game under way, put in right after start-up and before the tweak: the
    // player count is the list's length and slot k holds players[k]; the other slots stay as
    // start-up left them.
    Scenario& withPlayers(std::vector<Player> players);
    // `count` players taking part, and all five slots named kPlayerNames and holding `money`.
    Scenario& withPlayers(int count, double money);

    // Script.
    Scenario& key(const std::string& keyText);  // one key text: "N", keys::kUp, "\r"
    // A key that arrives when the steady clock reaches the time (microseconds; the clock as the
    // scenario starts is steadyMicroseconds()): waits until then end when it comes.
    Scenario& keyAt(std::int64_t steadyTime, const std::string& keyText);
    Scenario& type(std::string_view text);  // each byte as its own key
    Scenario& enter();                      // "\r"
    Scenario& press(int row, int column, Button button = Button::Left);
    Scenario& release(Button button = Button::Left);
    Scenario& click(int row, int column, Button button = Button::Left);  // press, release
    Scenario& moveTo(int row, int column);      // motion with the buttons as they are
    Scenario& hold(int polls);                  // the next event waits out n polls
    Scenario& displayQuit();                    // the display's own quit (too small a terminal)
    Scenario& setTime(double timeOfDay);        // the clock from this point of the script
    Scenario& check(std::function<void()> fn);  // runs when the game next waits

    // Runs the game from start-up (or from the given entry after start-up).
    ScenarioResult run();
    ScenarioResult runFrom(Entry first);

    // Readers, for checks and after run().
    GameState& state();
    std::string text(int row, int column, int length) const;  // cell characters
    std::uint8_t character(int row, int column) const;
    std::uint8_t attribute(int row, int column) const;
    int cursorRow() const;
    int cursorColumn() const;
    std::string folder() const;
    bool fileExists(const std::string& name) const;
    std::string fileBytes(const std::string& name) const;
    // The whole screen as 25 lines of 80 bytes, for golden comparisons.
    std::vector<std::string> screenLines() const;

private:
    Scenario& addEvent(const platform::InputEvent& event);
    ScratchFolder scratch_{"scenario"};  // removed with the scenario
    std::string folder_;
    std::vector<headless::Step> script_;
    bool pointerPresent_ = true;
    double startTime_ = 43200;
    bool left_ = false, right_ = false;
    int row_ = 1, column_ = 1;
    std::function<void(GameState&)> tweak_;
    std::optional<std::vector<Player>> players_;
    int playerCount_ = 0;
    GameState state_;
};
