// Screen images: the loader's copy and its missing-file ending, and the image tool's sources
// and files, which must turn into each other byte for byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "console/program_end.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "tests/scratch_folder.h"
#include "tools/scn_format.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of its own for each test, removed afterwards.
class ImageFolder : public ::testing::Test {
protected:
    // The console is one global shared by every test in the process, so each test starts from a
    // fresh one; otherwise cells, colours and cursor of the test before would leak in.
    void SetUp() override { theConsole = Console{}; }

    std::string path(const std::string& name) const { return scratch.at(name); }

    // The name may include a subfolder, but that folder must already exist, since opening the
    // stream does not create it. Binary mode and the explicit length keep zero bytes and line ends
    // exactly as given.
    void writeBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // A file that does not exist reads as an empty string, so a comparison with expected contents
    // still fails in that case.
    std::string readBytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Must stay declared before the reference below, which is bound to its path while the fixture
    // is being built.
    const ScratchFolder scratch{"images"};
    const fs::path& folder = scratch.path();
};

// Builds the seven bytes in front of the cell data: the marker FDh, then segment, offset and
// length as 16-bit words, low byte first. For B800h, 0 and 4000 that is FD 00 B8 00 00 A0 0F. Bits
// above the sixteenth are dropped, so the arguments must stay below 65536.
std::string header(unsigned segment, unsigned offset, unsigned length) {
    std::string h(7, '\0');
    h[0] = static_cast<char>(0xFD);
    h[1] = static_cast<char>(segment & 0xFF);
    h[2] = static_cast<char>(segment >> 8);
    h[3] = static_cast<char>(offset & 0xFF);
    h[4] = static_cast<char>(offset >> 8);
    h[5] = static_cast<char>(length & 0xFF);
    h[6] = static_cast<char>(length >> 8);
    return h;
}

// Cells that differ from cell to cell, so a shifted or partial copy shows.
std::string patternCells() {
    std::string cells(kScreenBytes, '\0');
    // Neighbouring bytes differ because of the factor 7. That term alone would repeat every 256
    // bytes; adding the row number breaks the repeat, so a copy shifted by 256 bytes is noticed as
    // well.
    for (int i = 0; i < kScreenBytes; ++i)
        cells[i] = static_cast<char>((i * 7 + i / platform::kRowBytes) & 0xFF);
    return cells;
}

// Puts the console in a state an image load must not touch.
void prepareConsole() {
    // The order matters: the text is written last, so it moves the cursor from column 33 to 39 and
    // leaves "before" in the cells of row 17, which either the image or the reset screen then has
    // to replace.
    setViewportFull();
    moveCursor(17, 33);
    setColor(26, 4);
    writeText("before");
}

// Counterpart of prepareConsole, whose numbers it repeats. Six letters written from column 33
// leave the cursor at 39. Foreground 26 is 16 + 10: the 16 becomes the blink bit 80h and the 10
// stays in the low four bits, while background 4 becomes 40h, giving CAh.
void expectConsoleKept() {
    EXPECT_EQ(theConsole.cursorRow, 17);
    EXPECT_EQ(theConsole.cursorColumn, 39);
    EXPECT_EQ(theConsole.foreground, 26);
    EXPECT_EQ(theConsole.background, 4);
    EXPECT_EQ(theConsole.attribute, 0x80 | 0x40 | 10);
    EXPECT_EQ(theConsole.viewportTop, 1);
    EXPECT_EQ(theConsole.viewportBottom, 25);
}

