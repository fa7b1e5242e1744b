// The table's messages and rules: pages' messages round trip and nothing else decodes, frames
// carry exactly the change, the turn rules, the code and the bounds on tries and input.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "platform/table/host_names.h"
#include "platform/table/protocol.h"
#include "platform/table/seats.h"

namespace {

using namespace table;

// Copies every char of the string, zeros included, so a record with a zero byte inside must come
// from a std::string built with an explicit length; one built from a bare literal ends at its
// first zero.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// This builder and the three after it set the fields of their own kind and leave the rest at
// PageMessage's defaults. The round trip compares whole messages, so a decoder that filled a field
// belonging to another kind would be caught.
PageMessage join(int seat, std::string code, std::optional<Token> token = std::nullopt) {
    PageMessage m;
    m.kind = PageMessage::Kind::Join;
    m.seat = seat;
    m.code = std::move(code);
    m.token = token;
    return m;
}

PageMessage key(std::string code, std::string name, int modifiers) {
    PageMessage m;
    m.kind = PageMessage::Kind::Key;
    m.keyCode = std::move(code);
    m.keyName = std::move(name);
    m.modifiers = modifiers;
    return m;
}

PageMessage mouse(int kind, int button, int buttons, int x, int y) {
    PageMessage m;
    m.kind = PageMessage::Kind::Mouse;
    m.mouseKind = kind;
    m.button = button;
    m.buttons = buttons;
    m.x = x;
    m.y = y;
    return m;
}

// The token is a plain Token here and an optional one in join: a host action is refused without
// its credential, while a page may join with none.
PageMessage host(HostAction action, int seat, Token token) {
    PageMessage m;
    m.kind = PageMessage::Kind::Host;
    m.hostAction = action;
    m.seat = seat;
    m.token = token;
    return m;
}

// Each message is encoded, decoded and compared, then spoilt at its end in two ways: cut at every
// shorter length, and made one byte longer. The list takes in the edges of the ranges: seats 0 and
// 5 and kWatch, modifiers 0 and 15, all three mouse buttons held, coordinates down to -32768 and
// up to 32767.
TEST(TableMessages, EveryKindOfPageMessageRoundTrips) {
    Token token{};
    // 17 is odd, so the products stay different from each other in eight bits (0, 17, 34 and so
    // on); a byte lost, repeated or moved on the way changes the token.
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(i * 17);
    PageMessage pong;
    pong.kind = PageMessage::Kind::Pong;
    // Four different bytes with the top bit set: a stamp cut to fewer bytes, or widened with its
    // sign, would not compare equal.
    pong.stamp = 0xDEADBEEF;
    PageMessage leave;
    leave.kind = PageMessage::Kind::Leave;
    const std::vector<PageMessage> messages = {
        join(0, "ABCDEFGHJK"),
        join(5, "2345678923", token),
        join(kWatch, "ZZZZZZZZZZ"),
        key("KeyA", "a", 0),
        key("Enter", "Enter", 1),
        key("", "\xC3\xA9", 0),  // é, no code
        key("ArrowUp", "ArrowUp", 15),
        key("Space", " ", 0),
        key("Digit7", "7", 2),
        key("KeyQ", "\xF0\x9F\x90\x8E", 0),  // a horse, four bytes
        mouse(0, 0, 1, 719, 399),
        mouse(1, 2, 0, -5, -32768),
        mouse(2, 0, 7, 32767, 0),
        mouse(3, 0, 0, -1, -1),
        pong,
        leave,
        host(HostAction::Show, 0, token),
        host(HostAction::Free, 3, token),
        host(HostAction::Watch, 5, token),
        host(HostAction::End, 0, token),
    };
    for (const PageMessage& message : messages) {
        const std::vector<std::uint8_t> bytes = encodePageMessage(message);
        EXPECT_LE(bytes.size(), kMaxPageMessage);
        const std::optional<PageMessage> back = decodePageMessage(bytes);
        // An assertion that stops the test, because the next line dereferences the optional.
        ASSERT_TRUE(back.has_value()) << static_cast<char>(message.kind);
        EXPECT_EQ(*back, message);
        // Any message cut short or with a byte more is refused.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            // The cut runs from 0 to one byte short of the whole, so the empty message is tried
            // for each kind too. The bytes are copied into a vector of their own, which gives the
            // decoder the shorter size to go by.
            const std::vector<std::uint8_t> shorter(bytes.begin(),
                                                    bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            const auto decoded = decodePageMessage(shorter);
            // A key's name may be cut to a shorter name (Enter to Ente), a join to one without
            // its token: what matters is that it is never taken for the whole message.
            if (decoded) {
                EXPECT_TRUE(message.kind == PageMessage::Kind::Key || message.kind == PageMessage::Kind::Join);
                EXPECT_NE(*decoded, message);
            }
        }
        std::vector<std::uint8_t> longer = bytes;
        longer.push_back('A');
        // A key's name runs to the end of its message, so one more letter only makes a longer
        // name: "Enter" becomes "EnterA" and still decodes. The other kinds have fixed lengths. A
        // join has two, with and without its token, and one byte more fits neither.
        if (message.kind != PageMessage::Kind::Key) {
            EXPECT_FALSE(decodePageMessage(longer).has_value());
        }
    }
}

// The rows follow the records' layouts. A key is K, a byte of modifiers, the length of the code,
// the code, then the name up to the end: K, 0, 4, "KeyA", "a". A mouse message is M, kind, button,
// buttons and two bytes for each coordinate, eight in all. A host action is H, sixteen token
// bytes, action and seat.
TEST(TableMessages, MalformedPageMessagesAreRefused) {
    // Two habits of C++ literals shape these rows. A hex escape takes in every hex digit after it,
    // so "\x01" and "ABCDEFGHJK" have to be separate literals joined at run time. A literal with a
    // zero byte needs its length passed, or the record would end at the zero and be refused for
    // being short instead of for the reason in its row.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"unknown record", bytesOf("Z")},
        {"join with a seat past watching", bytesOf(std::string("J\x07") + "ABCDEFGHJK")},
        {"join with an O in the code", bytesOf(std::string("J\x01") + "ABCDEFGHJO")},
        {"join with a 1 in the code", bytesOf(std::string("J\x01") + "ABCDEFGH1K")},
        {"join with a lower-case code", bytesOf(std::string("J\x01") + "abcdefghjk")},
        {"join with a short code", bytesOf(std::string("J\x01") + "ABCDEFGHJ")},
        {"join with half a token", bytesOf(std::string("J\x01") + "ABCDEFGHJK" + "12345678")},
        {"key with modifiers past the four", bytesOf(std::string("K\x10\x04KeyAa"))},
        {"key with no name", bytesOf(std::string("K\x00\x04KeyA", 7))},
        {"key whose code runs past the end", bytesOf(std::string("K\x00\x09KeyAa", 7))},
        {"key code of other characters", bytesOf(std::string("K\x00\x04Key/a", 8))},
        {"key name with a control character", bytesOf(std::string("K\x00\x04KeyA\x1b", 8))},
        {"key name of broken UTF-8", bytesOf(std::string("K\x00\x04KeyA\xC3", 8))},
        {"key name of an overlong form", bytesOf(std::string("K\x00\x04KeyA\xC0\xAF", 9))},
        {"key name of a surrogate", bytesOf(std::string("K\x00\x04KeyA\xED\xA0\x80", 10))},
        {"key name too long", bytesOf(std::string("K\x00\x04KeyA") + std::string(17, 'x'))},
        {"mouse of an unknown kind", bytesOf(std::string("M\x04\x00\x00\x00\x00\x00\x00", 8))},
        {"mouse with a fourth button", bytesOf(std::string("M\x01\x03\x00\x00\x00\x00\x00", 8))},
        {"mouse with buttons past the three", bytesOf(std::string("M\x00\x00\x08\x00\x00\x00\x00", 8))},
        {"pong of three bytes", bytesOf("Q123")},
        {"leave with more", bytesOf("XX")},
        {"a message past the bound", std::vector<std::uint8_t>(kMaxPageMessage + 1, 'X')},
        {"host action without its credential", bytesOf(std::string("H\x00\x00", 3))},
        {"host action of an unknown kind", bytesOf("H" + std::string(16, 'T') + std::string("\x04\x00", 2))},
        {"host freeing no seat", bytesOf("H" + std::string(16, 'T') + std::string("\x01\x00", 2))},
        {"host freeing seat 6", bytesOf("H" + std::string(16, 'T') + std::string("\x01\x06", 2))},
        {"host ending the table with a seat", bytesOf("H" + std::string(16, 'T') + std::string("\x03\x02", 2))},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(decodePageMessage(bytes).has_value()) << what;
}

// A view fed the frames of a run of random screens holds each screen exactly, and a frame of
// a small change is small.
TEST(TableMessages, FramesCarryTheChangeAndTheViewFollowsThem) {
    // The seed is fixed and mt19937's sequence is set by the standard, so a failing round comes
    // back at the same number on the next run.
    std::mt19937 random(23);
    std::array<std::uint8_t, platform::kCellBytes> before{};
    std::array<std::uint8_t, platform::kCellBytes> now{};
    // One view lives through all the rounds. Each frame holds only what differs from the screen
    // before it, so a cell missed in one round stays wrong in the following ones until something
    // overwrites it.
    PageView view;
    platform::CursorMark cursor;
    // The first frame has no earlier screen to be compared with, so null is passed in place of
    // one. The view must match even so, including the bytes that no random draw has touched.
    bool first = true;
    for (int round = 0; round < 200; ++round) {
        // Rounds 0, 7, 14 and so on write 4000 random bytes, close to a whole new screen; the
        // others write 0 to 39, so a frame with no changed cell can come up as well.
        const int changes = round % 7 == 0 ? 4000 : static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i)
            now[random() % now.size()] = static_cast<std::uint8_t>(random());
        cursor.row = 1 + static_cast<int>(random() % 25);
        cursor.column = 1 + static_cast<int>(random() % 80);
        cursor.shape = static_cast<platform::CursorShape>(random() % 3);
        const bool pointer = random() % 2 == 0;
        std::vector<std::uint8_t> out;
        appendFrame(out, first ? nullptr : before.data(), now.data(), cursor, pointer);
        // Both this and the comparison of cells stop the test, since later frames build on this
        // one and would only repeat the same failure.
        ASSERT_TRUE(applyTableMessage(view, out));
        ASSERT_EQ(view.cells, now) << "round " << round;
        EXPECT_EQ(view.cursor.row, cursor.row);
        EXPECT_EQ(view.cursor.column, cursor.column);
        EXPECT_EQ(view.cursor.shape, cursor.shape);
        EXPECT_EQ(view.pointerShown, pointer);
        // Must come after the frame is made and checked: before is the screen the view now holds,
        // and the next frame is measured against it.
        before = now;
        first = false;
    }
    // Nothing changed: the frame is its header alone. One cell: the header, one run, one cell.
    std::vector<std::uint8_t> out;
    // The loop left before equal to now, so there is no run to send. The seven bytes are there in
    // any case, as they carry the cursor and the pointer, which may change while the cells do not.
    appendFrame(out, before.data(), now.data(), cursor, false);
    EXPECT_EQ(out.size(), 7u);
    now[1234] ^= 1;
    out.clear();
    appendFrame(out, before.data(), now.data(), cursor, false);
    // 7 for the header, 4 for the start of a run and 2 for the cell, 13 in all. Only one byte was
    // changed, but a cell travels whole.
    EXPECT_EQ(out.size(), 7u + 4 + 2);
    // Two changes with one cell between go in one run (cheaper than two); with three between,
    // in two.
    before = now;
    // A cell is two bytes, so these are cells 50 and 52 with cell 51 between them. One run of
    // three cells costs 4 + 6 = 10 bytes, while two runs of one cell would cost 6 + 6 = 12;
    // resending the unchanged cell is cheaper.
    now[100] ^= 1;
    now[104] ^= 1;
    out.clear();
    appendFrame(out, before.data(), now.data(), cursor, false);
    EXPECT_EQ(out.size(), 7u + 4 + 2 * 3);
    before = now;
    // Cells 100 and 104, with three unchanged cells between. One run of five cells would cost 4 +
    // 10 = 14 bytes against 12 for two runs, so here splitting wins.
    now[200] ^= 1;
    now[208] ^= 1;
    out.clear();
    appendFrame(out, before.data(), now.data(), cursor, false);
    EXPECT_EQ(out.size(), 7u + 2 * (4 + 2));
}

