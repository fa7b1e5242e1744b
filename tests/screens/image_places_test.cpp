// The five screen images against the places the screens write over: every cell the program
// writes must be blank black in the picture (or the background of a value field), and the
// texts the screens rely on (menu lines with their hot keys, answers, headings, horse boxes)
// must stand where the screens expect them.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/screen_layout.h"

namespace {

constexpr std::uint8_t kBlank = 32;
constexpr int kHorseColours[9] = {4, 1, 2, 5, 8, 3, 7, 6, 15};
const char* const kHorseNames[9] = {
    "Mud Glider",  "Swampy",      "Zeus",     "Terminator",     "Santa's Little Helper",
    "Money Maker", "Lucky Seven", "Mr. Dedd", "Marigold Dancer"};

// One built image, read as the game reads it; row and column count from 1.
struct Picture {
    std::string name;
    std::vector<std::uint8_t> bytes;

    std::uint8_t character(int row, int column) const {
        return bytes[7 + platform::cellOffset(row, column)];
    }
    std::uint8_t attribute(int row, int column) const {
        return bytes[8 + platform::cellOffset(row, column)];
    }
    int foreground(int row, int column) const {
        return platform::foreground(attribute(row, column));
    }
    int background(int row, int column) const {
        return platform::background(attribute(row, column));
    }
    bool blinks(int row, int column) const { return platform::blinks(attribute(row, column)); }
    std::string text(int row, int column, int length) const {
        std::string out;
        for (int c = column; c < column + length; ++c) out += static_cast<char>(character(row, c));
        return out;
    }
};

const Picture& picture(const std::string& name) {
    static std::map<std::string, Picture> loaded;
    auto found = loaded.find(name);
    if (found != loaded.end()) return found->second;
    Picture p{name, {}};
    std::ifstream in(std::string(MG_RUN_DIR) + "/" + name, std::ios::binary);
    p.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return loaded.emplace(name, std::move(p)).first->second;
}

std::string where(int row, int column) {
    return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

// Cells the program writes over in its own colours: blank, black background, no blink.
void expectBlankBlack(const Picture& p, int row, int first, int last, const char* what) {
    for (int c = first; c <= last; ++c) {
        EXPECT_TRUE(p.character(row, c) == kBlank && p.background(row, c) == 0 && !p.blinks(row, c))
            << p.name << " " << what << ": " << where(row, c) << " holds character "
            << int(p.character(row, c)) << " attribute " << int(p.attribute(row, c));
    }
}

// A value field: written white on red, so the picture may show it as a red (or black) box.
void expectValueField(const Picture& p, int row) {
    for (int c = 13; c <= 18; ++c) {
        EXPECT_TRUE(p.character(row, c) == kBlank &&
                    (p.background(row, c) == 0 || p.background(row, c) == 4) && !p.blinks(row, c))
            << p.name << " value field: " << where(row, c);
    }
}

// A menu line: its label lies in columns 3 to lastColumn (column 2 is blank), and exactly one
// of its cells is picked out in a colour of its own: the hot-key letter.
void expectMenuLine(const Picture& p, int row, char key, int lastColumn) {
    SCOPED_TRACE(p.name + " menu line on row " + std::to_string(row) + " (" + key + ")");
    EXPECT_EQ(p.character(row, 2), kBlank) << "the label starts before column 3";
    std::map<int, int> attributeCount;
    std::vector<int> columns;
    for (int c = 3; c <= lastColumn; ++c) {
        if (p.character(row, c) == kBlank) continue;
        columns.push_back(c);
        ++attributeCount[p.attribute(row, c)];
    }
    ASSERT_GE(columns.size(), 3u) << "no label";
    std::vector<int> pickedOut;
    for (int c : columns) {
        if (attributeCount[p.attribute(row, c)] == 1) pickedOut.push_back(c);
    }
    ASSERT_EQ(pickedOut.size(), 1u) << "one letter of the label should stand out";
    int hot = pickedOut.front();
    EXPECT_EQ(std::toupper(p.character(row, hot)), key) << "picked-out letter at column " << hot;
}

int countBlocks(const Picture& p, int firstRow, int lastRow) {
    int blocks = 0;
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = 1; c <= 80; ++c) {
            std::uint8_t ch = p.character(r, c);
            if (ch == 219 || ch == 220 || ch == 223) ++blocks;
        }
    }
    return blocks;
}

