// Record files: the reading rules over small fixture files, the exact bytes written, quoted
// texts that round-trip, and writes that replace the old file only when complete.
#include "console/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "console/program_end.h"
#include "tests/scratch_folder.h"

namespace {

// A fresh folder for each test, removed with everything in it afterwards.
class RecordFileTest : public ::testing::Test {
protected:
    // The open file belongs to the module, not to the fixture, so a test stopped by an ASSERT can
    // leave it open. TearDown runs before the fixture's members are destroyed, so the file is
    // closed while its folder still exists.
    void TearDown() override { closeFile(); }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    // Binary mode keeps line ends and the \x1a byte as given. An existing file is emptied first,
    // and the stream closes on return, so the bytes are in place before the test opens the file.
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file; names() tells
    // the two apart.
    std::string bytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Every name in the folder: shows a temporary file left behind.
    std::vector<std::string> names() const {
        // The order of readdir is not defined, so callers compare the list whole only when one
        // name is expected, and otherwise just count.
        std::vector<std::string> found;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") found.push_back(name);
            }
            ::closedir(dir);
        }
        return found;
    }

    // The scratch folder must stay declared before the path string, because members are
    // initialised in the order of their declaration and the string is taken from it.
    const ScratchFolder scratch{"records"};
    const std::string folder = scratch.path().string();
    // Writing struct in the parameter declares Fixture in the surrounding namespace, so the type
    // can be defined further down.
    void readsAsScripted(const struct Fixture& fixture);
};

// One read in a fixture's script and what it must give.
enum class Kind { Integer, Double, Text };
// A read that should fail keeps the default value, which is not compared. For one that succeeds,
// the value must hold the type that goes with the kind, since variants of different types are
// never equal.
struct Read {
    Kind kind;
    FileResult result;
    std::variant<std::int16_t, double, std::string> value = std::int16_t{0};
};
// The parameter type settles which alternative the variant holds: integer(50) stores a 16-bit
// integer and number(50) a double, so a read giving the right amount in the wrong type would still
// fail.
Read integer(std::int16_t v) { return {Kind::Integer, FileResult::Ok, v}; }
Read number(double v) { return {Kind::Double, FileResult::Ok, v}; }
Read text(std::string v) { return {Kind::Text, FileResult::Ok, std::move(v)}; }
Read integerFails(FileResult r) { return {Kind::Integer, r}; }
// Must stay above the fixture table, which copies it. Objects in one source file are initialised
// from top to bottom.
const Read kPastEnd = integerFails(FileResult::PastEnd);

// The reads run in order against one opening of the bytes. A script may stop before the end of the
// bytes; what is left is then not checked.
struct Fixture {
    std::string name;
    std::string bytes;
    std::vector<Read> reads;
};

// Serves both as input for the readers and as the expected output of the writers, which holds the
// two sides to the same format.
const std::string kSavedPair = "2\r\n\"DUSTY\",1800\r\n\"RED\",949.5\r\n";