// Loads the file and expects the missing-file ending: status 1, its message, and a reset
// screen that shows nothing but the message on row 1.
void expectMissingFileEnding(const std::string& fileName) {
    // The failure after the load does not leave the function, so the screen checks below still run
    // and show what the load left behind.
    try {
        loadScreenImage(fileName);
        ADD_FAILURE() << "the load of " << fileName << " did not end the program";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
        EXPECT_FALSE(end.isError);
        EXPECT_TRUE(end.failed);
        // The text must be the bare message with no folder list after it. That holds as long as no
        // image folders are set, so a test that sets them has to clear them again.
        EXPECT_EQ(end.finalText, kMissingFileMessage);
    }
    std::string message = kMissingFileMessage;
    EXPECT_EQ(rowText(1, 1, static_cast<int>(message.size())), message);
    // The rest of row 1, from the column after the message to column 80, must be blank, so text
    // left over from before the ending would show here.
    EXPECT_EQ(rowText(1, static_cast<int>(message.size()) + 1,
                      kScreenColumns - static_cast<int>(message.size())),
              std::string(kScreenColumns - message.size(), ' '));
    for (int row = 2; row <= kScreenRows; ++row) {
        EXPECT_EQ(rowText(row), std::string(kScreenColumns, ' ')) << "row " << row;
    }
    // Opposite corners of the screen stand for the whole of it: attribute 7 is light grey on
    // black, not the blinking colour prepareConsole had set.
    EXPECT_EQ(cellAttribute(1, 1), 7);
    EXPECT_EQ(cellAttribute(25, 80), 7);
    EXPECT_EQ(theConsole.cursorRow, 2);
    EXPECT_EQ(theConsole.cursorColumn, 1);
    EXPECT_EQ(theConsole.foreground, 7);
    EXPECT_EQ(theConsole.background, 0);
}

TEST_F(ImageFolder, AValidImageReplacesEveryCellAndNothingElse) {
    std::string cells = patternCells();
    writeBytes("GLID3.SCN", header(0xB800, 0, kScreenBytes) + cells);
    prepareConsole();
    loadScreenImage(path("GLID3.SCN"));
    for (int i = 0; i < kScreenBytes; ++i) {
        // The cast is needed because char may be signed: a byte such as F9h would otherwise
        // compare as -7. ASSERT stops at the first wrong byte instead of reporting up to 4000 of
        // them.
        ASSERT_EQ(theConsole.cells[i], static_cast<std::uint8_t>(cells[i])) << "byte " << i;
    }
    expectConsoleKept();
}

TEST_F(ImageFolder, BytesAfterTheDataAreIgnored) {
    std::string cells = patternCells();
    // The header's length stays at 4000 although 500 more bytes follow, so the load has to go by
    // the header and not by the size of the file.
    writeBytes("GLID1.SCN", header(0xB800, 0, kScreenBytes) + cells + std::string(500, 'x'));
    loadScreenImage(path("GLID1.SCN"));
    EXPECT_EQ(std::string(theConsole.cells.begin(), theConsole.cells.end()), cells);
}

TEST_F(ImageFolder, TheHeaderAloneDecidesWhereTheDataGoes) {
    // Segment B801h, offset 2 is linear B8012h: byte 18 of the cell buffer, that is row 1,
    // column 10. The same place through segment B800h, offset 18 gives the same result.
    for (auto [segment, offset] : {std::pair{0xB801u, 2u}, std::pair{0xB800u, 18u}}) {
        // Without a fresh console the second pass would find the letters of the first and succeed
        // even if nothing had been copied.
        theConsole = Console{};
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // as one, the B would become part of the escape for 1Eh.
        writeBytes("part.SCN", header(segment, offset, 4) + std::string("A\x1E"
                                                                        "B\x4F"));
        loadScreenImage(path("part.SCN"));
        EXPECT_EQ(cellCharacter(1, 10), 'A');
        EXPECT_EQ(cellAttribute(1, 10), 0x1E);
        EXPECT_EQ(cellCharacter(1, 11), 'B');
        EXPECT_EQ(cellAttribute(1, 11), 0x4F);
        // The cells on either side must keep the 0 of a fresh console, which shows that four bytes
        // were copied and no more.
        EXPECT_EQ(cellCharacter(1, 9), 0);
        EXPECT_EQ(cellCharacter(1, 12), 0);
    }
}