// All the records go into one buffer and are applied in one call, so each reader must stop exactly
// where its record ends. One byte too many or too few and the next record would start at the wrong
// place.
TEST(TableMessages, TheTablesRecordsReadBackTogether) {
    Token token{};
    // A single byte that is not zero, away from both ends, tells the token that came back from the
    // empty one a fresh view may hold.
    token[3] = 9;
    std::vector<std::uint8_t> out;
    appendWelcome(out, 3, token, 300);
    appendSeats(out, {SeatState::Playing, SeatState::Free, SeatState::Playing, SeatState::Away, SeatState::Free},
                4, 20);
    // The turn is player 2's, but the seat that plays it is 1 and the flag for a passed turn is
    // set; the view has to keep the turn, the playing seat and the keys' seat apart.
    appendTurn(out, 2, 1, 1, true);
    // A name of glyphs past ASCII, and one past the bound (cut at a character's start).
    std::string longName;
    for (int i = 0; i < 20; ++i) longName += "\xC3\x89";  // É
    appendNames(out, 4,
                {"ANN",
                 "B\xC3\x89"
                 "A",
                 "", longName, ""});
    appendStake(out, 5, 11, "Santa's Little Helper");
    appendHostToken(out, token);
    // Nine modules, for a width of 3. The count is no multiple of eight, so the last ones do not
    // fill a byte if they are packed.
    const std::vector<bool> modules = {true, false, false, true, true, false, true, true, false};
    appendPanel(out, "ABCDEFGHJK", "http://127.0.0.1:8437/#ABCDEFGHJK", 3, modules);
    appendLineKind(out, 2);
    appendBeep(out);
    appendPing(out, 77);
    appendRefusal(out, Refusal::SlowDown, 900);
    appendEnd(out, EndReason::SeatTakenBack);
    PageView view;
    ASSERT_TRUE(applyTableMessage(view, out));
    EXPECT_EQ(view.seat, 3);
    EXPECT_EQ(view.token, token);
    EXPECT_EQ(view.keepSeconds, 300);
    EXPECT_EQ(view.seats[3], SeatState::Away);
    EXPECT_EQ(view.watchers, 4);
    EXPECT_EQ(view.turn, 2);
    EXPECT_EQ(view.playingSeat, 1);
    EXPECT_EQ(view.keysSeat, 1);
    EXPECT_TRUE(view.turnPassed);
    EXPECT_EQ(view.players, 4);
    EXPECT_EQ(view.names[0], "ANN");
    EXPECT_EQ(view.names[1], "B\xC3\x89"
                             "A");
    EXPECT_EQ(view.names[2], "");
    EXPECT_EQ(view.names[3], longName.substr(0, 48));
    EXPECT_EQ(view.horse, 5);
    EXPECT_EQ(view.horseOdds, 11);
    EXPECT_EQ(view.horseName, "Santa's Little Helper");
    EXPECT_EQ(view.hostToken, token);
    EXPECT_EQ(view.panelCode, "ABCDEFGHJK");
    EXPECT_EQ(view.panelLink, "http://127.0.0.1:8437/#ABCDEFGHJK");
    EXPECT_EQ(view.qrWidth, 3);
    EXPECT_EQ(view.qr, modules);
    EXPECT_EQ(view.endReason, 2);
    EXPECT_EQ(view.lineKind, 2);
    EXPECT_EQ(view.beeps, 1);
    EXPECT_EQ(view.ping, 77u);
    EXPECT_EQ(view.refusal, static_cast<int>(Refusal::SlowDown));
    EXPECT_EQ(view.retryMilliseconds, 900);
    EXPECT_TRUE(view.ended);
    // All the records before the last are still whole, yet the call must return false: one bad
    // record is enough to refuse the message it stands in.
    out.pop_back();  // the end's reason cut off
    PageView cut;
    EXPECT_FALSE(applyTableMessage(cut, out));
    // Records of the new kinds with a field out of its range, or cut short.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> bad = {
        {"six players", bytesOf(std::string("N\x06\x00\x00\x00\x00\x00", 7))},
        {"a name past the bound",
         bytesOf(std::string("N\x01\x31", 3) + std::string(49, 'A') + std::string(4, '\0'))},
        {"a name of a control character", bytesOf(std::string("N\x01\x01\x1b\x00\x00\x00\x00", 8))},
        {"names cut short", bytesOf(std::string("N\x01\x03AN", 5))},
        {"horse 10", bytesOf(std::string("S\x0a\x08\x00", 4))},
        {"a turn passed twice over", bytesOf(std::string("T\x01\x01\x01\x02", 5))},
        {"a QR code past version 40", bytesOf(std::string("A") + "ABCDEFGHJK" + std::string("\x00\xb2", 2))},
        {"a QR code cut short", bytesOf(std::string("A") + "ABCDEFGHJK" + std::string("\x00\x05\xff", 3))},
        {"an end of an unknown reason", bytesOf(std::string("E\x03", 2))},
        {"a host credential cut short", bytesOf("H12345678")},
    };
    // Names are sent as N, the number of players, then five names, each after a byte with its
    // length, whatever the number of players; 0x31 is 49, one past the bound of 48 bytes. The
    // passed flag of a turn may be 0 or 1 only, and the horses end at 9.
    for (const auto& [what, bytes] : bad) {
        PageView view2;
        EXPECT_FALSE(applyTableMessage(view2, bytes)) << what;
    }
    // A link past its bound leaves the panel without a QR code rather than cut.
    std::vector<std::uint8_t> panel;
    // The width and the modules are the ones read back correctly above, so the width of 0 comes
    // from the link's length alone.
    appendPanel(panel, "ABCDEFGHJK", std::string(kMaxLinkBytes + 1, 'a'), 3, modules);
    PageView withoutCode;
    ASSERT_TRUE(applyTableMessage(withoutCode, panel));
    EXPECT_EQ(withoutCode.panelLink, "");
    EXPECT_EQ(withoutCode.qrWidth, 0);
}