// How an item ends depends on the kind of read. A number also ends at a space, so \"1 000,50\"
// gives 1, then 0 from \"000\", then 50, while an unquoted text keeps its inner spaces. After a
// closing quote the next item may start without a comma. An empty line counts as an item: 0 for a
// number, \"\" for a text.
const Fixture kFixtures[] = {
    {"no line end, then past end", "1,50", {integer(1), integer(50), kPastEnd, kPastEnd}},
    {"past end after the line end", "1,50,10\r\n", {integer(1), integer(50), integer(10), kPastEnd}},
    {"a number stops at a space", "1 000,50\r\n", {integer(1), integer(0), integer(50), kPastEnd}},
    {"text that is no number reads 0", "abc,50,10\r\n", {integer(0), integer(50), integer(10)}},
    {"one above the 16-bit range", "32768,50,10\r\n", {integerFails(FileResult::Overflow)}},
    {"a quoted text holds commas", "\"A,B\",7\r\n", {text("A,B"), integer(7), kPastEnd}},
    {"Ctrl+Z ends the file", "1,50,10\r\n\x1a", {integer(1), integer(50), integer(10), kPastEnd}},
    {"Ctrl+Z inside an item",
     "1,5\x1a"
     "0,10\r\n",
     {integer(1), integer(5), kPastEnd}},
    {"an empty line is an empty item", "1\r\n\r\n\r\n2\r\n", {integer(1), integer(0), text(""), integer(2)}},
    {"an empty item between commas", "1,,3", {integer(1), number(0), integer(3)}},
    {"spaces around items", "  7  ,  8  \r\n", {integer(7), integer(8), kPastEnd}},
    {"numbers on one line split by spaces", "1 2\r\n3", {integer(1), integer(2), integer(3)}},
    {"fractions round half to even",
     "2.5,3.5,-2.5,-32768.5,1.4",
     {integer(2), integer(4), integer(-2), integer(-32768), integer(1)}},
    {"doubles in every written form",
     "1000,1234.5,.5,-50.25,1D+17,1.5D-20,50x",
     {number(1000), number(1234.5), number(.5), number(-50.25), number(1e17), number(1.5e-20), number(50)}},
    {"the two-player saved game",
     kSavedPair,
     {integer(2), text("DUSTY"), number(1800), text("RED"), number(949.5), kPastEnd}},
    {"text without quotes", "  Dusty Rose  ,5\r\n", {text("Dusty Rose"), integer(5)}},
    {"line feeds dropped in a text", "DUS\nTY,5", {text("DUSTY"), integer(5)}},
    {"quoted text keeps line ends", "\"A\r\nB\",7", {text("A\r\nB"), integer(7)}},
    {"after a closing quote", "\"AB\"  CD,7", {text("AB"), text("CD"), integer(7)}},
    {"a quote without its end", "\"AB,7\r\n", {text("AB,7\r\n"), kPastEnd}},
    {"a number item does not open quotes", "\"5\",6", {integer(0), integer(6)}},
    {"an empty file", "", {kPastEnd}},
    {"a file of spaces", "    ", {{Kind::Text, FileResult::PastEnd}}},
};

// Sends one scripted read to the functions that work on the open file. The variables start at -1
// or \"unset\", values no fixture expects, so a read that reports Ok without storing anything is
// noticed. The value is handed back after a failure too, and the caller decides whether it counts.
FileResult perform(const Read& read, std::variant<std::int16_t, double, std::string>& got) {
    switch (read.kind) {
    case Kind::Integer: {
        std::int16_t v = -1;
        const FileResult r = readInteger(v);
        got = v;
        return r;
    }
    case Kind::Double: {
        double v = -1;
        const FileResult r = readDouble(v);
        got = v;
        return r;
    }
    case Kind::Text: {
        std::string v = "unset";
        const FileResult r = readText(v);
        got = v;
        return r;
    }
    }
    // Reached only by a kind outside the enum; each case above returns by itself.
    return FileResult::Ok;
}

// Reads the fixture's bytes from a file by its script of reads.
void RecordFileTest::readsAsScripted(const Fixture& fixture) {
    SCOPED_TRACE(fixture.name);
    put("F.GL!", fixture.bytes);
    // An ASSERT leaves just this function, so a caller's loop goes on with the next fixture. The
    // file may then still be open, which does no harm, because the next opening takes its place.
    ASSERT_EQ(openForReading(path("F.GL!")), FileResult::Ok);
    for (std::size_t i = 0; i < fixture.reads.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        std::variant<std::int16_t, double, std::string> got;
        const Read& read = fixture.reads[i];
        ASSERT_EQ(perform(read, got), read.result);
        // A failed read does not end the script: later entries check what the reader says next,
        // such as PastEnd a second time.
        if (read.result == FileResult::Ok) {
            EXPECT_EQ(got, read.value);
        }
    }
    // Failed reads do not carry over to the close, which reports Ok even after PastEnd, Overflow
    // or ItemTooLong.
    EXPECT_EQ(closeFile(), FileResult::Ok);
}

TEST_F(RecordFileTest, FixturesReadItemByItem) {
    for (const Fixture& fixture : kFixtures) readsAsScripted(fixture);
}

