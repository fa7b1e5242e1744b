// Terminal input decoding: key sequences of the common terminals, typed Unicode back to code
// page 437, mouse reports, half-read sequences, and the pointer changes the game is told of.
// The decoder is pure code, in the terminal back end's small library of its pure parts.
#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using terminal::Decoded;
using terminal::KeyDecoder;

namespace scan = platform::scan;

std::string ext(int code) { return platform::extendedKey(static_cast<char>(code)); }

std::vector<Decoded> decode(KeyDecoder& decoder, std::string_view bytes) {
    std::vector<Decoded> out;
    terminal::feed(decoder, bytes, out);
    return out;
}

std::vector<std::string> keysOf(const std::vector<Decoded>& decoded) {
    std::vector<std::string> keys;
    for (const Decoded& d : decoded) {
        if (d.kind == Decoded::Kind::Key) keys.push_back(d.key);
    }
    return keys;
}

std::vector<std::string> keys(std::string_view bytes) {
    KeyDecoder decoder;
    return keysOf(decode(decoder, bytes));
}

struct KeyCase {
    const char* what;
    std::string bytes;
    std::string key;
};

TEST(TerminalKeys, EachKeyTheGameUsesArrivesAsItsKeyText) {
    const KeyCase cases[] = {
        {"letter", "a", "a"},
        {"shifted letter", "A", "A"},
        {"Enter", "\r", "\r"},
        {"Tab", "\t", "\t"},
        {"Backspace sent as DEL", "\x7f", "\b"},
        {"Backspace sent as Ctrl+H", "\b", "\b"},
        {"Ctrl+C is a key, not a signal", "\x03", "\x03"},
        {"Up, normal mode", "\x1b[A", ext(scan::kUp)},
        {"Up, application mode", "\x1bOA", ext(scan::kUp)},
        {"Down", "\x1b[B", ext(scan::kDown)},
        {"Left", "\x1bOD", ext(scan::kLeft)},
        {"Right", "\x1b[C", ext(scan::kRight)},
        {"Home", "\x1b[H", ext(scan::kHome)},
        {"Home, VT220", "\x1b[1~", ext(scan::kHome)},
        {"Home, rxvt", "\x1b[7~", ext(scan::kHome)},
        {"End", "\x1bOF", ext(scan::kEnd)},
        {"End, VT220", "\x1b[4~", ext(scan::kEnd)},
        {"Page Up", "\x1b[5~", ext(scan::kPageUp)},
        {"Page Down", "\x1b[6~", ext(scan::kPageDown)},
        {"Ins", "\x1b[2~", ext(scan::kInsert)},
        {"Del", "\x1b[3~", ext(scan::kDelete)},
        {"Ctrl+Left, xterm and tmux", "\x1b[1;5D", ext(scan::kCtrlLeft)},
        {"Ctrl+Right", "\x1b[1;5C", ext(scan::kCtrlRight)},
        {"Ctrl+End", "\x1b[1;5F", ext(scan::kCtrlEnd)},
        {"Ctrl+End, VT220 form", "\x1b[4;5~", ext(scan::kCtrlEnd)},
        {"Ctrl+Left, rxvt", "\x1bOd", ext(scan::kCtrlLeft)},
        {"Ctrl+Left, old xterm", "\x1bO5D", ext(scan::kCtrlLeft)},
        {"Ctrl+Shift+Left counts as Ctrl+Left", "\x1b[1;6D", ext(scan::kCtrlLeft)},
        {"Shift+Left is the Left key", "\x1b[1;2D", ext(scan::kLeft)},
        {"F1", "\x1bOP", ext(scan::kF1)},
        {"F1, Linux console", "\x1b[[A", ext(scan::kF1)},
        {"F1, VT220", "\x1b[11~", ext(scan::kF1)},
        {"F5", "\x1b[15~", ext(scan::kF1 + 4)},
        {"F6", "\x1b[17~", ext(scan::kF1 + 5)},
        {"F10", "\x1b[21~", ext(scan::kF10)},
        {"e acute typed as UTF-8", "\xc3\xa9", std::string(1, '\x82')},
        {"one half", "\xc2\xbd", std::string(1, '\xab')},
        {"double frame corner", "\xe2\x95\x94", std::string(1, '\xc9')},
        {"smiling face glyph", "\xe2\x98\xba", std::string(1, '\x01')},
        {"house glyph", "\xe2\x8c\x82", std::string(1, '\x7f')},
        {"no-break space", "\xc2\xa0", std::string(1, '\xff')},
    };
    for (const KeyCase& c : cases) {
        std::vector<std::string> got = keys(c.bytes);
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0], c.key) << c.what;
    }
}