TEST_F(ImageFolder, AFileThatCannotBeLoadedEndsTheProgramWithTheMissingFileMessage) {
    std::string cells = patternCells();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each file stops at a different point: before the header, one byte before its end, right
    // after it, and at 3999 of the 4000 bytes it promises. The last case catches a loader that
    // accepts a partial read.
    const Case cases[] = {
        {"empty file", ""},
        {"short header", header(0xB800, 0, kScreenBytes).substr(0, 6)},
        {"header only", header(0xB800, 0, kScreenBytes)},
        {"one byte short", header(0xB800, 0, kScreenBytes) + cells.substr(0, kScreenBytes - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theConsole = Console{};
        prepareConsole();
        writeBytes("GLID2.SCN", c.bytes);
        expectMissingFileEnding(path("GLID2.SCN"));
    }
    SCOPED_TRACE("no such file");
    prepareConsole();
    expectMissingFileEnding(path("GLID5.SCN"));
    // On Linux a folder can be opened for reading and fails only at the read itself, so this takes
    // another path than the missing file above.
    SCOPED_TRACE("a folder");
    expectMissingFileEnding(folder.string());
}

TEST_F(ImageFolder, ANamedPipeEndsTheProgramAtOnceInsteadOfWaitingForAWriter) {
    const std::string pipe = path("GLID3.SCN");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Should the load wait on the pipe, this opens and closes its other end after two seconds,
    // so the test fails instead of hanging.
    std::atomic<bool> loaded{false};
    // Set only if the watchdog found the pipe open for reading after its two seconds, which means
    // the load was waiting on it.
    std::atomic<bool> released{false};
    // Polls 200 times at 10 ms, two seconds in all, and leaves early once the load has ended.
    // After that it keeps trying to free the reader until the load reports back.
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !loaded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!loaded) {
            // Opening a pipe for writing without blocking fails while nobody has it open for
            // reading, so a valid descriptor proves there is a reader. Closing it again gives that
            // reader an end of file.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                released = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    prepareConsole();
    expectMissingFileEnding(pipe);
    // Set after the ending has been checked, so the watchdog can leave its loop. The join must
    // follow before this function returns, because the thread uses its local variables by
    // reference.
    loaded = true;
    watchdog.join();
    EXPECT_FALSE(released) << "the load waited for something to write into the pipe";
}

TEST_F(ImageFolder, AHeaderPointingOutsideTheScreenWritesNothing) {
    struct Case {
        const char* what;
        unsigned segment, offset, length;
    };
    // Offsets are counted from linear B8000h, where 4000 bytes are valid. B7FF0h plus 16 ends
    // exactly where the screen begins; 4001 bytes from 0 run one too far; 3990 + 12 is 4002;
    // B9000h is already byte 4096; and 0000:0400 is linear 400h, far below.
    const Case cases[] = {
        {"below the screen", 0xB7FF, 0, 16},
        {"one byte too long", 0xB800, 0, 4001},
        {"ends past the last cell", 0xB800, 3990, 12},
        {"past the screen", 0xB900, 0, 2},
        {"far away", 0x0000, 0x0400, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theConsole = Console{};
        // A fill that is neither blank nor zero, so the blank rows checked afterwards must come
        // from the reset screen.
        theConsole.cells.fill(0x55);
        writeBytes("bad.SCN", header(c.segment, c.offset, c.length) + patternCells() + patternCells());
        // The file holds enough bytes for any of these, so only the check of the place can
        // refuse it; a loader without that check would copy instead of ending.
        expectMissingFileEnding(path("bad.SCN"));
    }
}

// The game folder's own image comes first, even a bad one; only an image it does not have is
// read from the fallback folder, and the missing-file ending then names both folders.
TEST_F(ImageFolder, AnImageTheGameFolderLacksIsReadFromTheFallbackFolder) {
    fs::create_directories(folder / "game");
    fs::create_directories(folder / "data");
    // The two images have to differ for the comparisons to tell which folder was read: one is the
    // cell pattern with its first byte changed, the other is the letter i throughout.
    std::string own = patternCells();
    std::string installed(kScreenBytes, 'i');
    own[0] = 'o';
    writeBytes("game/GLID1.SCN", header(0xB800, 0, kScreenBytes) + own);
    writeBytes("data/GLID1.SCN", header(0xB800, 0, kScreenBytes) + installed);
    writeBytes("data/GLID2.SCN", header(0xB800, 0, kScreenBytes) + installed);
    // Five bytes are less than a header, so this file exists but cannot be loaded, while a good
    // image of the same name waits in the fallback folder.
    writeBytes("game/GLID3.SCN", "short");
    writeBytes("data/GLID3.SCN", header(0xB800, 0, kScreenBytes) + installed);
    // The working directory belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const fs::path before = fs::current_path();
    fs::current_path(folder / "game");
    // The first argument is the folder to fall back on; the second lists the folders the ending
    // names. Plain file names are looked up in the working directory first, which is why the test
    // moves into the game folder.
    setImageFolders(path("data"), {path("game"), path("data")});
    const auto cellsRead = [] {
        return std::string(theConsole.cells.begin(), theConsole.cells.end());
    };
    loadScreenImage("GLID1.SCN");
    EXPECT_EQ(cellsRead(), own);
    loadScreenImage("GLID2.SCN");
    EXPECT_EQ(cellsRead(), installed);
    try {
        loadScreenImage("GLID3.SCN");
        ADD_FAILURE() << "a bad image of the game folder's own was passed over";
    } catch (const ProgramEnd& end) {
        // The folders appear one to a line, indented by two spaces, in the order in which they
        // were passed to setImageFolders.
        EXPECT_EQ(end.finalText, std::string(kMissingFileMessage) + "\nLooked for GLID1.SCN to GLID5.SCN in:\n  " +
                                     path("game") + "\n  " + path("data"));
    }
    // Clears the shared setting; left in place, it would add the folder list to the ending and
    // break tests that expect the bare message.
    setImageFolders("", {});
    fs::current_path(before);
}

TEST_F(ImageFolder, AnEmptyDataBlockIsAValidLoadThatChangesNothing) {
    // Offset 4000 is one past the last cell, yet with length 0 the block ends exactly at the
    // screen's limit and so is allowed. This pins the border of the place check from the accepting
    // side.
    writeBytes("empty.SCN", header(0xB800, kScreenBytes, 0));
    theConsole.cells.fill(0x55);
    loadScreenImage(path("empty.SCN"));
    for (std::uint8_t byte : theConsole.cells) ASSERT_EQ(byte, 0x55);
}

// The image tool, through the shared conversion and through the built program.

scn::Image everyGlyphAndAttribute() {
    // The 2000 cells run through all 256 characters several times. Because 37 is odd, the
    // attributes also take all 256 values within any 256 cells in a row: 11, 48, 85 and so on. The
    // marker differs from the usual FDh, so a tool that wrote a fixed one would fail the round
    // trip.
    scn::Image image;
    image.marker = 0x42;
    for (int cell = 0; cell < scn::kRows * scn::kColumns; ++cell) {
        image.cells[cell * 2] = static_cast<std::uint8_t>(cell & 0xFF);
        image.cells[cell * 2 + 1] = static_cast<std::uint8_t>((cell * 37 + 11) & 0xFF);
    }
    return image;
}

const std::string kTool = std::string(MG_RUN_DIR) + "/../scnimage";

// Runs the tool through the shell, with its error output replacing the contents of errorFile.
// Callers must put quotes around the paths in arguments themselves. The result is what std::system
// returns, not the plain exit code, so tests should compare it with 0 and nothing else.
int runTool(const std::string& arguments, const std::string& errorFile) {
    std::string command = "'" + kTool + "' " + arguments + " 2>'" + errorFile + "'";
    return std::system(command.c_str());
}

// Going from byte to character and back for all 256 values proves that no two bytes share a
// character; with a shared one, the way back could give just one of the two.
TEST(GlyphTable, EveryByteHasItsOwnCharacter) {
    for (int b = 0; b < 256; ++b) {
        auto back = scn::glyphByte(scn::kGlyphs[b]);
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b);
    }
    EXPECT_EQ(scn::kGlyphs[32], U' ');
    EXPECT_EQ(scn::kGlyphs[1], U'\u263A');
    EXPECT_EQ(scn::kGlyphs[127], U'\u2302');
    EXPECT_EQ(scn::kGlyphs[174], U'\u00AB');
    EXPECT_EQ(scn::kGlyphs[186], U'\u2551');
    EXPECT_EQ(scn::kGlyphs[219], U'\u2588');
    EXPECT_EQ(scn::kGlyphs[236], U'\u221E');
    // A tab and a check mark are in no position of the table, which is what lets the bad-source
    // cases below use them as unknown characters.
    EXPECT_FALSE(scn::glyphByte(U'\t').has_value());
    EXPECT_FALSE(scn::glyphByte(U'\u2713').has_value());
}

TEST_F(ImageFolder, TheToolTurnsAnyWholeScreenFileIntoSourcesAndBack) {
    std::string original = scn::writeFile(everyGlyphAndAttribute());
    ASSERT_EQ(original.size(), 4007u);
    // The six bytes after the marker are segment B800h, offset 0 and length 0FA0h, which is 4000.
    // The explicit count is needed because the literal contains zero bytes, where it would
    // otherwise end.
    EXPECT_EQ(original.substr(1, 6), std::string("\x00\xB8\x00\x00\xA0\x0F", 6));
    writeBytes("any.SCN", original);
    std::string err = path("err.txt");
    ASSERT_EQ(runTool("decompile '" + path("any.SCN") + "' '" + path("any.txt") + "' '" + path("any.col") + "'", err), 0)
        << readBytes("err.txt");
    ASSERT_EQ(runTool("compile '" + path("any.txt") + "' '" + path("any.col") + "' '" + path("again.SCN") + "'", err), 0)
        << readBytes("err.txt");
    EXPECT_EQ(readBytes("again.SCN"), original);

    // And the other way: sources compiled and decompiled come back as they were.
    ASSERT_EQ(runTool("decompile '" + path("again.SCN") + "' '" + path("back.txt") + "' '" + path("back.col") + "'", err),
              0);
    EXPECT_EQ(readBytes("back.txt"), readBytes("any.txt"));
    EXPECT_EQ(readBytes("back.col"), readBytes("any.col"));
    std::string glyphs = readBytes("any.txt");
    // One line end for each row. The image also contains character 10, so a tool that wrote that
    // byte raw instead of its glyph would raise the count.
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), '\n'), 25);
}

