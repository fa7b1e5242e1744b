// What the screens say in words (platform::announce): their code-page-437 text made UTF-8 for
// the platform, and a screen row's words as a reader hears them.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

// Hands the platform the announcement; text is code page 437 as the screen holds it (a
// player's name), made UTF-8 and cut at a character's end to the platform's bound.
void announce(platform::AnnouncementKind kind, std::string_view cp437Text);

// Text as a reader hears it: the frames' and blocks' glyphs (code page 437's 176 to 223 and
// 254) and the blanks (0, 255) are spaces, runs of spaces one, none at either end; a leader
// of three dots or more is a comma.
std::string spokenText(std::string_view cp437Text);
// The words of the screen's row between two columns (1 to 80, both included).
std::string spokenRow(int row, int firstColumn, int lastColumn);