bool screenHolds(const Picture& p, const std::string& words) {
    for (int r = 1; r <= 25; ++r) {
        if (p.text(r, 1, 80).find(words) != std::string::npos) return true;
    }
    return false;
}

bool anyDrawn(const Picture& p, int firstRow, int lastRow) {
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = 1; c <= 80; ++c) {
            if (p.character(r, c) != kBlank) return true;
        }
    }
    return false;
}

class EveryImage : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryImage, IsAWholeScreenImageFile) {
    const Picture& p = picture(GetParam());
    ASSERT_EQ(p.bytes.size(), 4007u) << p.name << " missing or not 4007 bytes";
    EXPECT_EQ(p.bytes[1] | p.bytes[2] << 8, 0xB800);
    EXPECT_EQ(p.bytes[3] | p.bytes[4] << 8, 0);
    EXPECT_EQ(p.bytes[5] | p.bytes[6] << 8, platform::kCellBytes);
}

INSTANTIATE_TEST_SUITE_P(Images, EveryImage,
                         ::testing::Values("GLID1.SCN", "GLID2.SCN", "GLID3.SCN", "GLID4.SCN", "GLID5.SCN"));

class ImagePlaces : public ::testing::Test {
protected:
    static const Picture& load(const char* name) {
        const Picture& p = picture(name);
        if (p.bytes.size() != 4007) ADD_FAILURE() << name << " is not a 4007-byte image";
        return p;
    }
};

TEST_F(ImagePlaces, MainMenuLinesValuesArrowAndLoadPrompt) {
    const Picture& p = load("GLID3.SCN");
    ASSERT_EQ(p.bytes.size(), 4007u);
    struct Line {
        int row;
        char key;
        int lastColumn;  // the setting lines end before their value field
    };
    for (Line line : {Line{2, 'N', 22}, Line{4, 'P', 12}, Line{6, 'A', 12}, Line{8, 'S', 12},
                      Line{10, 'L', 22}, Line{12, 'C', 22}, Line{14, 'Q', 22}}) {
        expectMenuLine(p, line.row, line.key, line.lastColumn);
        expectBlankBlack(p, line.row, 23, 27, "cursor arrow");
    }
    for (int row : {4, 6, 8}) expectValueField(p, row);
    // The load prompt, the typed name and the failure message: row 5 from column 25.
    expectBlankBlack(p, 5, 25, 72, "load prompt");
    EXPECT_GE(countBlocks(p, 16, 23), 100) << "the block-letter title";
}

TEST_F(ImagePlaces, QuitDialogAnswersAndArrow) {
    const Picture& p = load("GLID5.SCN");
    ASSERT_EQ(p.bytes.size(), 4007u);
    EXPECT_TRUE(screenHolds(p, "QUIT?")) << "the question";
    EXPECT_EQ(p.text(9, 31, 3), "YES");
    EXPECT_EQ(p.text(11, 31, 2), "NO");
    EXPECT_NE(p.attribute(9, 31), p.attribute(9, 32)) << "Y picked out";
    EXPECT_NE(p.attribute(11, 31), p.attribute(11, 32)) << "N picked out";
    for (int row : {9, 11}) expectBlankBlack(p, row, 34, 36, "answer arrow");
    // Nothing else on the quit row's clickable cells, and the quit row is not inside the
    // stay field: the answers are told apart by the rows the pointer fields name.
    EXPECT_EQ(p.character(11, 33), kBlank);
}

