// The table's messages between the table and its pages, as bytes over WebSocket (binary
// messages). Pure code: the table, its tests, its benchmarks and its fuzz target share it; the
// page's side of it is page/table.js.
//
// A page sends one record per message, at most kMaxPageMessage bytes:
//   'J' seat code[10] [token[16]]   join: seat 0 asks which seats are free, 1 to 5 takes a
//                                   player's seat, 6 watches; the token takes back a seat after
//                                   a lost connection
//   'K' modifiers codeLength code key   a key press as the browser names it (KeyboardEvent.code
//                                   and .key, the modifier bits of platform/web_input.h)
//   'M' kind button buttons x[2] y[2]   a mouse report in picture pixels (x, y signed, little
//                                   endian), as web::MouseReport
//   'Q' stamp[4]                    the answer to the table's ping
//   'X'                             the player gives the seat up
//   'H' hostToken[16] action seat   the host's panel: 0 shows it to this page, 1 frees a seat
//                                   kept for a page that is gone, 2 makes a seat's player a
//                                   watcher (seat 1 to 5 for these two, else 0), 3 ends the table
// The table sends one message of one or more records:
//   'W' seat token[16] keepSeconds[2]   the seat this page holds (6: watching)
//   'L' state[5] watchers watchersMax   each seat: 0 free, 1 played from a page, 2 kept for a
//                                   page that lost its connection
//   'T' turn seat keys passed       whose turn (0: the host's screens, 1 to 5), which seat plays
//                                   it, which seat has the host's keys (0: nobody is seated), and
//                                   1 when an away player's turn is played from the host's keys
//   'N' players {length name}[5]    the game's number of players (0 before a game) and each
//                                   seat's player's name as UTF-8 (length 0: not named yet)
//   'S' horse odds length name      the stake of the turn: the horse picked (0: none yet), its
//                                   odds and its name as UTF-8
//   'H' hostToken[16]               this page holds the host's credential (the host's panel)
//   'C' code[10] length link width bits...   the host's panel: the code, the join address, and
//                                   its QR code, width x width modules row by row, a bit each
//                                   (the first module in the lowest bit of the first byte)
//   'F' row column shape pointer runs[2] {start[2] count[2] cells[2 * count]}...
//                                   the cursor mark, whether the pointer's mark shows, and the
//                                   cells that changed since the last frame this page received
//                                   (start and count in cells, 0 to 1999)
//   'I' kind                        what the game reads: 0 keys, 1 a line of text, 2 a number
//                                   (the player's page brings up the phone's keyboard)
//   'B'                             a beep
//   'A' kind length text            what the game announces (platform::AnnouncementKind, then
//                                   at most kMaxAnnouncement bytes of UTF-8)
//   'P' stamp[4]                    a ping, to be answered with 'Q' and the same stamp
//   'R' reason [retryMilliseconds[2]]   the join is refused
//   'E' reason                      the table has ended for this page (0: the host ended it,
//                                   1: its game stopped, 2: this page's seat was taken back by
//                                   another page of its player)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace table {

constexpr std::size_t kMaxPageMessage = 256;
constexpr std::size_t kCodeLength = 10;
constexpr std::size_t kTokenLength = 16;
constexpr int kSeats = 5;
constexpr int kAskSeats = 0;
constexpr int kWatch = 6;  // the seat number of a watcher
constexpr std::size_t kMaxKeyCode = 24;
constexpr std::size_t kMaxKeyName = 16;
constexpr std::size_t kMaxNameBytes = 48;  // a name of 14 code-page-437 glyphs as UTF-8 is at most 42
constexpr std::size_t kMaxLinkBytes = 200;
constexpr int kMaxQrWidth = 177;  // QR version 40

using Token = std::array<std::uint8_t, kTokenLength>;

enum class HostAction : std::uint8_t { Show = 0, Free = 1, Watch = 2, End = 3 };

struct PageMessage {
    enum class Kind : std::uint8_t {
        Join = 'J',
        Key = 'K',
        Mouse = 'M',
        Pong = 'Q',
        Leave = 'X',
        Host = 'H'
    };
    Kind kind = Kind::Leave;
    // Join (seat, code, token); Host (token, hostAction, seat)
    int seat = 0;
    std::string code;
    std::optional<Token> token;
    HostAction hostAction = HostAction::Show;
    // Key
    int modifiers = 0;
    std::string keyCode;
    std::string keyName;
    // Mouse
    int mouseKind = 0;  // web::MouseReport::Kind
    int button = 0;
    int buttons = 0;
    int x = 0;
    int y = 0;
    // Pong
    std::uint32_t stamp = 0;

