// The table's messages: strict decoding of what pages send, and the table's records.
#include "platform/table/protocol.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/utf8.h"

#include "platform/utf8.h"

namespace table {
namespace {

// Turns page messages and table records into bytes and back, with multi-byte numbers least
// significant byte first. A page's message is decoded whole or refused: decodePageMessage checks
// length and ranges and fills a PageMessage, and encodePageMessage writes one without checking it.
// The append functions add one tagged record each to the end of the caller's vector, so several
// can travel in one message. applyTableMessage walks such a message record by record and updates a
// PageView, which keeps its state from one message to the next. No record carries its total
// length, so writer and reader must agree on every layout.
void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Lowest byte first, the order get32 reads: 0x01020304 goes out as 04 03 02 01.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Does no bounds check: the caller must already know that bytes at and at + 1 exist.
unsigned get16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | unsigned{bytes[at + 1]} << 8;
}

std::uint32_t get32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Each byte is widened to 32 unsigned bits before its shift. As a plain int, a top byte of
    // 0x80 or more shifted by 24 would reach the sign bit.
    return bytes[at] | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// Plain ASCII ranges, so the answer does not depend on the locale as isalnum's would. Names such
// as KeyA or Digit1 pass; a space, a sign or a byte from 0x80 up does not.
bool isKeyCodeCharacter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// UTF-8 text of printable characters: no control character (C0, DEL or C1), no overlong or
// surrogate form, nothing cut short.
bool isPrintableUtf8(std::span<const std::uint8_t> bytes) {
    // Empty input never enters the loop and counts as printable, so a caller that needs some text
    // has to check the length itself.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty()) {
        const platform::Utf8Step step = platform::decodeUtf8(text);
        // The status is tested first because the value is used only for a whole character. The
        // ranges apply to the decoded character, not to its bytes: C2 85 is U+0085 and is refused
        // as C1, while C3 A9 is U+00E9 and passes.
        if (step.status != platform::Utf8::Whole || step.value < 0x20 ||
            (step.value >= 0x7F && step.value < 0xA0)) {
            return false;
        }
        text.remove_prefix(step.length);
    }
    return true;
}