// The syntax itself works on bytes in memory: every fixture reads there as it does from a
// file, where the bytes come a chunk at a time.
FileResult performOn(RecordReader& reader, const Read& read,
                     std::variant<std::int16_t, double, std::string>& got) {
    // Keeps the same cases and starting values as perform(), so the two tests differ only in where
    // the bytes come from. A new kind has to be added to both.
    switch (read.kind) {
    case Kind::Integer: {
        std::int16_t v = -1;
        const FileResult r = reader.readInteger(v);
        got = v;
        return r;
    }
    case Kind::Double: {
        double v = -1;
        const FileResult r = reader.readDouble(v);
        got = v;
        return r;
    }
    case Kind::Text: {
        std::string v = "unset";
        const FileResult r = reader.readText(v);
        got = v;
        return r;
    }
    }
    return FileResult::Ok;
}

TEST(RecordSyntax, BytesInMemoryReadAsTheSameFileDoes) {
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.name);
        // The reader works on the fixture's own bytes, which outlive it. There is nothing to open
        // or close, and each fixture gets a new reader, so no position or failure carries over.
        RecordReader reader(fixture.bytes);
        for (std::size_t i = 0; i < fixture.reads.size(); ++i) {
            SCOPED_TRACE("read " + std::to_string(i + 1));
            std::variant<std::int16_t, double, std::string> got;
            const Read& read = fixture.reads[i];
            ASSERT_EQ(performOn(reader, read, got), read.result);
            if (read.result == FileResult::Ok) {
                EXPECT_EQ(got, read.value);
            }
        }
    }
    // Each record brings its own line end, so the three joined together equal the saved game. The
    // items are typed out, int16_t{2} and 1800.0, to pick the integer and the double form.
    EXPECT_EQ(recordBytes({std::int16_t{2}}) + recordBytes({std::string("DUSTY"), 1800.0}) +
                  recordBytes({std::string("RED"), 949.5}),
              kSavedPair);
}

// The range is checked after rounding half to even: 32767.5 goes to the even 32768 and overflows,
// whereas -32768.5 in the fixtures goes to -32768 and still fits. 1E400 is too large even for a
// double and gives the same result.
TEST_F(RecordFileTest, IntegersOutsideSixteenBitsOverflow) {
    for (const std::string item : {"32768", "-32769", "32767.5", "1E5", "1E400"}) {
        SCOPED_TRACE(item);
        put("F", item + ",1\r\n");
        ASSERT_EQ(openForReading(path("F")), FileResult::Ok);
        std::int16_t v = 0;
        EXPECT_EQ(readInteger(v), FileResult::Overflow);
        closeFile();
    }
    // The two ends of the range themselves must still be read.
    put("F", "-32768,32767\r\n");
    ASSERT_EQ(openForReading(path("F")), FileResult::Ok);
    std::int16_t low = 0, high = 0;
    EXPECT_EQ(readInteger(low), FileResult::Ok);
    EXPECT_EQ(readInteger(high), FileResult::Ok);
    EXPECT_EQ(low, -32768);
    EXPECT_EQ(high, 32767);
    // A double has room for what a 16-bit integer has not.
    put("F", "32768\r\n");
    // The previous reading was not closed; opening again replaces it and starts at the first byte
    // of the new content.
    ASSERT_EQ(openForReading(path("F")), FileResult::Ok);
    double d = 0;
    EXPECT_EQ(readDouble(d), FileResult::Ok);
    EXPECT_EQ(d, 32768);
}