// Announcements reach the page whole and in order; a long one is cut at a character's end; a
// record of an unknown kind, past its bound, cut short or not UTF-8 is refused.
TEST(TableMessages, AnnouncementsReadBackInOrderBoundedAndChecked) {
    using platform::AnnouncementKind;
    std::vector<std::uint8_t> out;
    appendAnnouncement(out, AnnouncementKind::RaceStart, "And they're off!");
    appendAnnouncement(out, AnnouncementKind::Result, "\xC3\x91U wins $900 and has $1,900");
    std::string longText(kMaxAnnouncement - 1, 'a');
    longText += "\xC3\xA9tc";  // the bound falls inside the two bytes of the e acute
    appendAnnouncement(out, AnnouncementKind::Message, longText);
    PageView view;
    ASSERT_TRUE(applyTableMessage(view, out));
    // Stops the test if the count is wrong, because the lines below index the list without a
    // check.
    ASSERT_EQ(view.announcements.size(), 3U);
    EXPECT_EQ(view.announcements[0], std::pair(AnnouncementKind::RaceStart, std::string("And they're off!")));
    EXPECT_EQ(view.announcements[1].second, "\xC3\x91U wins $900 and has $1,900");
    // One byte under the bound. There was room for the first byte of the two, 0xC3, but alone it
    // is half a character, and text that is not UTF-8 is refused on reading, as the cases below
    // show.
    EXPECT_EQ(view.announcements[2].second, std::string(kMaxAnnouncement - 1, 'a'));

    // Each call applies its bytes to a fresh page, so no case depends on what an earlier one left.
    // Taking the vector by value lets the cases be written as plain lists: A, the kind, the
    // length, the text.
    const auto refused = [](std::vector<std::uint8_t> bytes) {
        PageView page;
        return !applyTableMessage(page, bytes);
    };
    EXPECT_TRUE(refused({'A', 9, 1, 'x'}));         // no such kind
    EXPECT_TRUE(refused({'A', 0, 5, 'a', 'b'}));    // shorter than it says
    EXPECT_TRUE(refused({'A', 0, 2, 0xC3, 0x28}));  // not UTF-8
    std::vector<std::uint8_t> tooLong = {'A', 0, static_cast<std::uint8_t>(kMaxAnnouncement + 1)};
    // The text follows in full, so the record is refused for its length and not for being cut
    // short.
    tooLong.resize(tooLong.size() + kMaxAnnouncement + 1, 'a');
    EXPECT_TRUE(refused(tooLong));
    EXPECT_FALSE(refused({'A', 0, 0}));  // an empty text is no harm
}

