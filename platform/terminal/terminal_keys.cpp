// Terminal input decoding: escape sequences, UTF-8 and mouse reports to key texts and pointer
// changes. Sequences are delimited by their own grammar (CSI and SS3, and the control strings
// terminals answer with), so an unknown one is skipped whole instead of leaking its bytes as
// typed characters.
#include "platform/terminal/terminal_keys.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace terminal {
namespace {

constexpr char kEsc = '\x1b';
// Longer than any real key or mouse sequence; anything longer is garbage and is dropped.
constexpr std::size_t kLongestSequence = 48;

struct Output {
    std::vector<Decoded>* events;
    bool skipping = false;  // the rest of a sequence given up on: only a status answer counts
    void key(std::string text) const {
        if (!skipping) events->push_back(Decoded{Decoded::Kind::Key, std::move(text), {}});
    }
    void mouse(const MouseReport& report) const {
        if (!skipping) events->push_back(Decoded{Decoded::Kind::Mouse, {}, report});
    }
    // Still counted when skipping: output waits on it, and it was never the player's.
    void status() const { events->push_back(Decoded{Decoded::Kind::Status, {}, {}}); }
    void identity(int type) const {
        if (!skipping) events->push_back(Decoded{Decoded::Kind::Identity, {}, {}, type});
    }
};

// The numeric parameters of a sequence; an empty one is -1.
std::vector<int> numbers(std::string_view params) {
    std::vector<int> values;
    int value = -1;
    for (char c : params) {
        if (c >= '0' && c <= '9') {
            value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 100000);
        } else if (c == ';' || c == ':') {
            values.push_back(value);
            value = -1;
        }
    }
    values.push_back(value);
    return values;
}

bool ctrlHeld(int modifier) { return modifier >= 2 && ((modifier - 1) & 4) != 0; }

// The key of a cursor-block final byte (A to D, H, F), with or without Ctrl.
std::string cursorKey(char final, bool ctrl) {
    switch (final) {
    case 'A': return extendedKey(ctrl ? scan::kCtrlUp : scan::kUp);
    case 'B': return extendedKey(ctrl ? scan::kCtrlDown : scan::kDown);
    case 'C': return extendedKey(ctrl ? scan::kCtrlRight : scan::kRight);
    case 'D': return extendedKey(ctrl ? scan::kCtrlLeft : scan::kLeft);
    case 'H': return extendedKey(ctrl ? scan::kCtrlHome : scan::kHome);
    case 'F': return extendedKey(ctrl ? scan::kCtrlEnd : scan::kEnd);
    case 'P': return extendedKey(scan::kF1);
    case 'Q': return extendedKey(scan::kF1 + 1);
    case 'R': return extendedKey(scan::kF1 + 2);
    case 'S': return extendedKey(scan::kF1 + 3);
    default: return {};
    }
}

// The key of a "CSI n ~" sequence (VT220 editing and function keys).
std::string tildeKey(int n, bool ctrl) {
    switch (n) {
    case 1:
    case 7: return extendedKey(ctrl ? scan::kCtrlHome : scan::kHome);
    case 4:
    case 8: return extendedKey(ctrl ? scan::kCtrlEnd : scan::kEnd);
    case 2: return extendedKey(scan::kInsert);
    case 3: return extendedKey(scan::kDelete);
    case 5: return extendedKey(ctrl ? scan::kCtrlPageUp : scan::kPageUp);
    case 6: return extendedKey(ctrl ? scan::kCtrlPageDown : scan::kPageDown);
    case 23: return extendedKey(scan::kF11);
    case 24: return extendedKey(scan::kF12);
    default: break;
    }
    if (n >= 11 && n <= 15) return extendedKey(static_cast<char>(scan::kF1 + (n - 11)));
    if (n >= 17 && n <= 21) return extendedKey(static_cast<char>(scan::kF1 + 5 + (n - 17)));
    return {};
}

// Mouse button byte of the X10 and urxvt encodings (already less 32) to a report.
MouseReport legacyMouse(int code, int x, int y) {
    MouseReport report;
    report.button = code & 3;
    report.motion = (code & 32) != 0;
    report.wheel = (code & 64) != 0 || (code & 128) != 0;
    report.release = report.button == 3 && !report.motion;
    report.x = x;
    report.y = y;
    return report;
}

