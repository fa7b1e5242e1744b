// Terminal input decoding: the bytes a terminal sends for keys and mouse reports become the
// game's key texts and pointer changes. Pure code, no terminal needed, so tests and fuzzers can
// feed it any bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/pointer_tracker.h"

namespace terminal {

// Mouse reports and the pointer changes they make, shared with the window back end.
using platform::MouseReport;
using platform::PointerTracker;
using platform::trackPointer;

struct Decoded {
    // Status: the terminal's answer to a device status request, never a key. Identity: its
    // answer to a request for its secondary device attributes, never a key either.
    enum class Kind { Key, Mouse, Status, Identity } kind = Kind::Key;
    std::string key;  // the key text: one code-page-437 byte, or byte 0 and a scan code
    MouseReport mouse;
    int identity = -1;  // Identity: the terminal's type number (83 GNU screen, 84 tmux, 41 xterm)
};

// The request for the secondary device attributes, answered "\x1b[>TYPE;VERSION;0c".
constexpr std::string_view kIdentityRequest = "\x1b[>c";
constexpr int kGnuScreenIdentity = 83;  // 'S'

struct KeyDecoder {
    // Sequences this terminal's description names for its keys, each with its key text. They
    // are checked before the common encodings the decoder knows by itself.
    std::vector<std::pair<std::string, std::string>> terminfoKeys;
    bool utf8 = true;     // typed characters arrive as UTF-8, otherwise as Latin-1 bytes
    std::string pending;  // the start of a sequence whose end has not arrived yet
    // A sequence given up on at the escape delay: should its rest come in the very next
    // bytes, that rest is skipped too.
    std::string abandoned;
    // An Esc taken as the Esc key while a status answer was awaited: should the rest of an
    // answer follow it ("[0n"), that rest is the answer, not typing.
    std::string answerStart;
};

// Decodes what it can of the pending bytes and the new ones; an unfinished sequence stays
// pending until more bytes come or flushPending is called.
void feed(KeyDecoder& decoder, std::string_view bytes, std::vector<Decoded>& out);
// Called when no byte followed the pending ones within the escape delay: a lone Esc is the Esc
// key; any other half-read sequence is dropped, never turned into typed characters. With an
// answer to a status request awaited, the rest of an answer that follows such an Esc is still
// taken as the answer.
void flushPending(KeyDecoder& decoder, std::vector<Decoded>& out, bool answerAwaited = false);
inline bool hasPending(const KeyDecoder& decoder) { return !decoder.pending.empty(); }
// Whether what is pending could be the start of a status answer ("\x1b", "\x1b[", "\x1b[0"):
// while one is awaited, it waits for what follows longer than the escape delay.
bool pendingMayBeStatus(const KeyDecoder& decoder);

// The PC's scan codes and key texts, by the names the decoder uses.
namespace scan = platform::scan;
using platform::extendedKey;

// Whether the locale the environment names (LC_ALL, else LC_CTYPE, else LANG; a null or empty
// one does not count) encodes text as UTF-8, judged by its name alone: for when that locale is
// not installed here and the C library falls back to plain ASCII.
bool localeNameIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace terminal