TEST(TerminalKeys, SeveralKeysInOneReadComeOutInOrder) {
    EXPECT_EQ(keys("\x1b[Aab\x1b[1;5D\r"),
              (std::vector<std::string>{ext(scan::kUp), "a", "b", ext(scan::kCtrlLeft), "\r"}));
}

TEST(TerminalKeys, ASequenceSplitAcrossReadsWaitsForItsEnd) {
    KeyDecoder decoder;
    EXPECT_TRUE(decode(decoder, "\x1b[1;").empty());
    EXPECT_TRUE(terminal::hasPending(decoder));
    EXPECT_EQ(keysOf(decode(decoder, "5Cx")), (std::vector<std::string>{ext(scan::kCtrlRight), "x"}));
    EXPECT_TRUE(decode(decoder, "\xe2\x95").empty());
    EXPECT_EQ(keysOf(decode(decoder, "\x90")), (std::vector<std::string>{std::string(1, '\xcd')}));
}

TEST(TerminalKeys, LoneEscIsTheEscKeyOnceTheDelayPasses) {
    KeyDecoder decoder;
    EXPECT_TRUE(decode(decoder, "\x1b").empty());
    std::vector<Decoded> out;
    terminal::flushPending(decoder, out);
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"\x1b"}));
    EXPECT_FALSE(terminal::hasPending(decoder));

    // Esc pressed twice quickly: the first at once, the second after the delay.
    EXPECT_EQ(keysOf(decode(decoder, "\x1b\x1b")), (std::vector<std::string>{"\x1b"}));
    out.clear();
    terminal::flushPending(decoder, out);
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"\x1b"}));

    // Alt+x arrives as Esc and x.
    EXPECT_EQ(keys("\x1bx"), (std::vector<std::string>{"\x1b", "x"}));
}

TEST(TerminalKeys, AHalfReadSequenceNeverBecomesTypedCharacters) {
    KeyDecoder decoder;
    EXPECT_TRUE(decode(decoder, "\x1b[<0;12").empty());
    std::vector<Decoded> out;
    terminal::flushPending(decoder, out);
    EXPECT_TRUE(out.empty());
    // The rest of the report arrives late: skipped, and what follows is typed again.
    EXPECT_TRUE(decode(decoder, ";5M").empty());
    EXPECT_EQ(keysOf(decode(decoder, "a")), (std::vector<std::string>{"a"}));

    // Sequences the game has no use for are skipped whole.
    EXPECT_EQ(keys("\x1b[200~hi\x1b[201~\x1b[?1;2c\x1b[I\x1b[O!"), (std::vector<std::string>{"h", "i", "!"}));
    // A control byte inside a sequence breaks it off without losing the control key.
    EXPECT_EQ(keys("\x1b[12\r"), (std::vector<std::string>{"\r"}));
    // Broken or unmapped UTF-8 is dropped, the next character kept.
    EXPECT_EQ(keys("\xc3("), (std::vector<std::string>{"("}));
    EXPECT_EQ(keys("\xff\xe4\xb8\x80z"), (std::vector<std::string>{"z"}));
}

// The terminal's answer to a status request is taken out of the input: never a key, and never
// at the cost of an Esc the player typed, in whatever pieces it arrives.
TEST(TerminalKeys, StatusAnswersAreCountedAndNeverKeys) {
    auto statuses = [](const std::vector<Decoded>& decoded) {
        return std::count_if(decoded.begin(), decoded.end(),
                             [](const Decoded& d) { return d.kind == Decoded::Kind::Status; });
    };
    struct Case {
        const char* bytes;
        std::vector<std::string> keys;
        long answers;
    };
    const Case cases[] = {
        {"\x1b[0n", {}, 1},           {"a\x1b[0nb\x1b[0n", {"a", "b"}, 2},
        {"\x1b\x1b[0n", {"\x1b"}, 1},  // Esc typed just before the answer came
        {"\x1b[0n\x1b", {}, 1},        // ...and just after: still pending, see below
        {"\x1b[3n", {}, 1},            // a terminal reporting a fault has still read the request
        {"\x1b[5n\x1b[?6n", {}, 0},    // other reports are skipped, not counted
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        std::vector<Decoded> decoded = decode(decoder, c.bytes);
        EXPECT_EQ(keysOf(decoded), c.keys) << c.bytes;
        EXPECT_EQ(statuses(decoded), c.answers) << c.bytes;
    }

    KeyDecoder decoder;
    std::vector<Decoded> out = decode(decoder, "\x1b[0n\x1b");
    terminal::flushPending(decoder, out);  // the Esc after the answer is the Esc key
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"\x1b"}));
    // An answer split in two: the piece given up on at the delay still counts when the rest comes.
    out = decode(decoder, "\x1b[0");
    terminal::flushPending(decoder, out);
    EXPECT_TRUE(out.empty());
    out = decode(decoder, "nq");
    EXPECT_EQ(statuses(out), 1);
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"q"}));
}