// Whose keys count: a table of cases over the turn, the seats' states and an away player's
// turn passed.
TEST(TableTurns, TheTurnsPlayerPlaysFromTheirSeatAndTheRestFromTheHostsKeys) {
    // One-letter names keep a row of five seats readable in the table.
    constexpr SeatState F = SeatState::Free, P = SeatState::Playing, A = SeatState::Away;
    // Turn 0 stands for the menus and 1 to 5 for a player. playing is the seat expected to act and
    // keys the seat expected to hold the host's keys; 0 in either means nobody.
    struct Case {
        int turn;
        std::array<SeatState, kSeats> seats;
        bool passed;
        int playing;
        int keys;
        const char* why;
    };
    // Two rules give every row. The host's keys belong to the lowest seat that is Playing; an Away
    // seat does not count. The turn goes to the player's own seat if it is Playing, or Away with
    // the turn not yet passed, and otherwise to the seat with the host's keys. So {P, F, F, A, F}
    // at turn 4 gives 4, then 1 once passed.
    const std::vector<Case> cases = {
        {0, {P, P, P, P, P}, false, 1, 1, "the menus are the host's"},
        {0, {F, P, P, F, F}, false, 2, 2, "seat 1 is free: the menus pass to the lowest seat taken"},
        {0, {A, F, F, P, P}, false, 4, 4, "seat 1 is away: the same"},
        {1, {P, P, F, F, F}, false, 1, 1, "player 1's own turn"},
        {2, {P, P, F, F, F}, false, 2, 1, "player 2 holds seat 2"},
        {3, {P, P, F, F, F}, false, 1, 1, "nobody took seat 3: the host plays it"},
        {3, {F, P, F, F, F}, false, 2, 2, "nobody took seat 3 and the host is gone: seat 2 plays it"},
        {5, {P, F, F, F, P}, false, 5, 1, "the last seat"},
        {4, {P, F, F, A, F}, false, 4, 1, "a seat kept for a page that lost its connection stays its player's"},
        {4, {P, F, F, A, F}, true, 1, 1, "until the turn is passed to the host's keys"},
        {4, {A, P, F, A, F}, true, 2, 2, "with the host away too, to the next seat's"},
        {4, {P, F, F, P, F}, true, 4, 1, "a player back in a passed turn has it back"},
        {2, {F, F, F, F, F}, false, 0, 0, "a table of nobody: nobody's keys"},
        {0, {A, A, F, F, F}, false, 0, 0, "everyone away: nobody's keys"},
        {6, {P, P, P, P, P}, false, 1, 1, "no such player: the host's keys"},
        {-1, {F, P, P, P, P}, false, 2, 2, "no such player: the host's keys"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(playingSeat(c.turn, c.seats, c.passed), c.playing) << c.why;
        // keysSeat takes the seats alone: whose turn it is, and whether it was passed, cannot move
        // the host's keys.
        EXPECT_EQ(keysSeat(c.seats), c.keys) << c.why;
    }
    // The away limit counts from the later of the turn's start and the page's leaving.
    EXPECT_FALSE(turnPasses(59'999'999, 0, 0, 60'000'000));
    // The arguments are now, the turn's start, the moment the page left and the limit, in
    // microseconds. The limit is included: exactly 60 seconds passes the turn, one microsecond
    // less does not.
    EXPECT_TRUE(turnPasses(60'000'000, 0, 0, 60'000'000));
    EXPECT_FALSE(turnPasses(70'000'000, 0, 20'000'000, 60'000'000)) << "left 20 s into the turn";
    EXPECT_FALSE(turnPasses(70'000'000, 20'000'000, 0, 60'000'000)) << "away before the turn began";
    // The turn began at 20 s and the page had left at 0, so the count starts at 20 and 80 - 20 =
    // 60 reaches the limit. At 70 s, just above, it was only 50.
    EXPECT_TRUE(turnPasses(80'000'000, 20'000'000, 0, 60'000'000));
}

// The host's terminal keys: a seat's digit, then F or W; E asks, Y ends.
TEST(TableTurns, TheHostsKeysChooseASeatThenActAndEndOnlyWhenConfirmed) {
    struct Case {
        const char* keys;
        std::optional<HostAction> action;  // of the last key
        int seat;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"f", std::nullopt, 0, "no seat chosen: nothing"},
        {"3f", HostAction::Free, 3, "seat 3 freed"},
        {"3W", HostAction::Watch, 3, "upper case as well"},
        {"35w", HostAction::Watch, 5, "the last digit counts"},
        {"6f", std::nullopt, 0, "no seat 6"},
        {"ey", HostAction::End, 0, "E then Y ends the table"},
        {"eny", std::nullopt, 0, "any other key after E does not, nor a later Y"},
        {"y", std::nullopt, 0, "Y alone does nothing"},
        {"e2f", std::nullopt, 0, "a digit after E answers E, no seat is chosen"},
    };
    for (const Case& c : cases) {
        // The state between keys, a chosen seat or an E waiting for its answer, lives in this
        // object, so each case needs a new one.
        HostKeys keys;
        std::optional<HostCommand> last;
        // Each key overwrites the result of the one before, so only the last key's command is
        // compared; a command given earlier in the string would go unseen.
        for (const char* key = c.keys; *key != '\0'; ++key) last = hostKey(keys, *key);
        // Stops the test when only one side holds an action, so that neither optional is
        // dereferenced while empty.
        ASSERT_EQ(last.has_value(), c.action.has_value()) << c.why;
        if (last) {
            EXPECT_EQ(last->action, *c.action) << c.why;
            EXPECT_EQ(last->seat, c.seat) << c.why;
        }
    }
}