// An item, or a run of blanks, longer than any text the game writes makes the rest of the
// file unreadable; the reader stops there instead of holding it all.
TEST_F(RecordFileTest, AnItemLongerThanAnyTextEndsTheReading) {
    // Exactly at the limit, so this must still be read; one more byte must not.
    const std::string longest(kLongestItem, 'x');
    // Blanks count by themselves, so one more than the limit is already too many, whatever item
    // follows.
    const std::string blanks(kLongestItem + 1, ' ');
    // The surrounding quotes do not count towards the limit. Once an item is too long, the next
    // read gives ItemTooLong as well instead of going on in the middle of it. In the last row the
    // number itself is short, but the blanks after it are passed over as part of the same read, so
    // that read fails.
    const Fixture cases[] = {
        {"the longest text", longest + ",7", {text(longest), integer(7), kPastEnd}},
        {"the longest quoted text", "\"" + longest + "\",7", {text(longest), integer(7)}},
        {"one byte longer",
         longest + "x,7",
         {{Kind::Text, FileResult::ItemTooLong}, {Kind::Integer, FileResult::ItemTooLong}}},
        {"quoted, one byte longer",
         "\"" + longest + "x\",7",
         {{Kind::Text, FileResult::ItemTooLong}, {Kind::Integer, FileResult::ItemTooLong}}},
        {"a long number", "1," + longest + "1", {integer(1), integerFails(FileResult::ItemTooLong)}},
        {"long blanks before an item", "1," + blanks + "2", {integer(1), integerFails(FileResult::ItemTooLong)}},
        {"long blanks after a number", "1" + blanks + ",2", {integerFails(FileResult::ItemTooLong)}},
    };
    for (const Fixture& fixture : cases) readsAsScripted(fixture);
}

TEST_F(RecordFileTest, OpeningAndTheWrongDirection) {
    std::int16_t v = 0;
    std::string s;
    EXPECT_EQ(closeFile(), FileResult::Ok);  // nothing open: nothing to do
    EXPECT_EQ(readInteger(v), FileResult::NotOpen);
    EXPECT_EQ(readText(s), FileResult::NotOpen);
    EXPECT_EQ(writeRecord({std::int16_t{1}}), FileResult::NotOpen);

    // For reading, a missing file and a missing folder both give FileNotFound; for writing, a
    // missing folder gives PathFileAccessError.
    EXPECT_EQ(openForReading(path("MISSING.GL!")), FileResult::FileNotFound);
    EXPECT_EQ(openForReading(""), FileResult::BadFileName);
    // The usual file systems allow 255 bytes for one name, so 300 are refused as a bad name rather
    // than as a missing file.
    EXPECT_EQ(openForReading(path(std::string(300, 'x'))), FileResult::BadFileName);
    EXPECT_EQ(openForReading(path("nowhere/F")), FileResult::FileNotFound);
    // The system lets a folder be opened read-only, so a successful open alone is not enough to
    // accept the name.
    EXPECT_EQ(openForReading(folder), FileResult::PathFileAccessError);
    // A plain open of a pipe for reading blocks until someone opens it for writing. Nobody does
    // here, so a reader that waited would hang the test.
    ASSERT_EQ(::mkfifo(path("PIPE").c_str(), 0600), 0);
    EXPECT_EQ(openForReading(path("PIPE")), FileResult::PathFileAccessError);  // and no wait

    put("F", "1\r\n");
    ASSERT_EQ(openForReading(path("F")), FileResult::Ok);
    // One file is open at a time, in one direction: writing to a file open for reading counts as
    // not open. Opening G then takes the place of F, and reading is refused in turn.
    EXPECT_EQ(writeRecord({std::int16_t{1}}), FileResult::NotOpen);
    ASSERT_EQ(openForWriting(path("G")), FileResult::Ok);
    EXPECT_EQ(readInteger(v), FileResult::NotOpen);
    EXPECT_EQ(closeFile(), FileResult::Ok);
}

TEST_F(RecordFileTest, WritingNamesTheFileSystemRefuses) {
    EXPECT_EQ(openForWriting(""), FileResult::BadFileName);
    // The length is given because a plain literal would end at the zero byte and arrive as the
    // ordinary name A.
    EXPECT_EQ(openForWriting(std::string_view("A\0B", 3)), FileResult::BadFileName);
    EXPECT_EQ(openForWriting(path(std::string(300, 'x'))), FileResult::BadFileName);
    EXPECT_EQ(openForWriting(path("nowhere/F")), FileResult::PathFileAccessError);
    // A folder under the target name has to be refused at the opening, before any record is
    // written, not when the finished file is put in place.
    ASSERT_EQ(::mkdir(path("SUB").c_str(), 0755), 0);
    EXPECT_EQ(openForWriting(path("SUB")), FileResult::PathFileAccessError);
    EXPECT_EQ(names().size(), 1u);  // only SUB: no temporary file was left
    ::rmdir(path("SUB").c_str());
}