TEST_F(ImageFolder, TheGameImageSourcesAreInTheToolsOwnForm) {
    for (int n = 1; n <= 5; ++n) {
        std::string name = "GLID" + std::to_string(n);
        std::string source = std::string(MG_SOURCE_DIR) + "/data/" + name;
        std::string built = std::string(MG_RUN_DIR) + "/" + name + ".SCN";
        std::string err = path("err.txt");
        // Starts from the built images, which must exist before this test runs. A source that
        // compiles but is spelt differently from what the tool writes fails the comparison below,
        // so edits to the sources have to keep the tool's form.
        ASSERT_EQ(runTool("decompile '" + built + "' '" + path(name + ".txt") + "' '" + path(name + ".col") + "'", err), 0)
            << name;
        std::ifstream glyphs(source + ".txt", std::ios::binary), colours(source + ".col", std::ios::binary);
        std::ostringstream g, c;
        g << glyphs.rdbuf();
        c << colours.rdbuf();
        EXPECT_EQ(readBytes(name + ".txt"), g.str()) << name;
        EXPECT_EQ(readBytes(name + ".col"), c.str()) << name;
    }
}

// A blank screen in light grey on black, as the tool writes it.
scn::Image blankImage() {
    scn::Image image;
    for (int cell = 0; cell < scn::kRows * scn::kColumns; ++cell) {
        image.cells[cell * 2] = ' ';
        image.cells[cell * 2 + 1] = 7;
    }
    return image;
}
std::string validGlyphs() { return scn::writeGlyphs(blankImage()); }
std::string validColours() { return scn::writeColours(blankImage()); }