void csiSequence(std::string_view params, char final, const Output& out) {
    if (!params.empty() && params.front() == '<') {  // SGR mouse report
        if (final != 'M' && final != 'm') return;
        std::vector<int> v = numbers(params.substr(1));
        if (v.size() != 3 || v[0] < 0 || v[1] < 1 || v[2] < 1) return;
        MouseReport report;
        report.button = v[0] & 3;
        report.motion = (v[0] & 32) != 0;
        report.wheel = (v[0] & 64) != 0 || (v[0] & 128) != 0;
        report.release = final == 'm';
        report.x = v[1];
        report.y = v[2];
        out.mouse(report);
        return;
    }
    if (!params.empty() && params.front() == '>' && final == 'c') {  // secondary device attributes
        std::vector<int> v = numbers(params.substr(1));
        if (v[0] >= 0) out.identity(v[0]);
        return;
    }
    if (!params.empty() && (params.front() < '0' || params.front() > ';')) return;  // private
    std::vector<int> v = numbers(params);
    int first = v[0] < 0 ? 1 : v[0];
    int modifier = v.size() > 1 && v[1] > 0 ? v[1] : 1;
    if (final == 'M') {  // urxvt mouse report: button+32;x;y
        if (v.size() == 3 && v[0] >= 32 && v[1] >= 1 && v[2] >= 1) {
            out.mouse(legacyMouse(v[0] - 32, v[1], v[2]));
        }
        return;
    }
    if (final == 'n') {  // a device status report: 0 all is well, 3 a fault; either answers
        if (v.size() == 1 && (v[0] == 0 || v[0] == 3)) out.status();
        return;
    }
    std::string key;
    if (final == '~' || final == '^') {
        key = tildeKey(first, final == '^' || ctrlHeld(modifier));
    } else if (final == 'Z') {
        key = extendedKey(scan::kShiftTab);
    } else {
        key = cursorKey(final, ctrlHeld(modifier));
    }
    if (!key.empty()) out.key(std::move(key));
}

void ss3Sequence(std::string_view params, char final, const Output& out) {
    std::vector<int> v = numbers(params);
    // A lone parameter here is the modifier (ESC O 5 D is Ctrl+Left on some terminals).
    int modifier = v.back() > 0 ? v.back() : 1;
    switch (final) {
    case 'a': out.key(extendedKey(scan::kCtrlUp)); return;  // rxvt's Ctrl+arrows
    case 'b': out.key(extendedKey(scan::kCtrlDown)); return;
    case 'c': out.key(extendedKey(scan::kCtrlRight)); return;
    case 'd': out.key(extendedKey(scan::kCtrlLeft)); return;
    case 'M': out.key("\r"); return;  // the keypad's Enter in application mode
    case 'j': out.key("*"); return;
    case 'k': out.key("+"); return;
    case 'm': out.key("-"); return;
    case 'n': out.key("."); return;
    case 'o': out.key("/"); return;
    case 'X': out.key("="); return;
    default: break;
    }
    if (final >= 'p' && final <= 'y') {
        out.key(std::string(1, static_cast<char>('0' + (final - 'p'))));
        return;
    }
    std::string key = cursorKey(final, ctrlHeld(modifier));
    if (!key.empty()) out.key(std::move(key));
}

// Length of the control sequence that starts at s[start] (parameter and intermediate bytes,
// then one final byte), 0 while unfinished, or -n when byte n breaks it (the bytes before
// it are dropped and the breaking byte is decoded afresh).
int delimit(std::string_view s, std::size_t start) {
    for (std::size_t j = start; j < s.size(); ++j) {
        auto c = static_cast<unsigned char>(s[j]);
        if (c >= 0x40 && c <= 0x7E) return static_cast<int>(j + 1);
        if (c < 0x20 || c > 0x3F) return -static_cast<int>(j);
        if (j >= kLongestSequence) return -static_cast<int>(j);
    }
    return 0;
}