// The answer to the request for the terminal's identity names its type and is never typing:
// GNU screen's, tmux's, xterm's; a keypad or other private report names none.
TEST(TerminalKeys, IdentityAnswersNameTheTerminalAndAreNeverKeys) {
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"\x1b[>83;40900;0c", {83}},
        {"a\x1b[>84;0;0cb", {84}},
        {"\x1b[>41;380;0c\x1b[>c", {41}},
        {"\x1b[?1;2c\x1b[>1m", {}},
    };
    for (const auto& [bytes, identities] : cases) {
        KeyDecoder decoder;
        std::vector<Decoded> decoded = decode(decoder, bytes);
        std::vector<int> seen;
        for (const Decoded& d : decoded) {
            if (d.kind == Decoded::Kind::Identity) seen.push_back(d.identity);
        }
        EXPECT_EQ(seen, identities) << bytes;
        const std::vector<std::string> typed = std::string(bytes).find('a') == 0
                                                   ? std::vector<std::string>{"a", "b"}
                                                   : std::vector<std::string>{};
        EXPECT_EQ(keysOf(decoded), typed) << bytes;
    }
}

// A status answer that arrives in pieces (Esc, then "[0n" 40 to 60 ms later): its Esc may wait
// for what follows, and once it has been taken as the Esc key the rest of an answer is still
// the answer, never typing; without an answer awaited, what follows a lone Esc is typing.
TEST(TerminalKeys, AStatusAnswerInPiecesIsNeverTyping) {
    auto statuses = [](const std::vector<Decoded>& decoded) {
        return std::count_if(decoded.begin(), decoded.end(),
                             [](const Decoded& d) { return d.kind == Decoded::Kind::Status; });
    };
    using Keys = std::vector<std::string>;
    {
        KeyDecoder decoder;
        for (std::string piece : {"\x1b", "[", "0"}) {
            EXPECT_TRUE(decode(decoder, piece).empty());
            EXPECT_TRUE(terminal::pendingMayBeStatus(decoder)) << piece;
        }
        std::vector<Decoded> out = decode(decoder, "n");
        EXPECT_EQ(statuses(out), 1);
        EXPECT_EQ(keysOf(out), Keys{});
    }
    // Not an answer's start: the escape delay alone applies.
    for (std::string pending : {"\x1b[1;", "\x1bO", "\x1b[<0;1"}) {
        KeyDecoder decoder;
        decode(decoder, pending);
        EXPECT_FALSE(terminal::pendingMayBeStatus(decoder)) << pending;
    }
    struct Case {
        const char* what;
        std::vector<std::string> after;  // reads after the Esc was flushed with an answer awaited
        Keys keys;
        long answers;
    };
    const Case cases[] = {
        {"the rest in one read", {"[0n"}, {"\x1b"}, 1},
        {"the rest in pieces, then a key", {"[", "0", "nq"}, {"\x1b", "q"}, 1},
        {"a fault answer", {"[3n"}, {"\x1b"}, 1},
        {"typing after the Esc key", {"x"}, {"\x1b", "x"}, 0},
        {"an arrow after the Esc key", {"\x1b[A"}, {"\x1b", ext(scan::kUp)}, 0},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        EXPECT_TRUE(decode(decoder, "\x1b").empty());
        std::vector<Decoded> out;
        terminal::flushPending(decoder, out, true);
        for (const std::string& bytes : c.after) {
            std::vector<Decoded> more = decode(decoder, bytes);
            out.insert(out.end(), more.begin(), more.end());
        }
        EXPECT_EQ(keysOf(out), c.keys) << c.what;
        EXPECT_EQ(statuses(out), c.answers) << c.what;
    }
    // No answer awaited: a lone Esc and what follows are the player's.
    KeyDecoder decoder;
    decode(decoder, "\x1b");
    std::vector<Decoded> out;
    terminal::flushPending(decoder, out, false);
    std::vector<Decoded> more = decode(decoder, "[0n");
    EXPECT_EQ(keysOf(more), (Keys{"[", "0", "n"}));
}