TEST(TableCode, CodesAreTenUnambiguousLettersFromTheSystemsRandomSource) {
    std::set<std::string> seen;
    std::set<char> letters;
    for (int i = 0; i < 2000; ++i) {
        const std::string code = newCode();
        ASSERT_EQ(code.size(), kCodeLength);
        for (char c : code) {
            EXPECT_TRUE(isCodeLetter(c)) << code;
            letters.insert(c);
        }
        seen.insert(code);
    }
    // 2000 codes make about two million pairs; over 49.5 bits that leaves a chance of two or three
    // in a thousand million for a repeat.
    EXPECT_EQ(seen.size(), 2000u);                        // 2000 draws of 49.5 bits never meet
    // The 1 taken off is the closing zero of the array. With 20,000 letters drawn, one that never
    // appears means it is not being drawn at all.
    EXPECT_EQ(letters.size(), sizeof(kCodeLetters) - 1);  // every letter turns up
    for (char confusable : std::string("0O1IL"))
        EXPECT_FALSE(isCodeLetter(confusable)) << confusable;
    // Lower case is raised, and dashes and spaces are dropped. What is left must be ten code
    // letters; nine letters, or an O among them, give the empty string and not a shortened or
    // corrected code.
    EXPECT_EQ(normalisedCode("abcde-fghjk"), "ABCDEFGHJK");
    EXPECT_EQ(normalisedCode(" ABCDE FGHJK "), "ABCDEFGHJK");
    EXPECT_EQ(normalisedCode("ABCDEFGHJ"), "");
    EXPECT_EQ(normalisedCode("ABCDEFGHJO"), "");
    EXPECT_TRUE(sameCode("ABCDEFGHJK", "ABCDEFGHJK"));
    EXPECT_FALSE(sameCode("ABCDEFGHJK", "ABCDEFGHJM"));
    // A code that is only the beginning of the other must not match, so the lengths count as well
    // as the letters.
    EXPECT_FALSE(sameCode("ABCDEFGHJK", "ABCDEFGHJ"));
    EXPECT_NE(newToken(), newToken());
}