TEST_F(RecordFileTest, WrittenBytesAreExact) {
    const struct {
        // One case is a list of records and each record a list of items, so both the commas within
        // a record and the line end after it are checked. The last case has no record at all and
        // must not even leave a line end.
        std::vector<std::vector<RecordItem>> records;
        std::string bytes;
    } cases[] = {
        {{{std::int16_t{1}, std::int16_t{50}, std::int16_t{10}}}, "1,50,10\r\n"},
        {{{std::string("DUSTY"), 1000.0}}, "\"DUSTY\",1000\r\n"},
        {{{std::int16_t{2}}, {std::string("DUSTY"), 1800.0}, {std::string("RED"), 949.5}}, kSavedPair},
        {{{std::int16_t{-5}, std::int16_t{-32768}, 1234.5, .5, -50.25, 1e17, std::string("")}},
         "-5,-32768,1234.5,.5,-50.25,1D+17,\"\"\r\n"},
        {{}, ""},  // opened and closed with no record: an empty file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The earlier content shows that a write replaces the file as a whole, also when the new
        // one is empty.
        put("OUT.GL!", "an old game that must go\r\n");
        ASSERT_EQ(openForWriting(path("OUT.GL!")), FileResult::Ok);
        for (const auto& record : c.records) ASSERT_EQ(writeRecord(record), FileResult::Ok);
        ASSERT_EQ(closeFile(), FileResult::Ok);
        EXPECT_EQ(bytes("OUT.GL!"), c.bytes);
        // After the close the folder holds the target alone, so the temporary file has gone.
        EXPECT_EQ(names(), std::vector<std::string>{"OUT.GL!"});
    }
}

TEST_F(RecordFileTest, TextsWithQuotesAndCommasRoundTrip) {
    // The hard cases are quotes at the start, at the end and next to a comma, where a doubled
    // quote could be taken for the closing one, and the byte \x1a, which ends the file outside
    // quotes but is ordinary inside them.
    const std::vector<std::string> texts = {
        "A\"B",
        "\"",
        "\"\"",
        "\"DUSTY\"",
        "Smith, John",
        "\"Smith\", \"John\"",
        "a\"\",b",
        "  padded  ",
        "",
        "\x82l\x8a\x1a\xff",
        "O'Hara \"The Horse\" 3,5",
    };
    ASSERT_EQ(openForWriting(path("Q.GL!")), FileResult::Ok);
    // The number after each text is a check on the reader's position: a quote misread in the text
    // would spoil the number or the next text.
    for (const std::string& t : texts) ASSERT_EQ(writeRecord({t, 949.5}), FileResult::Ok);
    ASSERT_EQ(closeFile(), FileResult::Ok);
    // A quote inside a text is written twice; a text without one keeps the plain form.
    EXPECT_EQ(bytes("Q.GL!").substr(0, 14), "\"A\"\"B\",949.5\r\n");

    ASSERT_EQ(openForReading(path("Q.GL!")), FileResult::Ok);
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        std::string got;
        double money = 0;
        ASSERT_EQ(readText(got), FileResult::Ok);
        ASSERT_EQ(readDouble(money), FileResult::Ok);
        EXPECT_EQ(got, t);
        EXPECT_EQ(money, 949.5);
    }
    // One more read must give PastEnd. An empty text with Ok would not do, since \"\" is also a
    // valid item in the list.
    std::string more;
    EXPECT_EQ(readText(more), FileResult::PastEnd);
}