// Answers a terminal sends (titles, colours, settings, graphics replies) are control strings:
// swallowed whole, letters and all, and the key after them kept.
TEST(TerminalKeys, ControlStringsAreSwallowedWhole) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"window title ended by BEL", "\x1b]0;Load the game L\x07k", {"k"}},
        {"colour report ended by ST", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\k", {"k"}},
        {"device control string", "\x1bP1$r0;1m\x1b\\k", {"k"}},
        {"application program command", "\x1b_Gi=31;OK\x1b\\k", {"k"}},
        {"privacy message", "\x1b^private Y\x1b\\k", {"k"}},
        {"start of string", "\x1bXstring N\x1b\\k", {"k"}},
        {"device control string ended by BEL", "\x1bPzz\x07k", {"k"}},
        {"a long one", "\x1b]52;c;" + std::string(5000, 'Q') + "\x07k", {"k"}},
        {"control bytes inside", "\x1b]0;a\rb\tc\x07k", {"k"}},
        {"cancelled by CAN", "\x1b]0;ab\x18k", {"k"}},
        {"cancelled by SUB", "\x1bPab\x1ak", {"k"}},
        {"an Esc inside starts a key", "\x1b]0;ab\x1b[Ak", {ext(72), "k"}},
        {"two in a row", "\x1b]0;a\x07\x1bPb\x1b\\k", {"k"}},
        {"keys before and after",
         "a\x1b]2;t\x07"
         "b",
         {"a", "b"}},
        {"empty", "\x1b]\x07\x1bP\x1b\\k", {"k"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keys(c.bytes), c.keys) << c.what;
        // The same bytes one at a time: nothing leaks while the end is on its way.
        KeyDecoder decoder;
        std::vector<std::string> got;
        for (char byte : c.bytes) {
            std::vector<std::string> some = keysOf(decode(decoder, std::string_view(&byte, 1)));
            got.insert(got.end(), some.begin(), some.end());
        }
        EXPECT_EQ(got, c.keys) << c.what << ", a byte at a time";
        EXPECT_LE(decoder.pending.size(), 48u) << c.what;
    }
}

// A control string whose end is slow to come is given up at the escape delay, like any
// half-read sequence; the Esc key is never lost to one.
TEST(TerminalKeys, AControlStringNeverSwallowsTheEscKeyOrLaterTyping) {
    auto flushed = [](KeyDecoder& decoder) {
        std::vector<Decoded> out;
        terminal::flushPending(decoder, out);
        return keysOf(out);
    };
    using Keys = std::vector<std::string>;
    {
        // Its rest arrives after the delay: skipped up to its end.
        KeyDecoder decoder;
        EXPECT_TRUE(decode(decoder, "\x1b]0;ti").empty());
        EXPECT_EQ(flushed(decoder), Keys{});
        EXPECT_EQ(keysOf(decode(decoder, "tle\x07n")), Keys{"n"});
    }
    {
        // What comes after the delay without its end is typing, not more of the string.
        KeyDecoder decoder;
        EXPECT_TRUE(decode(decoder, "\x1bP1$r").empty());
        EXPECT_EQ(flushed(decoder), Keys{});
        EXPECT_EQ(keysOf(decode(decoder, "ln")), (Keys{"l", "n"}));
    }
    {
        // Esc pressed while a string is unfinished: the Esc key once the delay passes.
        KeyDecoder decoder;
        EXPECT_TRUE(decode(decoder, "\x1b]0;title").empty());
        EXPECT_TRUE(decode(decoder, "\x1b").empty());
        EXPECT_EQ(flushed(decoder), Keys{"\x1b"});
        EXPECT_EQ(keysOf(decode(decoder, "x")), Keys{"x"});
    }
    {
        // Esc pressed after a string was given up.
        KeyDecoder decoder;
        EXPECT_TRUE(decode(decoder, "\x1b]0;title").empty());
        EXPECT_EQ(flushed(decoder), Keys{});
        EXPECT_TRUE(decode(decoder, "\x1b").empty());
        EXPECT_EQ(flushed(decoder), Keys{"\x1b"});
    }
    {
        // A terminator split across reads still ends the string.
        KeyDecoder decoder;
        EXPECT_TRUE(decode(decoder, "\x1b]0;title\x1b").empty());
        EXPECT_EQ(keysOf(decode(decoder, "\\q")), Keys{"q"});
    }
    // Esc before any other key is still Esc and that key.
    EXPECT_EQ(keys("\x1bq\x1b[D"), (Keys{"\x1b", "q", ext(75)}));
}