TEST(TableCode, AddressesAreCountedByTheirNetwork) {
    // An IPv4 address is counted by its /24 and an IPv6 one by its /64. An IPv4 address written as
    // IPv6 falls under the IPv4 network, so the two spellings share one count. Text that is no
    // address is its own key.
    const std::pair<std::string, std::string> cases[] = {
        {"127.1.2.77", "127.1.2.0/24"},
        {"127.1.2.0", "127.1.2.0/24"},
        {"127.3.200.9", "127.3.200.0/24"},
        {"::ffff:127.1.2.77", "127.1.2.0/24"},  // IPv4 written as IPv6
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& [address, network] : cases) EXPECT_EQ(networkOf(address), network) << address;
}

TEST(TableCode, WrongTriesAreSlowedPerNetworkAfterFive) {
    TryLimiter limiter;
    std::int64_t retry = 0;
    std::int64_t now = 1'000'000;
    for (int i = 0; i < TryLimiter::kFreeTries; ++i) {
        // Asking and counting are separate calls: tryAllowed tells whether a code may be checked,
        // and tryFailed records that the code was wrong. A caller that skipped the second would
        // never be slowed.
        ASSERT_TRUE(tryAllowed(limiter, "127.0.0.1", now, retry)) << i;
        tryFailed(limiter, "127.0.0.1", now);
        now += 1000;
    }
    // The sixth try within the second is refused unchecked, and says how long to wait; so is a
    // try from another address of the same /24.
    EXPECT_FALSE(tryAllowed(limiter, "127.0.0.1", now, retry));
    // The wait is a second from the last wrong try. That try was 1000 microseconds ago, because
    // the loop moves the clock on after each one, so 999,000 remain.
    EXPECT_EQ(retry, 1'000'000 - 1000);
    EXPECT_FALSE(tryAllowed(limiter, "127.0.0.200", now, retry)) << "the same network is not slowed";
    EXPECT_TRUE(tryAllowed(limiter, "127.0.1.1", now, retry)) << "another network is slowed";
    EXPECT_TRUE(tryAllowed(limiter, "::1", now, retry)) << "another network is slowed";
    // Brings the clock to exactly one second after the last wrong try, the first moment at which
    // another is allowed.
    now += 999'000;
    EXPECT_TRUE(tryAllowed(limiter, "127.0.0.1", now, retry)) << "one try a second";
    tryFailed(limiter, "127.0.0.1", now);
    EXPECT_FALSE(tryAllowed(limiter, "127.0.0.1", now + 500'000, retry));
    // Quiet long enough, the network is forgotten.
    now += TryLimiter::kForgetAfterMicroseconds + 1;
    // The clock stands still in this loop, so the tries pass because the count began again from
    // nothing and not because time went by.
    for (int i = 0; i < TryLimiter::kFreeTries; ++i) {
        ASSERT_TRUE(tryAllowed(limiter, "127.0.0.1", now, retry)) << i;
        tryFailed(limiter, "127.0.0.1", now);
    }
    EXPECT_FALSE(tryAllowed(limiter, "127.0.0.1", now, retry));
}

// However the tries are spread over networks, the table checks no more wrong codes than its
// bound, and remembers no more networks than its bound.
TEST(TableCode, NoSpreadOfNetworksGetsPastTheTablesBound) {
    TryLimiter limiter;
    std::int64_t retry = 0;
    std::int64_t now = 1'000'000;
    int checked = 0;
    // 10 seconds of 1000 tries a second, each from a network of its own.
    for (int i = 0; i < 10'000; ++i) {
        const std::string address = "10." + std::to_string(i / 65536 % 256) + "." +
                                    std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        const std::string six = "2001:db8:" + std::to_string(i % 9000) + "::1";
        const std::string& from = i % 2 == 0 ? address : six;
        if (tryAllowed(limiter, from, now, retry)) {
            tryFailed(limiter, from, now);
            ++checked;
        } else {
            // A refusal must come with a wait above zero, or the page would be told to try again
            // at once.
            EXPECT_GT(retry, 0);
        }
        now += 1000;
    }
    // Rounds are 1000 microseconds apart, so 10,000 of them last ten seconds: the burst, plus ten
    // seconds at the steady rate, plus one for rounding.
    EXPECT_LE(checked, static_cast<int>(TryLimiter::kWrongCodeBurst + 10 * TryLimiter::kWrongCodesPerSecond) + 1);
    // The lower bound shows that the limit slows the checks without stopping them: ten seconds'
    // worth of the steady rate still gets through.
    EXPECT_GE(checked, static_cast<int>(10 * TryLimiter::kWrongCodesPerSecond));
    // Past kMaxNetworks, the newcomers share one record: no fresh tries for them either.
    for (std::size_t i = 0; i < TryLimiter::kMaxNetworks + 100; ++i) {
        now += 200'000;  // slow enough for the table's bound
        // tryFailed alone finds or makes a network's record, so there is no need to ask tryAllowed
        // here. Once the map is full, further networks are counted together in limiter.others.
        tryFailed(limiter, "2001:db8:" + std::to_string(i / 65536) + ":" + std::to_string(i % 65536) + "::1", now);
    }
    EXPECT_EQ(limiter.networks.size(), TryLimiter::kMaxNetworks);
    EXPECT_GE(limiter.others.wrong, TryLimiter::kFreeTries);
    now += 200'000;
    // This network has not been seen before, but with the map full it is judged by the shared
    // record, which has used up its free tries. The 200,000 microseconds just added are less than
    // the second a slowed record has to wait.
    EXPECT_FALSE(tryAllowed(limiter, "2001:db9::1", now, retry)) << "a new network past the bound had fresh tries";
}

TEST(TableBounds, TheInputBucketTakesItsBurstThenItsRate) {
    RateBucket bucket;
    std::int64_t now = 5'000'000;
    int taken = 0;
    // The clock does not move, so nothing is refilled: a new bucket starts full, gives its burst
    // of 200 and refuses the other 800 calls.
    for (int i = 0; i < 1000; ++i) taken += takeToken(bucket, now, 100, 200) ? 1 : 0;
    EXPECT_EQ(taken, 200);
    // One second at a rate of 100 puts back 100 tokens, not the full 200 of the burst.
    now += 1'000'000;
    taken = 0;
    for (int i = 0; i < 1000; ++i) taken += takeToken(bucket, now, 100, 200) ? 1 : 0;
    EXPECT_EQ(taken, 100);
}

// The names a request may call the table by.
TEST(TableHost, OnlyTheTablesOwnNamesAndAddressesAreTaken) {
    const std::pair<std::string, std::string> names[] = {
        {"127.0.0.1:8437", "127.0.0.1"},
        {"[::1]:8437", "::1"},
        {"[0:0::1]", "::1"},
        {"LocalHost.", "localhost"},
        {"Table.Example.org:443", "table.example.org"},
        {"evil.example:80x", ""},
        {"[::1", ""},
        {"[::1]x", ""},
        {"", ""},
        {"a b", ""},
        {"a/b", ""},
        {":80", ""},
    };
    // The port and the brackets go, letters become lower case, a closing dot is dropped and an
    // IPv6 address gets its short form, so that names can later be compared as plain text.
    // Anything malformed, such as a port with a letter in it, gives the empty string.
    for (const auto& [host, name] : names) EXPECT_EQ(hostNameOf(host), name) << host;
    const std::vector<std::string> given = {"table.example.org"};
    const std::vector<std::string> machine = {"192.168.1.5", "fe80::1", "10.0.0.2"};
    const std::pair<std::string, bool> hosts[] = {
        {"localhost:8437", true},
        {"game.localhost", true},
        {"127.0.0.1:8437", true},
        {"127.9.9.9", true},
        {"[::1]:8437", true},
        {"192.168.1.5:8437", true},
        {"[fe80::1]:8437", true},
        {"TABLE.example.org", true},
        {"192.168.1.6:8437", false},
        {"evil.example:8437", false},
        {"table.example.org.evil.example", false},
        {"localhost.evil.example", false},
        {"", false},
        {"0.0.0.0:8437", false},
        {"2130706433", false},
    };
    for (const auto& [host, taken] : hosts)
        EXPECT_EQ(isTablesHost(host, given, machine), taken) << host;
}

}  // namespace
