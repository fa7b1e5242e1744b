// The seam between the game and a real display. One back end, a folder of its own under
// platform/, is linked into each program: terminal/ (ncursesw) for mudglider and its test card,
// window/ (SDL2) for mudglider-window, web/ (emscripten, a canvas) for the page, table/ (a
// WebSocket server) for mudglider-table, headless/ (scripted) for the tests. The console layer
// calls these functions for the game; main.cpp calls start, stop and the option functions, and
// the terminal's test card uses the seam directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_layout.h"

namespace platform {

// How the text cursor mark is drawn; it is shown only while a line is typed.
enum class CursorShape : std::uint8_t { Hidden, Underline, Block };

struct CursorMark {
    int row = 1;     // 1 to 25
    int column = 1;  // 1 to 80 (a pending wrap at 81 is shown on column 80)
    CursorShape shape = CursorShape::Hidden;
};

enum class EventKind : std::uint8_t { None, Key, Pointer, Quit };

// One input event. A key is its key text: one code-page-437 byte, or byte 0 and the PC scan
// code. A pointer event is the buttons held after the change and the cell the pointer is on.
// Quit is the player asking the back end itself to end the program while the game cannot be
// shown (a key on the terminal's "too small" message): the game ends as a confirmed quit does.
struct InputEvent {
    EventKind kind = EventKind::None;
    std::string key;
    bool left = false;
    bool right = false;
    int row = 1;     // 1 to 25
    int column = 1;  // 1 to 80
};

constexpr int kWaitForever = -1;

// Takes over the display and input. Called once, before anything is presented.
void start();
// Gives the display back exactly as it was found. Safe to call twice, and from every way out.
void stop();
// Shows the kCellBytes cell buffer (character byte, attribute byte, row by row) and the cursor
// mark; pointerShown says whether the pointer mark should be drawn at its cell.
void present(const std::uint8_t* cells, CursorMark cursor, bool pointerShown);
// The next input event: waitMilliseconds 0 polls, a positive bound waits at most that long,
// kWaitForever waits until something arrives. Returns an event of kind None when nothing came.
InputEvent nextEvent(int waitMilliseconds);
// Seconds since midnight, with hundredths.
double timeOfDay();
// A steady clock in microseconds, for pacing the race.
std::int64_t steadyMicroseconds();
// Whether a pointer device reports to the game at all.
bool pointerPresent();
void beep();
// What the game reads while a typed line is being read (None when the line has ended): a back
// end with a keyboard of its own ignores it; the page brings up the phone's keyboard.
enum class LineKind : std::uint8_t { None, Text, Number };
void readingLine(LineKind kind);
// Whose turn it is: player 1 to 5 while a screen belongs to that player alone (the player's
// name prompt, betting turn and wager), 0 on every other screen; with it the game's players and
// their names, and on the stake the horse picked. Only the network table acts on it (it takes
// that player's keys and clicks alone, and names the player on the player's own page); the
// other back ends ignore it.
struct Turn {
    int player = 0;
    int players = 0;                   // the game's number of players (0 before a game)
    std::array<std::string, 5> names;  // code-page-437 bytes as the game shows them; "" unnamed
    int horse = 0;                     // the horse staked on (1 to 9), 0 before the pick
    std::string horseName;
    int odds = 0;
};
void setTurn(const Turn& turn);

// What the game says in words for players who do not read the screen: a screen reader's user,
// a player at a table looking at a phone, anyone listening to the race. The screens say what
// a screen means as it comes (a prompt, where a cursor is, a bet, the race as it runs, the
// results, a message), each once, in UTF-8; the race's kinds are the race caller's. A back end
// without a page to tell (the terminal, the window) ignores it; the page puts it in its live
// region and beside the screen, the table sends it to every page.
enum class AnnouncementKind : std::uint8_t {
    Screen,      // the screen that came up ("Main menu", "Standings")
    Prompt,      // a question the game asks, or what it waits for ("Press a key")
    Cursor,      // the line or horse a cursor moved to, a setting's new value
    Bet,         // a pick and its stake
    Message,     // a message box or a line of news ("FILE SAVED", a broke player)
    RaceStart,   // the race caller: the start,
    RaceCall,    // the leaders as the race runs,
    RaceFinish,  // the winner, or the race broken off,
    Result,      // and each player's result
};
constexpr std::size_t kLongestAnnouncement = 200;  // bytes of UTF-8; longer text is cut
struct Announcement {
    AnnouncementKind kind = AnnouncementKind::Message;
    std::string_view text;
};
void announce(const Announcement& announcement);

// Lines the back end adds to the usage text ("" when it takes no option of its own),
// e.g. "  --font FILE    read the console font from FILE (a PSF font)\n". Each line that begins
// with "--name" (after blanks) is a long option the command line accepts: "--name VALUE" one
// with a value, "--name" alone one without; other lines continue a description.
const char* optionUsage();
// Takes one option of the back end's own with its value, before start(): false when the
// back end has no option of that name. The name is given in full, dashes included ("--font",
// also when typed shortened as "--fo"); a value written "--font=FILE" arrives as "FILE", and an
// option without a value gets "".
bool takeOption(std::string_view name, std::string_view value);

}  // namespace platform