TEST(TerminalKeys, TheTerminalDescriptionNamesItsOwnSequences) {
    KeyDecoder decoder;
    decoder.terminfoKeys = {{"\x1b[25~", ext(scan::kF1)}, {"\x1bOw", ext(scan::kHome)}};
    EXPECT_EQ(keysOf(decode(decoder, "\x1b[25~\x1bOw\x1bOA")),
              (std::vector<std::string>{ext(scan::kF1), ext(scan::kHome), ext(scan::kUp)}));
}

TEST(TerminalKeys, WithoutUtf8TypedBytesAreLatin1) {
    KeyDecoder decoder;
    decoder.utf8 = false;
    EXPECT_EQ(keysOf(decode(decoder, "\xe9\xbd\x85q")),
              (std::vector<std::string>{std::string(1, '\x82'), std::string(1, '\xab'), "q"}));
}

struct MouseCase {
    const char* what;
    std::string bytes;
    int button;
    bool release;
    bool motion;
    bool wheel;
    int x;
    int y;
};

TEST(TerminalKeys, MouseReportsInEachEncoding) {
    const MouseCase cases[] = {
        {"SGR left press", "\x1b[<0;10;5M", 0, false, false, false, 10, 5},
        {"SGR left release", "\x1b[<0;10;5m", 0, true, false, false, 10, 5},
        {"SGR right press", "\x1b[<2;80;25M", 2, false, false, false, 80, 25},
        {"SGR drag with left", "\x1b[<32;11;5M", 0, false, true, false, 11, 5},
        {"SGR wheel", "\x1b[<64;3;3M", 0, false, false, true, 3, 3},
        {"SGR with Ctrl held", "\x1b[<16;4;4M", 0, false, false, false, 4, 4},
        {"SGR past column 223", "\x1b[<0;300;60M", 0, false, false, false, 300, 60},
        {"X10 left press", std::string("\x1b[M") + char(32) + char(32 + 10) + char(32 + 5), 0,
         false, false, false, 10, 5},
        {"X10 release", std::string("\x1b[M") + char(35) + char(33) + char(33), 3, true, false, false, 1, 1},
        {"urxvt press", "\x1b[32;7;8M", 0, false, false, false, 7, 8},
    };
    for (const MouseCase& c : cases) {
        KeyDecoder decoder;
        std::vector<Decoded> got = decode(decoder, c.bytes + "k");
        ASSERT_EQ(got.size(), 2u) << c.what;
        ASSERT_EQ(got[0].kind, Decoded::Kind::Mouse) << c.what;
        const terminal::MouseReport& m = got[0].mouse;
        EXPECT_EQ(m.button, c.button) << c.what;
        EXPECT_EQ(m.release, c.release) << c.what;
        EXPECT_EQ(m.motion, c.motion) << c.what;
        EXPECT_EQ(m.wheel, c.wheel) << c.what;
        EXPECT_EQ(m.x, c.x) << c.what;
        EXPECT_EQ(m.y, c.y) << c.what;
        EXPECT_EQ(got[1].key, "k") << c.what << ": the key after the report";
    }
}

TEST(TerminalKeys, RandomBytesGiveOnlyWellFormedKeyTexts) {
    std::mt19937 random(20240611);
    const std::string alphabet = "\x1b[O<;0123456789MmA~\xc3\xa9\xe2\x95\x94\x7f\r";
    KeyDecoder decoder;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                       : alphabet[random() % alphabet.size()];
        }
        std::vector<Decoded> out = decode(decoder, bytes);
        if (random() % 3 == 0) terminal::flushPending(decoder, out);
        for (const Decoded& d : out) {
            if (d.kind != Decoded::Kind::Key) continue;
            ASSERT_FALSE(d.key.empty());
            if (d.key.size() == 2) {
                EXPECT_EQ(d.key[0], '\0');
            } else {
                ASSERT_EQ(d.key.size(), 1u);
                EXPECT_NE(d.key[0], '\0');
            }
        }
        EXPECT_LE(decoder.pending.size(), 48u);
    }
}