TEST_F(RecordFileTest, TheOldFileStaysUntilTheNewOneIsComplete) {
    put("GLID.CFG", "3,47,13\r\n");
    ::chmod(path("GLID.CFG").c_str(), 0640);
    ASSERT_EQ(openForWriting(path("GLID.CFG")), FileResult::Ok);
    ASSERT_EQ(writeRecord({std::int16_t{1}, std::int16_t{50}, std::int16_t{10}}), FileResult::Ok);
    EXPECT_EQ(bytes("GLID.CFG"), "3,47,13\r\n");  // written, not yet closed
    EXPECT_EQ(names().size(), 2u);                // the target and one temporary file
    ASSERT_EQ(closeFile(), FileResult::Ok);
    EXPECT_EQ(bytes("GLID.CFG"), "1,50,10\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"GLID.CFG"});
    // The word struct is needed because stat is also the name of a function.
    struct stat info {};
    ASSERT_EQ(::stat(path("GLID.CFG").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replaced file's permissions are kept

    // A new file gets the ordinary permissions of a created file.
    const mode_t mask = ::umask(022);
    // With the mask set to 022, a file created with the ordinary 0666 ends up as 0666 & ~022 =
    // 0644. The mask belongs to the whole process, so it is fixed for this check and put back
    // afterwards.
    ASSERT_EQ(openForWriting(path("NEW.GL!")), FileResult::Ok);
    ASSERT_EQ(closeFile(), FileResult::Ok);
    ::umask(mask);
    ASSERT_EQ(::stat(path("NEW.GL!").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // Opening another file abandons an unfinished write: the old file stays, the temporary goes.
    ASSERT_EQ(openForWriting(path("GLID.CFG")), FileResult::Ok);
    ASSERT_EQ(writeRecord({std::int16_t{9}}), FileResult::Ok);
    // Opening a file for reading is enough to drop the unfinished write; the record with 9 must
    // not reach GLID.CFG.
    ASSERT_EQ(openForReading(path("NEW.GL!")), FileResult::Ok);
    closeFile();
    EXPECT_EQ(bytes("GLID.CFG"), "1,50,10\r\n");
    // The two names are GLID.CFG and NEW.GL!; a forgotten temporary file would make three.
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(RecordFileTest, AReadOnlyOldFileIsNotReplaced) {
    // Permission bits do not hold root back, so the refusals below would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    put("LOCKED.GL!", "1\r\n");
    ::chmod(path("LOCKED.GL!").c_str(), 0444);
    // Replacing a file by renaming needs write permission on the folder, not on the file. The old
    // file's own permission must therefore be looked at separately, or a read-only save would be
    // replaced.
    EXPECT_EQ(openForWriting(path("LOCKED.GL!")), FileResult::PathFileAccessError);
    ::chmod(folder.c_str(), 0555);
    // Here the folder is read-only, so no new file can be created in it, although the target does
    // not exist yet.
    EXPECT_EQ(openForWriting(path("OTHER.GL!")), FileResult::PathFileAccessError);
    EXPECT_EQ(bytes("LOCKED.GL!"), "1\r\n");
}

// A disk that fills while writing, for real: the file size limit stops the write (with the
// signal that would end the process ignored), in a child process so the limit dies with it.
// The child exits with the results of the write and of the close.
[[noreturn]] void writeOntoAFullDisk(const std::string& target, std::size_t room, int records) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The current limits are fetched first so that the hard limit goes back unchanged; only the
    // soft limit, the one that stops a write, is lowered.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = room;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // 100 cannot be mistaken for the expected status, which is 17 times the number of DiskFull.
    if (openForWriting(target) != FileResult::Ok) std::_Exit(100);
    FileResult written = FileResult::Ok;
    for (int i = 0; i < records && written == FileResult::Ok; ++i) {
        // One record is 19 bytes: 12 for the quoted name, a comma, 4 digits and the line end. A
        // room of 0 or 10 fails on the first record, while 40 holds two (38 bytes) and fails on
        // the third.
        written = writeRecord({std::string("DUSTY ROSE"), 1800.0});
    }
    const FileResult closed = closeFile();
    // Both results travel in one exit status, 16 * written + closed, which works while each is
    // below 16, as a status keeps only 8 bits. _Exit runs no destructors, so closeFile() itself
    // must already have removed the temporary file.
    std::_Exit(static_cast<int>(written) * 16 + static_cast<int>(closed));
}

TEST_F(RecordFileTest, AFullDiskLeavesTheOldFileAndReportsDiskFull) {
    const std::string old = "2\r\n\"OLD\",1000\r\n\"GAME\",1000\r\n";
    // The expected status has DiskFull in both halves: writeRecord() must report it at once, and
    // closeFile() must report it again instead of putting a cut-off file in place.
    const int kFull = static_cast<int>(FileResult::DiskFull);
    const struct {
        std::size_t room;
        int records;
    } cases[] = {{0, 1}, {10, 1}, {40, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE("room " + std::to_string(c.room));
        put("SAVE.GL!", old);
        EXPECT_EXIT(writeOntoAFullDisk(path("SAVE.GL!"), c.room, c.records),
                    ::testing::ExitedWithCode(kFull * 16 + kFull), "");
        // The child worked in the same folder, so the parent can check what it left: the old bytes
        // and no second file.
        EXPECT_EQ(bytes("SAVE.GL!"), old);
        EXPECT_EQ(names(), std::vector<std::string>{"SAVE.GL!"});
    }
}

// The game ends (a ProgramEnd unwinds to main, which returns) while a save is half written.
[[noreturn]] void endWhileWriting(const std::string& target) {
    try {
        // _Exit(100) keeps a failed opening apart from the status 0 that the test expects.
        if (openForWriting(target) != FileResult::Ok) std::_Exit(100);
        writeRecord({std::int16_t{3}});
        // Leaves by throwing ProgramEnd, with one record written and closeFile() not called.
        endProgram(0, "");
    } catch (const ProgramEnd&) {
    }
    std::exit(0);  // as main returning: the open file's owner is destroyed
}

TEST_F(RecordFileTest, EndingTheProgramMidWriteRemovesTheTemporaryFile) {
    put("SAVE.GL!", "1\r\n\"OLD\",50\r\n");
    // The writing runs in a child process, because the clean-up under test happens only when a
    // process ends.
    EXPECT_EXIT(endWhileWriting(path("SAVE.GL!")), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(bytes("SAVE.GL!"), "1\r\n\"OLD\",50\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"SAVE.GL!"});
}

TEST_F(RecordFileTest, NamesAreRelativeToTheCurrentFolder) {
    // The current folder belongs to the whole process, so it is remembered here and restored below
    // for the tests that follow.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    // From here until the way back the checks are EXPECT, not ASSERT: an early return would leave
    // the process in the scratch folder.
    EXPECT_EQ(openForWriting("GLID.CFG"), FileResult::Ok);
    EXPECT_EQ(writeRecord({std::int16_t{5}, std::int16_t{100}, std::int16_t{0}}), FileResult::Ok);
    EXPECT_EQ(closeFile(), FileResult::Ok);
    std::int16_t a = 0, b = 0, c = 0;
    EXPECT_EQ(openForReading("GLID.CFG"), FileResult::Ok);
    EXPECT_EQ(readInteger(a), FileResult::Ok);
    EXPECT_EQ(readInteger(b), FileResult::Ok);
    EXPECT_EQ(readInteger(c), FileResult::Ok);
    EXPECT_EQ(closeFile(), FileResult::Ok);
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{5, 100, 0}));
    // Read through the folder's full path, which shows that the bare name landed in the folder
    // that was current at the time.
    EXPECT_EQ(bytes("GLID.CFG"), "5,100,0\r\n");
}

// The words do not always follow the name of the result: NotOpen reads as a bad file name or
// number, and ItemTooLong as a string that is too long.
TEST(RecordFileText, EveryResultHasItsWords) {
    EXPECT_EQ(fileResultText(FileResult::PastEnd), "Input past end of file");
    EXPECT_EQ(fileResultText(FileResult::DiskFull), "Disk full");
    EXPECT_EQ(fileResultText(FileResult::Overflow), "Overflow");
    EXPECT_EQ(fileResultText(FileResult::FileNotFound), "File not found");
    EXPECT_EQ(fileResultText(FileResult::NotOpen), "Bad file name or number");
    EXPECT_EQ(fileResultText(FileResult::PathFileAccessError), "Path/File access error");
    EXPECT_EQ(fileResultText(FileResult::ItemTooLong), "String too long");
}

}  // namespace
