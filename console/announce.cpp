// The screens' announcements on their way to the platform.
#include "console/announce.h"

#include <algorithm>

#include "console/screen.h"
#include "platform/cp437.h"

namespace {

// Turns code-page-437 screen text into what the platform announces. One path converts it byte by
// byte to UTF-8 and hands it over; the other reduces text or a screen row to its words, still in
// code page 437, so its result suits the first path.
bool speaksAsBlank(unsigned char byte) {
    return byte == 0 || byte == ' ' || byte == 255 || byte == 254 || (byte >= 176 && byte <= 223);
}

}  // namespace

void announce(platform::AnnouncementKind kind, std::string_view cp437Text) {
    std::string text;
    text.reserve(cp437Text.size() * 2);
    for (const char c : cp437Text) {
        const std::size_t before = text.size();
        platform::appendUtf8(text, platform::kCp437Glyphs[static_cast<unsigned char>(c)]);
        if (text.size() > platform::kLongestAnnouncement) {
            // The glyph that passed the bound comes off whole, so the text never ends inside a
            // UTF-8 sequence.
            text.resize(before);
            break;
        }
    }
    if (text.empty()) return;
    platform::announce({kind, text});
}

std::string spokenText(std::string_view cp437Text) {
    std::string words;
    bool blank = false;
    for (std::size_t i = 0; i < cp437Text.size(); ++i) {
        const char c = cp437Text[i];
        if (speaksAsBlank(static_cast<unsigned char>(c))) {
            // A gap is only noted here and written before the next character, so none trails.
            blank = true;
            continue;
        }
        // A leader of dots between a label and its answer ("Leave the track ..... YES") is a pause.
        const std::size_t dots = cp437Text.find_first_not_of('.', i) == std::string_view::npos
                                     ? cp437Text.size() - i
                                     : cp437Text.find_first_not_of('.', i) - i;
        if (dots >= 3) {
            // The comma joins the word before it and the noted gap follows: "track ..... YES"
            // gives "track, YES".
            if (!words.empty()) words += ',';
            blank = true;
            i += dots - 1;
            continue;
        }
        if (blank && !words.empty()) words += ' ';
        blank = false;
        words += c;
    }
    return words;
}

std::string spokenRow(int row, int firstColumn, int lastColumn) {
    // The first column is settled before it bounds the last: 70 to 90 reads 11 columns, 20 to 10
    // only column 20.
    firstColumn = std::clamp(firstColumn, 1, kScreenColumns);
    lastColumn = std::clamp(lastColumn, firstColumn, kScreenColumns);
    return spokenText(rowText(row, firstColumn, lastColumn - firstColumn + 1));
}