// Replaces line `line` (1-based) of a text.
std::string withLine(const std::string& text, int line, const std::string& replacement) {
    // Every line comes out with a line end, even a last one that had none. A line number outside
    // the text leaves all lines as they were.
    std::istringstream in(text);
    std::string out, current;
    for (int n = 1; std::getline(in, current); ++n)
        out += (n == line ? replacement : current) + "\n";
    return out;
}

TEST(ImageSources, BadSourcesAreNamedByLineAndColumn) {
    std::string blanks(80, ' ');
    std::string cells(2 * kScreenColumns, '7');  // two hex digits a cell
    struct Case {
        const char* what;
        std::string glyphs;
        std::string colours;
        std::string where;  // "file:line:column"
    };
    // Each case below damages one of these two and passes the other unchanged. A blank glyph line
    // is 81 bytes with its line end, so 81 * 24 bytes are exactly 24 lines.
    const std::string g = validGlyphs(), c = validColours();
    // The colour layer's 25 lines of cells start after the help comment and the marker line.
    const int firstCellLine = 7;
    const Case cases[] = {
        {"short glyph line", withLine(g, 4, std::string(79, ' ')), c, "g.txt:4:80"},
        {"long glyph line", withLine(g, 25, blanks + "x"), c, "g.txt:25:81"},
        {"unknown glyph", withLine(g, 3, std::string(11, ' ') + "\u2713" + std::string(68, ' ')), c, "g.txt:3:12"},
        {"a tab", withLine(g, 9, "\t" + std::string(79, ' ')), c, "g.txt:9:1"},
        {"bad UTF-8", withLine(g, 2, std::string(5, ' ') + "\xC3" + std::string(74, ' ')), c, "g.txt:2:6"},
        {"overlong UTF-8 of A",
         withLine(g, 2, std::string(5, ' ') + "\xC1\x81" + std::string(74, ' ')), c, "g.txt:2:6"},
        {"too few glyph lines", g.substr(0, 81 * 24), c, "g.txt:25:1"},
        {"too many glyph lines", g + blanks + "\n", c, "g.txt:26:1"},
        {"bad colour digit", g,
         withLine(c, firstCellLine + 4, std::string(33, '0') + "G" + std::string(126, '0')), "c.col:11:34"},
        {"short colour line", g, withLine(c, firstCellLine, std::string(158, '0')), "c.col:7:159"},
        {"too few colour lines", g, c.substr(0, c.rfind('\n', c.size() - 2) + 1), "c.col:31:1"},
        {"too many colour lines", g, c + cells + "\n", "c.col:32:1"},
        {"bad marker", g, withLine(c, 6, "marker FG"), "c.col:6:1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        scn::Image image;
        try {
            // Glyphs are read first, so the colour cases need valid glyphs to reach the second
            // call.
            scn::readGlyphs(k.glyphs, "g.txt", image);
            scn::readColours(k.colours, "c.col", image);
            ADD_FAILURE() << "accepted";
        } catch (const scn::SourceError& error) {
            // The colon belongs to the comparison: without it, an expected column 1 would also
            // match an error at column 12.
            EXPECT_EQ(std::string(error.what()).substr(0, k.where.size() + 1), k.where + ":")
                << error.what();
        }
    }
}

TEST_F(ImageFolder, TheToolReportsABadSourceAndWritesNoImage) {
    // The check mark replaces one of the 80 characters, with 40 before it and 39 after, so the
    // line keeps its width and the character itself is the one error, at column 41.
    writeBytes("g.txt", withLine(validGlyphs(), 13, std::string(40, ' ') + "\u2713" + std::string(39, ' ')));
    writeBytes("c.col", validColours());
    std::string err = path("err.txt");
    int status =
        runTool("compile '" + path("g.txt") + "' '" + path("c.col") + "' '" + path("out.SCN") + "'", err);
    EXPECT_NE(status, 0);
    std::string message = readBytes("err.txt");
    EXPECT_NE(message.find("g.txt:13:41:"), std::string::npos) << message;
    EXPECT_NE(message.find("U+2713"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(path("out.SCN")));

    // A file that is not a whole-screen image is refused rather than half turned into text.
    writeBytes("part.SCN", header(0xB800, 0, 2) + "AB");
    status = runTool("decompile '" + path("part.SCN") + "' '" + path("p.txt") + "' '" + path("p.col") + "'", err);
    EXPECT_NE(status, 0);
    EXPECT_NE(readBytes("err.txt").find("part.SCN"), std::string::npos);
}

TEST(ImageSources, CarriageReturnsAndLowerCaseDigitsAreAccepted) {
    std::string glyphs;
    for (int row = 0; row < 25; ++row) glyphs += std::string(80, '#') + "\r\n";
    // The marker line directly opens the text, so the help comment the tool writes is not required
    // when reading.
    std::string colours = "marker 00\n";
    for (int row = 0; row < 25; ++row) {
        std::string line;
        // The first digit is the foreground and the second the background with the blink bit, the
        // reverse of their order in the attribute byte: e9 becomes 9Eh.
        for (int column = 0; column < 80; ++column) line += "e9";
        colours += line + "\r\n";
    }
    scn::Image image;
    scn::readGlyphs(glyphs, "g", image);
    scn::readColours(colours, "c", image);
    EXPECT_EQ(image.marker, 0);
    EXPECT_EQ(image.cells[0], '#');
    EXPECT_EQ(image.cells[1], 0x9E);  // yellow on blue, blinking
    // The last byte of the image is the attribute of row 25, column 80, so this shows that the
    // reading went through to the end.
    EXPECT_EQ(image.cells[3999], 0x9E);
}

}  // namespace