// The pointer as the game sees it: screen centred at terminal offset (3, 10).
struct Pointer {
    terminal::PointerTracker tracker;
    std::optional<platform::InputEvent> report(int button, bool release, bool motion, int x, int y,
                                               bool shown = true) {
        terminal::MouseReport m;
        m.button = button;
        m.release = release;
        m.motion = motion;
        m.x = x;
        m.y = y;
        return terminal::trackPointer(tracker, m, 3, 10, shown);
    }
};

TEST(TerminalPointer, PressAndReleaseAtTheScreenCell) {
    Pointer p;
    auto press = p.report(0, false, false, 15, 8);
    ASSERT_TRUE(press);
    EXPECT_TRUE(press->left);
    EXPECT_FALSE(press->right);
    EXPECT_EQ(press->row, 5);
    EXPECT_EQ(press->column, 5);
    auto right = p.report(2, false, false, 15, 8);
    ASSERT_TRUE(right);
    EXPECT_TRUE(right->left && right->right);
    auto release = p.report(0, true, false, 15, 8);
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->left);
    EXPECT_TRUE(release->right);
    // The old encoding's release names no button: both go up.
    auto both = p.report(3, true, false, 15, 8);
    ASSERT_TRUE(both);
    EXPECT_FALSE(both->left || both->right);
    // The far corner of the screen.
    auto corner = p.report(0, false, false, 90, 28);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->row, 25);
    EXPECT_EQ(corner->column, 80);
}

TEST(TerminalPointer, OutsideTheScreenPressesAreIgnoredButReleasesArrive) {
    Pointer p;
    EXPECT_FALSE(p.report(0, false, false, 5, 8));  // left of the screen
    EXPECT_FALSE(p.report(0, true, false, 5, 8));   // its release: nothing was held
    EXPECT_FALSE(p.report(3, false, true, 5, 8));   // moving about outside

    ASSERT_TRUE(p.report(0, false, false, 12, 5));  // row 2, column 2
    auto drag = p.report(0, false, true, 2, 1);     // dragged off the screen: clamped
    ASSERT_TRUE(drag);
    EXPECT_TRUE(drag->left);
    EXPECT_EQ(drag->row, 1);
    EXPECT_EQ(drag->column, 1);
    auto release = p.report(0, true, false, 200, 60);
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->left);
    EXPECT_EQ(release->row, 25);
    EXPECT_EQ(release->column, 80);
}

TEST(TerminalPointer, OnlyChangesReachTheGame) {
    Pointer p;
    ASSERT_TRUE(p.report(0, false, false, 20, 10));
    EXPECT_FALSE(p.report(0, false, true, 20, 10));  // motion inside the same cell
    EXPECT_TRUE(p.report(0, false, true, 21, 10));
    terminal::MouseReport wheel;
    wheel.wheel = true;
    wheel.x = 30;
    wheel.y = 10;
    EXPECT_FALSE(terminal::trackPointer(p.tracker, wheel, 3, 10, true));
    EXPECT_FALSE(p.report(1, false, false, 30, 10));  // the middle button
}

TEST(TerminalPointer, WhileTheScreenIsHiddenOnlyReleasesCount) {
    Pointer p;
    ASSERT_TRUE(p.report(0, false, false, 20, 10));
    EXPECT_FALSE(p.report(2, false, false, 20, 10, false));
    auto release = p.report(0, true, false, 1, 1, false);
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->left);
    EXPECT_EQ(release->row, 7);  // where it was last seen on the screen
    EXPECT_EQ(release->column, 10);
}

}  // namespace

// A locale named in the environment but not installed still tells whether the terminal speaks
// UTF-8; LC_ALL wins over LC_CTYPE, which wins over LANG, and an empty one is passed over.
TEST(TerminalLocale, TheLocaleNameTellsUtf8) {
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool utf8;
    };
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "de_DE.utf8@euro", true},
        {"", "", "fr_FR.Utf-8", true},
        {nullptr, nullptr, "en_US.ISO-8859-1", false},
        {nullptr, nullptr, "en_US", false},
        {nullptr, nullptr, "UTF-8", false},
        {nullptr, nullptr, nullptr, false},
        {"C", nullptr, "en_US.UTF-8", false},
        {nullptr, "xx_XX.UTF-8", "C", true},
        {"xx_XX.UTF8", "C", "C", true},
        {nullptr, nullptr, "en_US.UTF-16", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal::localeNameIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}
