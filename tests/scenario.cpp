// The scenario driver: the real game from start-up on the headless back end, in a fresh folder.
#include "tests/scenario.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/program_end.h"
#include "console/record_file.h"
#include "console/screen.h"
#include "core/startup.h"
#include "screens/screens.h"

namespace fs = std::filesystem;

namespace {

// Changes into a folder for the length of a run and back again.
struct FolderGuard {
    fs::path previous;
    // `previous` is taken before the change. If the change throws, the destructor never runs, and
    // there is nothing to undo.
    explicit FolderGuard(const fs::path& folder) : previous(fs::current_path()) {
        fs::current_path(folder);
    }
    ~FolderGuard() { fs::current_path(previous); }
};

// One value for the whole process, returned by reference so that useScenarioImagesFrom can assign
// to it. A forked child changes its own copy only.
fs::path& imageFolder() {
    static fs::path folder = MG_RUN_DIR;
    return folder;
}

// An image the source folder lacks is skipped without an error, so the game meets the gap itself.
// The target must not hold the images yet, since copy_file throws on an existing file.
void copyImages(const fs::path& folder) {
    for (int n = 1; n <= 5; ++n) {
        std::string image = "GLID" + std::to_string(n) + ".SCN";
        fs::path source = imageFolder() / image;
        if (fs::exists(source)) fs::copy_file(source, folder / image);
    }
}

}  // namespace

// Scenarios copy their images when constructed, so one that already exists keeps what it has.
void useScenarioImagesFrom(const std::string& folder) { imageFolder() = folder; }

// `folder_` is built from `scratch_`, which must therefore stay declared before it in the class.
Scenario::Scenario() : folder_(scratch_.path().string()) { copyImages(scratch_.path()); }

Scenario::~Scenario() = default;