TEST_F(ImagePlaces, StandingsMenuWinnerAndTables) {
    const Picture& p = load("GLID1.SCN");
    ASSERT_EQ(p.bytes.size(), 4007u);
    expectBlankBlack(p, 1, 25, 51, "winner line");
    struct Line {
        int row;
        char key;
        int lastColumn;
    };
    for (Line line : {Line{4, 'N', 22}, Line{6, 'A', 12}, Line{8, 'S', 12}, Line{10, 'M', 22},
                      Line{12, 'V', 22}, Line{14, 'C', 22}, Line{16, 'Q', 22}}) {
        expectMenuLine(p, line.row, line.key, line.lastColumn);
        expectBlankBlack(p, line.row, 23, 27, "cursor arrow");
    }
    for (int row : {6, 8}) expectValueField(p, row);
    EXPECT_EQ(p.text(2, 44, 6), "PLAYER") << "bet table heading";
    EXPECT_EQ(p.text(12, 39, 6), "PLAYER") << "money table heading";
    for (int k = 0; k < 5; ++k) {
        expectBlankBlack(p, 3 + k, 44, 79, "bet table");
        expectBlankBlack(p, 13 + k, 39, 79, "money table");
    }
    expectBlankBlack(p, 11, 30, 77, "save prompt");
}

TEST_F(ImagePlaces, BettingBoardBoxesCursorsOddsAndTurnLine) {
    const Picture& p = load("GLID4.SCN");
    ASSERT_EQ(p.bytes.size(), 4007u);
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE("horse " + std::to_string(n));
        bool left = n <= 5;
        int cursorRow = left ? 4 * n : 4 * (n - 5);
        int cursorColumn = left ? 16 : 63;
        int oddsColumn = left ? 25 : 47;
        int firstColumn = left ? 18 : 41, lastColumn = left ? 39 : 61;
        int colour = kHorseColours[n - 1];
        expectBlankBlack(p, cursorRow, cursorColumn - 1, cursorColumn + 1, "cursor");
        expectBlankBlack(p, cursorRow + 1, oddsColumn, oddsColumn + 3, "odds");
        // The label before the odds, on the odds row inside the box.
        std::string oddsRow = p.text(cursorRow + 1, firstColumn, oddsColumn - firstColumn);
        EXPECT_NE(oddsRow.find("ODDS"), std::string::npos) << "odds label: " << oddsRow;
        // The horse's number and name in its colour, on black, inside its box.
        std::string name = kHorseNames[n - 1];
        bool nameFound = false, numberFound = false;
        for (int row = cursorRow - 1; row <= cursorRow + 1; ++row) {
            std::string line = p.text(row, firstColumn, lastColumn - firstColumn + 1);
            std::size_t at = line.find(name);
            if (at != std::string::npos) {
                nameFound = true;
                for (std::size_t i = 0; i < name.size(); ++i) {
                    int column = firstColumn + static_cast<int>(at + i);
                    EXPECT_EQ(p.foreground(row, column), colour) << where(row, column);
                    EXPECT_EQ(p.background(row, column), 0) << where(row, column);
                }
            }
            for (int column = firstColumn; column <= lastColumn; ++column) {
                if (p.character(row, column) == '0' + n && p.foreground(row, column) == colour &&
                    p.background(row, column) == 0) {
                    numberFound = true;
                }
            }
        }
        EXPECT_TRUE(nameFound) << name;
        EXPECT_TRUE(numberFound);
    }
    expectBlankBlack(p, 24, 15, 73, "turn line and wager question");
    expectBlankBlack(p, 25, 1, 80, "row below the question");
    EXPECT_TRUE(screenHolds(p, "BETS"));
}

TEST_F(ImagePlaces, RaceTrackLanesFinishAndFrame) {
    const Picture& p = load("GLID2.SCN");
    ASSERT_EQ(p.bytes.size(), 4007u);
    for (int row = 5; row <= 22; ++row) expectBlankBlack(p, row, 2, 76, "lanes");
    for (int i = 0; i < 9; ++i) {
        int row = 5 + 2 * i;
        EXPECT_EQ(p.character(row, 1), '1' + i) << "lane number, " << where(row, 1);
        EXPECT_EQ(p.foreground(row, 1), kHorseColours[i]) << where(row, 1);
    }
    for (int row = 5; row <= 22; ++row) {
        EXPECT_NE(p.character(row, 77), kBlank) << "finish line, " << where(row, 77);
    }
    EXPECT_TRUE(anyDrawn(p, 1, 4)) << "title";
    EXPECT_TRUE(anyDrawn(p, 23, 25)) << "frame below the track";
}

}  // namespace