// Whether the text starts with Esc and the introducer of a control string: an operating system
// command (]), a device control string (P), an application program command (_), a privacy
// message (^) or a start of string (X). Terminals send them as answers (a window title, a
// colour, a setting); none is ever a key.
bool opensControlString(std::string_view s) {
    if (s.size() < 2 || s[0] != kEsc) return false;
    char c = s[1];
    return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

// Length of the control string at the start of s, 0 while unfinished. It ends with BEL or the
// string terminator (Esc \), or is cancelled by CAN or SUB; an Esc followed by anything else
// ends it just before that Esc, which then starts something new.
int controlStringAt(std::string_view s) {
    for (std::size_t j = 2; j < s.size(); ++j) {
        char c = s[j];
        if (c == '\a' || c == '\x18' || c == '\x1a') return static_cast<int>(j + 1);
        if (c != kEsc) continue;
        if (j + 1 == s.size()) return 0;
        return static_cast<int>(s[j + 1] == '\\' ? j + 2 : j);
    }
    return 0;
}

// An unfinished control string is kept only as its introducer, and its last byte when that is
// an Esc (the first half of a terminator, or the Esc key): all that its end depends on.
void compactControlString(std::string& s) {
    bool escLast = s.size() > 2 && s.back() == kEsc;
    s.resize(2);
    if (escLast) s += kEsc;
}

int terminfoMatch(const KeyDecoder& decoder, std::string_view sequence, const Output& out) {
    for (const auto& [bytes, key] : decoder.terminfoKeys) {
        if (bytes == sequence) {
            out.key(key);
            return static_cast<int>(sequence.size());
        }
    }
    return 0;
}

// Decodes the escape sequence at the start of s; returns the bytes used, 0 if unfinished.
int escapeAt(const KeyDecoder& decoder, std::string_view s, const Output& out) {
    if (s.size() < 2) return 0;
    if (s[1] == '[') {
        if (s.size() < 3) return 0;
        if (s[2] == 'M') {  // X10 mouse report: three raw bytes follow
            if (s.size() < 6) return 0;
            auto byte = [&](int i) { return static_cast<unsigned char>(s[i]) - 32; };
            if (byte(3) >= 0 && byte(4) >= 1 && byte(5) >= 1) {
                out.mouse(legacyMouse(byte(3), byte(4), byte(5)));
            }
            return 6;
        }
        if (s[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
            if (s.size() < 4) return 0;
            if (s[3] >= 'A' && s[3] <= 'E')
                out.key(extendedKey(static_cast<char>(scan::kF1 + (s[3] - 'A'))));
            return static_cast<unsigned char>(s[3]) < 0x20 ? 3 : 4;
        }
        int length = delimit(s, 2);
        if (length <= 0) return length == 0 ? 0 : -length;
        std::string_view sequence = s.substr(0, static_cast<std::size_t>(length));
        if (terminfoMatch(decoder, sequence, out) == 0) {
            csiSequence(sequence.substr(2, sequence.size() - 3), sequence.back(), out);
        }
        return length;
    }
    if (s[1] == 'O') {
        int length = delimit(s, 2);
        if (length <= 0) return length == 0 ? 0 : -length;
        std::string_view sequence = s.substr(0, static_cast<std::size_t>(length));
        if (terminfoMatch(decoder, sequence, out) == 0) {
            ss3Sequence(sequence.substr(2, sequence.size() - 3), sequence.back(), out);
        }
        return length;
    }
    if (opensControlString(s)) return controlStringAt(s);
    // Esc on its own, or Esc sent ahead of a key (Alt+key): the Esc key, then that key.
    out.key("\x1b");
    return 1;
}

// Decodes one typed character at the start of s (UTF-8 or Latin-1); 0 if unfinished.
int characterAt(const KeyDecoder& decoder, std::string_view s, const Output& out) {
    auto lead = static_cast<unsigned char>(s[0]);
    if (lead == 0x7F || lead == 0x08) {  // Backspace, whichever byte the terminal sends
        out.key("\b");
        return 1;
    }
    if (lead == 0) return 1;  // Ctrl+Space: no key text of its own
    if (lead < 0x80) {
        out.key(std::string(1, static_cast<char>(lead)));
        return 1;
    }
    if (!decoder.utf8) {
        int byte = lead < 0xA0 ? -1 : platform::cp437FromUnicode(lead);  // 0x80 to 0x9F are controls
        if (byte >= 0) out.key(std::string(1, static_cast<char>(byte)));
        return 1;
    }
    // Broken input is dropped: a bad lead or a stray continuation byte alone, a sequence that
    // another byte breaks off up to that byte (read afresh), an overlong form, a surrogate or a
    // value past U+10FFFF whole.
    const platform::Utf8Step step = platform::decodeUtf8(s);
    if (step.status == platform::Utf8::Unfinished) return 0;
    if (step.status == platform::Utf8::Whole) {
        const int byte = platform::cp437FromUnicode(step.value);  // never a control code: >= 0x80
        if (byte > 0) out.key(std::string(1, static_cast<char>(byte)));
    }
    return static_cast<int>(step.length);
}

// Decodes the input at the start of s; returns the bytes used, 0 if unfinished.
int decodeAt(const KeyDecoder& decoder, std::string_view s, const Output& out) {
    if (s[0] == kEsc) return escapeAt(decoder, s, out);
    return characterAt(decoder, s, out);
}

// Whether the text is a status answer or the start of one.
bool statusPrefix(std::string_view text) {
    for (std::string_view answer : {std::string_view("\x1b[0n"), std::string_view("\x1b[3n")}) {
        if (!text.empty() && text.size() <= answer.size() && answer.substr(0, text.size()) == text)
            return true;
    }
    return false;
}

}  // namespace

bool pendingMayBeStatus(const KeyDecoder& decoder) {
    return !decoder.pending.empty() && decoder.pending.size() < 4 && statusPrefix(decoder.pending);
}

namespace {

// After an Esc taken as the key while an answer was awaited: the rest of an answer in the new
// bytes is the answer (counted, never typed); a piece of it waits for the next bytes. Returns
// the bytes used.
std::size_t takeAnswerRest(KeyDecoder& decoder, std::string_view bytes, std::vector<Decoded>& out) {
    const std::size_t had = decoder.answerStart.size();
    std::string joined = decoder.answerStart + std::string(bytes.substr(0, 4));
    decoder.answerStart.clear();
    if (joined.size() >= 4 && statusPrefix(joined.substr(0, 4))) {
        out.push_back(Decoded{Decoded::Kind::Status, {}, {}});
        return 4 - had;
    }
    if (joined.size() < 4 && statusPrefix(joined)) {
        decoder.answerStart = joined;
        return bytes.size();
    }
    return 0;
}

}  // namespace

void feed(KeyDecoder& decoder, std::string_view bytes, std::vector<Decoded>& out) {
    if (!decoder.answerStart.empty() && !bytes.empty())
        bytes.remove_prefix(takeAnswerRest(decoder, bytes, out));
    if (!decoder.abandoned.empty()) {
        // The rest of a control string is skipped only when its end is in these bytes: its
        // letters are no sequence's grammar, and typing after it must not vanish into it.
        std::string joined = decoder.abandoned + std::string(bytes);
        int used = decodeAt(decoder, joined, Output{&out, true});
        bool controlString = opensControlString(decoder.abandoned);
        std::size_t skipped = used != 0       ? static_cast<std::size_t>(used)
                              : controlString ? 0
                                              : joined.size();
        skipped = skipped > decoder.abandoned.size() ? skipped - decoder.abandoned.size() : 0;
        decoder.abandoned =
            used == 0 && !controlString && joined.size() <= kLongestSequence ? joined : std::string();
        bytes.remove_prefix(std::min(skipped, bytes.size()));
    }
    std::string& buffer = decoder.pending;
    buffer.append(bytes);
    std::size_t at = 0;
    while (at < buffer.size()) {
        int used = decodeAt(decoder, std::string_view(buffer).substr(at), Output{&out});
        if (used == 0) break;
        at += static_cast<std::size_t>(used);
    }
    buffer.erase(0, at);
    if (opensControlString(buffer)) {
        compactControlString(buffer);
    } else if (buffer.size() > kLongestSequence) {
        buffer.clear();
    }
}

void flushPending(KeyDecoder& decoder, std::vector<Decoded>& out, bool answerAwaited) {
    const std::string& pending = decoder.pending;
    // An Esc that nothing followed is the Esc key, even inside a control string whose end
    // never came (the string is dropped).
    bool escAlone = pending == "\x1b" ||
                    (opensControlString(pending) && pending.size() > 2 && pending.back() == kEsc);
    if (escAlone) {
        out.push_back(Decoded{Decoded::Kind::Key, "\x1b", {}});
        if (answerAwaited) decoder.answerStart = "\x1b";
    } else {
        decoder.abandoned = decoder.pending;
    }
    decoder.pending.clear();
}

bool localeNameIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
    const char* name = nullptr;
    for (const char* candidate : {lcAll, lcCtype, lang}) {
        if (candidate != nullptr && *candidate != '\0') {
            name = candidate;
            break;
        }
    }
    if (name == nullptr) return false;
    // The codeset follows the dot and ends at an "@" modifier: en_US.UTF-8, de_DE.utf8@euro.
    std::string_view codeset{name};
    const std::size_t dot = codeset.find('.');
    if (dot == std::string_view::npos) return false;
    codeset = codeset.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    std::string folded;
    for (char c : codeset) {
        if (c != '-') folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return folded == "utf8";
}

}  // namespace terminal