Scenario& Scenario::withFile(const std::string& name, std::string_view bytes) {
    // Truncating replaces a copied image or an earlier file whole, and binary mode keeps "\r\n" as
    // given. The stream closes on return, so a check may rewrite a file in mid-run and the game's
    // next read sees it.
    std::ofstream out(fs::path(folder_) / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return *this;
}

Scenario& Scenario::withoutFile(const std::string& name) {
    fs::remove(fs::path(folder_) / name);
    return *this;
}

Scenario& Scenario::withoutPointer() {
    pointerPresent_ = false;
    return *this;
}

Scenario& Scenario::at(double timeOfDay) {
    startTime_ = timeOfDay;
    return *this;
}

Scenario& Scenario::withPlayers(std::vector<Player> players) {
    // The size is read first, because the move on the next line empties the list.
    playerCount_ = static_cast<int>(players.size());
    players_ = std::move(players);
    return *this;
}

Scenario& Scenario::withPlayers(int count, double money) {
    std::vector<Player> players;
    for (const char* name : kPlayerNames) players.push_back({name, money, 0, 0});
    withPlayers(std::move(players));
    // The call above set the count to the list's length, five, so the real count has to come after
    // it: withPlayers(2, 500) fills five slots with 500 but lets two take part.
    playerCount_ = count;
    return *this;
}

Scenario& Scenario::beforeFirstScreen(std::function<void(GameState&)> tweak) {
    tweak_ = std::move(tweak);
    return *this;
}

Scenario& Scenario::addEvent(const platform::InputEvent& event) {
    headless::Step step;
    step.kind = headless::Step::Kind::Event;
    step.event = event;
    script_.push_back(std::move(step));
    return *this;
}

Scenario& Scenario::key(const std::string& keyText) {
    platform::InputEvent event;
    event.kind = platform::EventKind::Key;
    event.key = keyText;
    return addEvent(event);
}

Scenario& Scenario::keyAt(std::int64_t steadyTime, const std::string& keyText) {
    key(keyText);
    // key() has just appended its step, so back() is that very step.
    script_.back().arrivesAt = steadyTime;
    return *this;
}

Scenario& Scenario::type(std::string_view text) {
    for (char c : text) key(std::string(1, c));
    return *this;
}

Scenario& Scenario::enter() { return key("\r"); }

Scenario& Scenario::displayQuit() {
    platform::InputEvent event;
    event.kind = platform::EventKind::Quit;
    return addEvent(event);
}

// Button and position are tracked while the script is being written, not while it runs, so each
// event is complete when it is added.
Scenario& Scenario::press(int row, int column, Button button) {
    row_ = row;
    column_ = column;
    (button == Button::Left ? left_ : right_) = true;
    return moveTo(row, column);
}

// The event repeats the last position: after press(10, 5) it is row 10, column 5 with the button
// up.
Scenario& Scenario::release(Button button) {
    (button == Button::Left ? left_ : right_) = false;
    return moveTo(row_, column_);
}

Scenario& Scenario::click(int row, int column, Button button) {
    press(row, column, button);
    return release(button);
}

Scenario& Scenario::moveTo(int row, int column) {
    row_ = row;
    column_ = column;
    platform::InputEvent event;
    event.kind = platform::EventKind::Pointer;
    event.left = left_;
    event.right = right_;
    event.row = row;
    event.column = column;
    return addEvent(event);
}

Scenario& Scenario::hold(int polls) {
    headless::Step step;
    step.kind = headless::Step::Kind::Hold;
    step.holdPolls = polls;
    script_.push_back(std::move(step));
    return *this;
}

Scenario& Scenario::setTime(double timeOfDay) {
    headless::Step step;
    step.kind = headless::Step::Kind::SetTime;
    step.time = timeOfDay;
    script_.push_back(std::move(step));
    return *this;
}

// `fn` runs inside run(), long after this call, so whatever it captures by reference must live
// until then.
Scenario& Scenario::check(std::function<void()> fn) {
    headless::Step step;
    step.kind = headless::Step::Kind::Check;
    step.check = std::move(fn);
    script_.push_back(std::move(step));
    return *this;
}

ScenarioResult Scenario::run() { return runFrom(Entry::showMainMenu); }

// The order matters: console, clock, pointer and script are set before the platform starts, and
// the folder is entered before start-up looks for its files. A second run keeps the folder's
// files, the players and the tweak, but starts with a new state.
ScenarioResult Scenario::runFrom(Entry first) {
    registerScreens();  // the real entries, whatever an earlier test put in their place
    FolderGuard inFolder(folder_);
    resetConsole();
    headless::resetCounters();
    headless::setTimeOfDay(startTime_);
    headless::setPointerPresent(pointerPresent_);
    headless::setScript(std::move(script_));
    // A moved-from vector has no promised content; clearing it makes a later run play only steps
    // added after this one.
    script_.clear();
    state_ = GameState{};

    ScenarioResult result;
    try {
        platform::start();
        Entry entry = startUp(state_);
        if (players_) {
            state_.options.playerCount = static_cast<std::int16_t>(playerCount_);
            // Slots beyond the list keep start-up's values. The list must not exceed kMaxPlayers.
            for (std::size_t slot = 0; slot < players_->size(); ++slot)
                state_.players[slot] = (*players_)[slot];
        }
        if (tweak_) tweak_(state_);
        // showMainMenu stands for "wherever start-up leads", so the entry it returned is used;
        // another entry overrides it.
        runFlow(state_, first == Entry::showMainMenu ? entry : first);
    } catch (const headless::ScriptEnd&) {
        // The script ran out while the game waited. The exception unwinds the game, but `state_`
        // and the console keep their last values for the readers.
        result.ended = false;
    } catch (const ProgramEnd& end) {
        result.ended = true;
        result.status = end.status;
        result.finalText = end.finalText;
        result.isError = end.isError;
    }
    // Reached after both kinds of ending, and before the guard leaves the folder. Any other
    // exception passes through to the test.
    closeFile();
    platform::stop();
    return result;
}

GameState& Scenario::state() { return state_; }

// The screen and cursor readers look at the one console of the process, so they show the latest
// run, even if another scenario made it.
std::string Scenario::text(int row, int column, int length) const {
    return rowText(row, column, length);
}

std::uint8_t Scenario::character(int row, int column) const { return cellCharacter(row, column); }

std::uint8_t Scenario::attribute(int row, int column) const { return cellAttribute(row, column); }

int Scenario::cursorRow() const { return theConsole.cursorRow; }

int Scenario::cursorColumn() const { return theConsole.cursorColumn; }

std::string Scenario::folder() const { return folder_; }

bool Scenario::fileExists(const std::string& name) const {
    // exists() follows links, so a link to nowhere counts as no file.
    return fs::exists(fs::path(folder_) / name);
}

// A missing file and an empty one both give an empty string; fileExists tells them apart.
std::string Scenario::fileBytes(const std::string& name) const {
    std::ifstream in(fs::path(folder_) / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Scenario::screenLines() const {
    std::vector<std::string> lines;
    // Rows count from 1 but the list from 0: row 5, column 25 is lines[4][24].
    for (int row = 1; row <= kScreenRows; ++row) lines.push_back(rowText(row));
    return lines;
}