// The text cut to at most `most` bytes, at the start of a character.
std::string cutText(const std::string& text, std::size_t most) {
    if (text.size() <= most) return text;
    // text[end] is the first byte to be dropped. While it is a continuation byte the cut lies
    // inside a character, so it moves back. With most = 48 and a two-byte character at bytes 47
    // and 48, end goes from 48 to 47 and the whole character is left out.
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

// strchr also finds the terminating zero of kCodeLetters, so without the first test a zero byte
// would count as a letter. Small letters are refused here; normalisedCode raises them beforehand.
bool isCodeLetter(char c) { return c != '\0' && std::strchr(kCodeLetters, c) != nullptr; }

std::optional<PageMessage> decodePageMessage(std::span<const std::uint8_t> bytes) {
    // The empty case must be refused before the switch reads bytes[0].
    if (bytes.empty() || bytes.size() > kMaxPageMessage) return std::nullopt;
    PageMessage message;
    switch (bytes[0]) {
    case 'J': {
        // Just two lengths are possible: 2 + 10 = 12 bytes without a token and 12 + 16 = 28 with
        // one. A token cut short is therefore refused rather than ignored, and the fixed reads
        // below stay inside the message.
        if (bytes.size() != 2 + kCodeLength && bytes.size() != 2 + kCodeLength + kTokenLength)
            return std::nullopt;
        if (bytes[1] > kWatch) return std::nullopt;
        message.kind = PageMessage::Kind::Join;
        message.seat = bytes[1];
        for (std::size_t i = 0; i < kCodeLength; ++i) {
            const char c = static_cast<char>(bytes[2 + i]);
            if (!isCodeLetter(c)) return std::nullopt;
            message.code += c;
        }
        // The length alone tells whether a token came. Without one, message.token stays empty,
        // which is different from a token of zero bytes.
        if (bytes.size() > 2 + kCodeLength) {
            Token token{};
            std::copy_n(bytes.begin() + 2 + kCodeLength, kTokenLength, token.begin());
            message.token = token;
        }
        return message;
    }
    case 'K': {
        if (bytes.size() < 4 || bytes[1] > 15) return std::nullopt;
        const std::size_t codeLength = bytes[2];
        // The name has no length byte, being whatever follows the code, and the >= demands at
        // least one byte of it. With a code of 4 bytes and a name of 1 the message has 8 bytes,
        // and 3 + 4 = 7 is below 8. A code length of 0 is accepted.
        if (codeLength > kMaxKeyCode || 3 + codeLength >= bytes.size()) return std::nullopt;
        const auto code = bytes.subspan(3, codeLength);
        const auto name = bytes.subspan(3 + codeLength);
        if (name.size() > kMaxKeyName ||
            !std::all_of(code.begin(), code.end(), isKeyCodeCharacter) || !isPrintableUtf8(name)) {
            return std::nullopt;
        }
        message.kind = PageMessage::Kind::Key;
        message.modifiers = bytes[1];
        message.keyCode.assign(code.begin(), code.end());
        message.keyName.assign(name.begin(), name.end());
        return message;
    }
    case 'M': {
        // The length is exact, so both get16 calls below stay in range. Every kind, button and
        // buttons value is bounded, but the coordinates may take any 16-bit value, negative ones
        // included.
        if (bytes.size() != 8 || bytes[1] > 3 || bytes[2] > 2 || bytes[3] > 7) return std::nullopt;
        message.kind = PageMessage::Kind::Mouse;
        message.mouseKind = bytes[1];
        message.button = bytes[2];
        message.buttons = bytes[3];
        // get16 gives 0 to 65535; the cast to a signed 16-bit type brings the sign back. The bytes
        // FF FF read as 65535 and become -1.
        message.x = static_cast<std::int16_t>(get16(bytes, 4));
        message.y = static_cast<std::int16_t>(get16(bytes, 6));
        return message;
    }
    case 'Q':
        if (bytes.size() != 5) return std::nullopt;
        message.kind = PageMessage::Kind::Pong;
        message.stamp = get32(bytes, 1);
        return message;
    case 'X':
        if (bytes.size() != 1) return std::nullopt;
        message.kind = PageMessage::Kind::Leave;
        return message;
    case 'H': {
        // One tag byte, 16 of token, then action and seat: 19 bytes, with the action at index 17
        // and the seat at 18. Only the form is checked here; whether the token is the host's is
        // left to the caller.
        if (bytes.size() != 3 + kTokenLength) return std::nullopt;
        const std::uint8_t action = bytes[1 + kTokenLength];
        const std::uint8_t seat = bytes[2 + kTokenLength];
        if (action > static_cast<std::uint8_t>(HostAction::End)) return std::nullopt;
        const bool onSeat = action == static_cast<std::uint8_t>(HostAction::Free) ||
                            action == static_cast<std::uint8_t>(HostAction::Watch);
        // The conditional covers both rules: Free and Watch need a seat from 1 to 5, Show and End
        // need 0. Ending the table with seat 2 is thus refused, not accepted with the seat
        // ignored.
        if (onSeat ? seat < 1 || seat > kSeats : seat != 0) return std::nullopt;
        message.kind = PageMessage::Kind::Host;
        Token token{};
        std::copy_n(bytes.begin() + 1, kTokenLength, token.begin());
        message.token = token;
        message.hostAction = static_cast<HostAction>(action);
        message.seat = seat;
        return message;
    }
    default: return std::nullopt;
    }
}

// The reverse of decodePageMessage for a message whose fields are in range. Nothing is checked
// here, so a code of the wrong length or a key name over its limit yields bytes that the decoder
// refuses.
std::vector<std::uint8_t> encodePageMessage(const PageMessage& message) {
    std::vector<std::uint8_t> out;
    // Room for the largest message at once: it also keeps GCC 12 at -O3 from a false alarm of
    // writing past the vector's first allocation.
    out.reserve(kMaxPageMessage);
    // The enumerators of Kind are the tag letters themselves, so no table maps one to the other. A
    // new kind needs its letter there and a case in both switches.
    out.push_back(static_cast<std::uint8_t>(message.kind));
    switch (message.kind) {
    case PageMessage::Kind::Join:
        out.push_back(static_cast<std::uint8_t>(message.seat));
        out.insert(out.end(), message.code.begin(), message.code.end());
        if (message.token) out.insert(out.end(), message.token->begin(), message.token->end());
        break;
    case PageMessage::Kind::Key:
        out.push_back(static_cast<std::uint8_t>(message.modifiers));
        // The code's length takes one byte, which tells the decoder where the name starts. The
        // name runs to the end of the message and so must be written last.
        out.push_back(static_cast<std::uint8_t>(message.keyCode.size()));
        out.insert(out.end(), message.keyCode.begin(), message.keyCode.end());
        out.insert(out.end(), message.keyName.begin(), message.keyName.end());
        break;
    case PageMessage::Kind::Mouse:
        out.push_back(static_cast<std::uint8_t>(message.mouseKind));
        out.push_back(static_cast<std::uint8_t>(message.button));
        out.push_back(static_cast<std::uint8_t>(message.buttons));
        // Going through uint16_t keeps the low 16 bits of a negative coordinate: -1 becomes
        // 0xFFFF, which the decoder turns back into -1.
        put16(out, static_cast<std::uint16_t>(message.x));
        put16(out, static_cast<std::uint16_t>(message.y));
        break;
    case PageMessage::Kind::Pong: put32(out, message.stamp); break;
    case PageMessage::Kind::Leave: break;
    case PageMessage::Kind::Host:
        if (message.token) out.insert(out.end(), message.token->begin(), message.token->end());
        out.push_back(static_cast<std::uint8_t>(message.hostAction));
        out.push_back(static_cast<std::uint8_t>(message.seat));
        break;
    }
    return out;
}

void appendWelcome(std::vector<std::uint8_t>& out, int seat, const Token& token, int keepSeconds) {
    out.push_back('W');
    out.push_back(static_cast<std::uint8_t>(seat));
    out.insert(out.end(), token.begin(), token.end());
    // Only the low 16 bits are sent, so keepSeconds must lie within 0 to 65535 to arrive
    // unchanged.
    put16(out, static_cast<unsigned>(keepSeconds));
}

void appendSeats(std::vector<std::uint8_t>& out, const std::array<SeatState, kSeats>& seats,
                 int watchers, int watchersMax) {
    out.push_back('L');
    // The states go out from seat 1 to seat 5 with no count before them; the reader relies on
    // there being exactly kSeats.
    for (SeatState state : seats) out.push_back(static_cast<std::uint8_t>(state));
    out.push_back(static_cast<std::uint8_t>(watchers));
    out.push_back(static_cast<std::uint8_t>(watchersMax));
}

void appendTurn(std::vector<std::uint8_t>& out, int turn, int playingSeat, int keysSeat, bool passed) {
    out.push_back('T');
    out.push_back(static_cast<std::uint8_t>(turn));
    out.push_back(static_cast<std::uint8_t>(playingSeat));
    out.push_back(static_cast<std::uint8_t>(keysSeat));
    out.push_back(passed ? 1 : 0);
}

void appendNames(std::vector<std::uint8_t>& out, int players, const std::array<std::string, kSeats>& names) {
    out.push_back('N');
    out.push_back(static_cast<std::uint8_t>(std::clamp(players, 0, kSeats)));
    for (const std::string& name : names) {
        // A name still unset is written as a length of 0 and no bytes, so all five entries are
        // present and the reader can tell the seats apart by position. The cut to 48 bytes also
        // keeps the length within its single byte.
        const std::string text = cutText(name, kMaxNameBytes);
        out.push_back(static_cast<std::uint8_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
}

void appendStake(std::vector<std::uint8_t>& out, int horse, int odds, const std::string& horseName) {
    const std::string text = cutText(horseName, kMaxNameBytes);
    out.push_back('S');
    // Clamped to the range applyTableMessage accepts. A horse above 9 would make it refuse the
    // record and everything after it in the message.
    out.push_back(static_cast<std::uint8_t>(std::clamp(horse, 0, 9)));
    out.push_back(static_cast<std::uint8_t>(std::clamp(odds, 0, 255)));
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void appendHostToken(std::vector<std::uint8_t>& out, const Token& token) {
    // The same letter opens the page's host command. The two never clash because each direction
    // has its own decoder.
    out.push_back('H');
    out.insert(out.end(), token.begin(), token.end());
}

void appendPanel(std::vector<std::uint8_t>& out, const std::string& code, const std::string& link,
                 int width, const std::vector<bool>& modules) {
    out.push_back('C');
    std::string fixedCode = code;
    // The code has no length byte, so it must fill its ten bytes: a shorter one is padded with
    // spaces and a longer one is cut.
    fixedCode.resize(kCodeLength, ' ');
    out.insert(out.end(), fixedCode.begin(), fixedCode.end());
    // Link and modules stand or fall together: if either breaks its limit, both are sent empty,
    // with zeros for the link's length and the width. The width is tested for being negative
    // before the casts, which would turn -1 into a huge number.
    const bool fits = link.size() <= kMaxLinkBytes && width >= 0 && width <= kMaxQrWidth &&
                      modules.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(width);
    const std::string text = fits ? link : std::string();
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(static_cast<std::uint8_t>(fits ? width : 0));
    if (!fits) return;
    std::uint8_t byte = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        // Eight modules share a byte, the earliest in the lowest bit. Module 10 is bit 2 of the
        // second byte. Rows are not padded, so a row may start in the middle of a byte.
        if (modules[i]) byte = static_cast<std::uint8_t>(byte | (1u << (i % 8)));
        if (i % 8 == 7) {
            out.push_back(byte);
            byte = 0;
        }
    }
    // The last, partly filled byte. A width of 21 gives 441 modules: 55 full bytes and one more
    // holding a single module, 56 in all, which is the (441 + 7) / 8 that the reader expects.
    if (modules.size() % 8 != 0) out.push_back(byte);
}

void appendFrame(std::vector<std::uint8_t>& out, const std::uint8_t* before,
                 const std::uint8_t* now, platform::CursorMark cursor, bool pointerShown) {
    // A gap of this many unchanged cells or fewer costs less sent as cells than as a new run.
    constexpr int kBridgedGap = 2;
    out.push_back('F');
    out.push_back(static_cast<std::uint8_t>(std::clamp(cursor.row, 1, platform::kRows)));
    out.push_back(static_cast<std::uint8_t>(std::clamp(cursor.column, 1, platform::kColumns)));
    out.push_back(static_cast<std::uint8_t>(cursor.shape));
    out.push_back(pointerShown ? 1 : 0);
    // The number of runs is known only after the scan, so two bytes are held for it. The place is
    // kept as an index, since a pointer or iterator could be invalidated when the vector grows.
    const std::size_t runsAt = out.size();
    put16(out, 0);
    unsigned runs = 0;
    const auto differs = [&](int cell) {
        // A cell is two bytes, and a change in either one counts. With no earlier frame each cell
        // differs, so the whole screen goes out as a single run.
        return before == nullptr || std::memcmp(before + 2 * cell, now + 2 * cell, 2) != 0;
    };
    int cell = 0;
    while (cell < platform::kCellCount) {
        if (!differs(cell)) {
            ++cell;
            continue;
        }
        const int start = cell;
        int end = cell + 1;  // one past the last changed cell of the run
        // The limit moves with end, so a run keeps growing as long as gaps stay short. Changes at
        // cells 10 and 13 leave two unchanged cells between them and make one run, start 10 and
        // count 4. With changes at 10 and 14 the gap is three and a second run begins.
        for (int next = end; next < platform::kCellCount && next <= end + kBridgedGap; ++next) {
            if (differs(next)) end = next + 1;
        }
        put16(out, static_cast<unsigned>(start));
        put16(out, static_cast<unsigned>(end - start));
        // Cells come from `now` even inside a bridged gap. They equal the old ones there, so
        // writing them again changes nothing on the page.
        out.insert(out.end(), now + 2 * start, now + 2 * end);
        ++runs;
        cell = end;
    }
    // Fills the held bytes, low byte first as put16 would. If nothing changed the count is 0 and
    // the record is still written, so cursor and pointer changes reach the page.
    out[runsAt] = static_cast<std::uint8_t>(runs & 0xFF);
    out[runsAt + 1] = static_cast<std::uint8_t>(runs >> 8);
}

void appendLineKind(std::vector<std::uint8_t>& out, int kind) {
    out.push_back('I');
    out.push_back(static_cast<std::uint8_t>(kind));
}

void appendBeep(std::vector<std::uint8_t>& out) { out.push_back('B'); }

void appendAnnouncement(std::vector<std::uint8_t>& out, platform::AnnouncementKind kind, std::string_view text) {
    // The same cut as in cutText, done on the view without a copy. When the text fits, length
    // equals text.size() and the loop's first test keeps it from reading past the end.
    std::size_t length = std::min(text.size(), kMaxAnnouncement);
    // Cut before a continuation byte: the text stays whole characters.
    while (length < text.size() && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    out.push_back('A');
    out.push_back(static_cast<std::uint8_t>(kind));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

void appendPing(std::vector<std::uint8_t>& out, std::uint32_t stamp) {
    out.push_back('P');
    put32(out, stamp);
}

void appendRefusal(std::vector<std::uint8_t>& out, Refusal reason, int retryMilliseconds) {
    out.push_back('R');
    out.push_back(static_cast<std::uint8_t>(reason));
    // The wait is clamped, not wrapped: 70000 ms is sent as 65535, where keeping the low 16 bits
    // would have given 4464.
    put16(out, static_cast<unsigned>(std::clamp(retryMilliseconds, 0, 65535)));
}

void appendEnd(std::vector<std::uint8_t>& out, EndReason reason) {
    out.push_back('E');
    out.push_back(static_cast<std::uint8_t>(reason));
}

bool applyTableMessage(PageView& view, std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    // `at` never passes bytes.size(), so the subtraction cannot wrap. Each case must call this
    // before it reads, and must move `at` by exactly what it used, or the next byte taken as a tag
    // would be wrong.
    const auto have = [&](std::size_t n) { return bytes.size() - at >= n; };
    // An empty message is malformed, though the loop alone would have accepted it.
    if (bytes.empty()) return false;
    while (at < bytes.size()) {
        const std::uint8_t record = bytes[at++];
        switch (record) {
        case 'W':
            if (!have(1 + kTokenLength + 2)) return false;
            view.seat = bytes[at];
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1), kTokenLength,
                        view.token.begin());
            view.keepSeconds = static_cast<int>(get16(bytes, at + 1 + kTokenLength));
            at += 1 + kTokenLength + 2;
            break;
        case 'L':
            if (!have(kSeats + 2)) return false;
            for (int i = 0; i < kSeats; ++i) {
                if (bytes[at + i] > 2) return false;
                view.seats[i] = static_cast<SeatState>(bytes[at + i]);
            }
            view.watchers = bytes[at + kSeats];
            // The step covers one byte more than is stored: the highest number of watchers is
            // passed over, as PageView has no field for it.
            at += kSeats + 2;
            break;
        case 'T':
            if (!have(4) || bytes[at + 3] > 1) return false;
            view.turn = bytes[at];
            view.playingSeat = bytes[at + 1];
            view.keysSeat = bytes[at + 2];
            view.turnPassed = bytes[at + 3] != 0;
            at += 4;
            break;
        case 'N': {
            if (!have(1) || bytes[at] > kSeats) return false;
            view.players = bytes[at++];
            for (std::string& name : view.names) {
                if (!have(1)) return false;
                const std::size_t length = bytes[at++];
                // The limit and the bytes left are both checked before the name is copied. The
                // text check comes after the copy, so a refused name may already stand in the
                // view.
                if (length > kMaxNameBytes || !have(length)) return false;
                name.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
                if (!isPrintableUtf8({bytes.data() + at, length})) return false;
                at += length;
            }
            break;
        }
        case 'S': {
            if (!have(3) || bytes[at] > 9) return false;
            const std::size_t length = bytes[at + 2];
            // The first check covers the three fixed bytes, which include the length; only then
            // can the full record be measured.
            if (length > kMaxNameBytes || !have(3 + length)) return false;
            view.horse = bytes[at];
            view.horseOdds = bytes[at + 1];
            view.horseName.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 3),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + 3 + length));
            if (!isPrintableUtf8({bytes.data() + at + 3, length})) return false;
            at += 3 + length;
            break;
        }
        case 'H': {
            if (!have(kTokenLength)) return false;
            Token token{};
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kTokenLength, token.begin());
            view.hostToken = token;
            at += kTokenLength;
            break;
        }
        case 'C': {
            if (!have(kCodeLength + 1)) return false;
            view.panelCode.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + kCodeLength));
            at += kCodeLength;
            const std::size_t length = bytes[at++];
            // The extra byte is the width that follows the link, so it can be read below without
            // another check.
            if (length > kMaxLinkBytes || !have(length + 1)) return false;
            view.panelLink.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
            const int width = bytes[at++];
            if (width > kMaxQrWidth) return false;
            const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(width);
            // Rounds up to whole bytes, as appendPanel packs them. For a width of 0 this asks for
            // no bytes, and the view's QR code becomes empty.
            if (!have((count + 7) / 8)) return false;
            view.qrWidth = width;
            view.qr.assign(count, false);
            for (std::size_t i = 0; i < count; ++i)
                view.qr[i] = ((bytes[at + i / 8] >> (i % 8)) & 1) != 0;
            at += (count + 7) / 8;
            break;
        }
        case 'F': {
            if (!have(6)) return false;
            view.cursor.row = bytes[at];
            view.cursor.column = bytes[at + 1];
            if (bytes[at + 2] > 2) return false;
            view.cursor.shape = static_cast<platform::CursorShape>(bytes[at + 2]);
            view.pointerShown = bytes[at + 3] != 0;
            const unsigned runs = get16(bytes, at + 4);
            at += 6;
            for (unsigned run = 0; run < runs; ++run) {
                if (!have(4)) return false;
                const unsigned start = get16(bytes, at);
                const unsigned count = get16(bytes, at + 2);
                at += 4;
                // start and count are at most 65535 each, so their sum cannot overflow. The first
                // test keeps the copy inside view.cells, the second inside the message. Cells are
                // counted in pairs of bytes, hence the doubling.
                if (start + count > platform::kCellCount || !have(2 * count)) return false;
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 2 * count,
                            view.cells.begin() + 2 * start);
                at += 2 * count;
            }
            // Counted only once all runs are applied. Cells outside the runs keep what earlier
            // frames put there, so frames must be applied in the order they were sent.
            ++view.frames;
            break;
        }
        case 'I':
            if (!have(1) || bytes[at] > 2) return false;
            view.lineKind = bytes[at];
            at += 1;
            break;
        case 'B': ++view.beeps; break;
        case 'A': {
            if (!have(2) || bytes[at] > static_cast<std::uint8_t>(platform::AnnouncementKind::Result))
                return false;
            const auto kind = static_cast<platform::AnnouncementKind>(bytes[at]);
            const std::size_t length = bytes[at + 1];
            at += 2;
            if (length > kMaxAnnouncement || !have(length)) return false;
            std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
            if (!platform::isUtf8(text)) return false;
            // The oldest entry goes before the new one is added, so the list never holds more than
            // 64.
            if (view.announcements.size() == PageView::kHeardAnnouncements)
                view.announcements.erase(view.announcements.begin());
            view.announcements.emplace_back(kind, std::move(text));
            at += length;
            break;
        }
        case 'P':
            if (!have(4)) return false;
            view.ping = get32(bytes, at);
            at += 4;
            break;
        case 'R':
            if (!have(3)) return false;
            view.refusal = bytes[at];
            view.retryMilliseconds = static_cast<int>(get16(bytes, at + 1));
            at += 3;
            break;
        case 'E':
            if (!have(1) || bytes[at] > 2) return false;
            view.ended = true;
            view.endReason = bytes[at];
            at += 1;
            break;
        // With no length in a record, an unknown one cannot be skipped: where the next begins is
        // not known. Records before it stay applied.
        default: return false;
        }
    }
    return true;
}

}  // namespace table