    bool operator==(const PageMessage&) const = default;
};

// The message, or nothing when the bytes are not exactly one well-formed message: a wrong
// length, an unknown record, a field out of its range, a code of letters the table never uses,
// a key that is no UTF-8 text.
std::optional<PageMessage> decodePageMessage(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encodePageMessage(const PageMessage& message);

// The letters codes are written in: no 0 and O, no 1, I and L.
inline constexpr char kCodeLetters[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
bool isCodeLetter(char c);

enum class SeatState : std::uint8_t { Free = 0, Playing = 1, Away = 2 };

enum class Refusal : std::uint8_t { WrongCode = 1, SlowDown = 2, SeatTaken = 3, Full = 4 };
enum class EndReason : std::uint8_t { HostEnded = 0, GameStopped = 1, SeatTakenBack = 2 };

// The records of the table's messages, appended to `out`.
void appendWelcome(std::vector<std::uint8_t>& out, int seat, const Token& token, int keepSeconds);
void appendSeats(std::vector<std::uint8_t>& out, const std::array<SeatState, kSeats>& seats,
                 int watchers, int watchersMax);
void appendTurn(std::vector<std::uint8_t>& out, int turn, int playingSeat, int keysSeat, bool passed);
// Names are cut to kMaxNameBytes at a character's start.
void appendNames(std::vector<std::uint8_t>& out, int players, const std::array<std::string, kSeats>& names);
void appendStake(std::vector<std::uint8_t>& out, int horse, int odds, const std::string& horseName);
void appendHostToken(std::vector<std::uint8_t>& out, const Token& token);
// The QR code's modules, width x width, dark as true; the link is cut to kMaxLinkBytes (the
// panel then shows no code: `modules` is sent empty, with width 0).
void appendPanel(std::vector<std::uint8_t>& out, const std::string& code, const std::string& link,
                 int width, const std::vector<bool>& modules);
// The cells of `now` that differ from `before` (all of them when before is null), in runs
// that bridge short unchanged gaps, with the cursor mark and the pointer flag.
void appendFrame(std::vector<std::uint8_t>& out, const std::uint8_t* before,
                 const std::uint8_t* now, platform::CursorMark cursor, bool pointerShown);
void appendLineKind(std::vector<std::uint8_t>& out, int kind);
void appendBeep(std::vector<std::uint8_t>& out);
// At most kMaxAnnouncement bytes of the text, cut at a character's end.
constexpr std::size_t kMaxAnnouncement = platform::kLongestAnnouncement;
static_assert(kMaxAnnouncement <= 255, "an announcement's length is one byte");
void appendAnnouncement(std::vector<std::uint8_t>& out, platform::AnnouncementKind kind, std::string_view text);
void appendPing(std::vector<std::uint8_t>& out, std::uint32_t stamp);
void appendRefusal(std::vector<std::uint8_t>& out, Refusal reason, int retryMilliseconds);
void appendEnd(std::vector<std::uint8_t>& out, EndReason reason);

// What a page knows from the table's messages (the C++ clients of the tests and benchmarks).
struct PageView {
    std::array<std::uint8_t, platform::kCellBytes> cells{};
    platform::CursorMark cursor;
    bool pointerShown = false;
    int frames = 0;
    int seat = -1;
    Token token{};
    int keepSeconds = 0;
    std::array<SeatState, kSeats> seats{};
    int watchers = 0;
    int turn = -1;
    int playingSeat = 0;
    int keysSeat = 0;
    bool turnPassed = false;
    int players = 0;
    std::array<std::string, kSeats> names;
    int horse = 0;
    int horseOdds = 0;
    std::string horseName;
    std::optional<Token> hostToken;
    std::string panelCode;
    std::string panelLink;
    int qrWidth = 0;
    std::vector<bool> qr;
    int beeps = 0;
    // The announcements heard, oldest first (the last kHeardAnnouncements).
    static constexpr std::size_t kHeardAnnouncements = 64;
    std::vector<std::pair<platform::AnnouncementKind, std::string>> announcements;
    int lineKind = 0;
    std::optional<std::uint32_t> ping;
    int refusal = 0;
    int retryMilliseconds = 0;
    bool ended = false;
    int endReason = -1;
};
// Applies one message of the table; false when it is malformed (the view may be half changed).
bool applyTableMessage(PageView& view, std::span<const std::uint8_t> bytes);

}  // namespace table
