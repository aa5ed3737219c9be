// INI lookups: section and key matching, comments, quotes, numbers, truth
// letters, and files that are odd or broken.
#include "config/minIni.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::makeScratchDir;
using vendolino::testing::writeFile;

// Checks the INI lookups against a real file: each test writes its text as test.ini in a scratch
// directory and asks for one key through the file's path. Tables of values with their expected
// results drive the string, integer and truth-value tests, while the remaining tests cover buffer
// sizes, missing files, overlong lines and binary junk. The defaults handed to the lookups are
// chosen to tell a fallback from a value that was read. The path is set up before each test, and a
// table loop writes the file anew for each row before looking anything up.
class MinIni : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeScratchDir();
        // A fatal failure here makes the framework skip the test body, so no test goes on to write
        // or read below an empty directory name.
        ASSERT_FALSE(dir.empty());
        path = dir + "/test.ini";
    }
    void write(const std::string& text) { writeFile(dir, "test.ini", text); }
    // Also checks on each call that the returned count is the length of the text stored, cut or
    // not. size may be at most 512, the room in buf, and at least 1, since with 0 nothing would be
    // stored in the uninitialized buf.
    std::string getString(const char* section, const char* key, const char* def, int size = 100) {
        char buf[512];
        const int n = iniGetString(section, key, def, buf, size, path.c_str());
        EXPECT_EQ(n, int(std::string(buf).size()));
        return buf;
    }
    std::string dir, path;
};

struct StringCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

// An expected "dflt" means the key was not found, as no file text here contains that word. An
// equals sign wins over a colon as separator: "a:b=c" holds the key "a:b" and no key "a", while
// "MaxDepth : 7" has only the colon to split at. Inside quotes, a doubled or backslashed quote
// yields one quote, but a backslash before another letter stays.
constexpr StringCase StringCases[] = {
    // section names ignore case but not the blanks inside the brackets
    {"[engine]\nMaxDepth=12\n", "ENGINE", "MaxDepth", "12"},
    {"[ ENGINE ]\nMaxDepth=12\n", "ENGINE", "MaxDepth", "dflt"},
    {"[ENGINES]\nMaxDepth=12\n", "ENGINE", "MaxDepth", "dflt"},
    {"  [ENGINE] trailing words\nMaxDepth=12\n", "ENGINE", "MaxDepth", "12"},
    {"[ENGINE\nMaxDepth=12\n", "ENGINE", "MaxDepth", "dflt"},
    // key names ignore case and the blanks around them, the length counts
    {"[ENGINE]\n  maxdepth = 12 ; deeper is slower\n", "ENGINE", "MaxDepth", "12"},
    {"[ENGINE]\nMaxDepthX=12\n", "ENGINE", "MaxDepth", "dflt"},
    {"[ENGINE]\nMaxDept=12\n", "ENGINE", "MaxDepth", "dflt"},
    {"[ENGINE]\nMaxDepth : 7\n", "ENGINE", "MaxDepth", "7"},
    {"[ENGINE]\na:b=c\n", "ENGINE", "a:b", "c"},
    {"[ENGINE]\na:b=c\n", "ENGINE", "a", "dflt"},
    // comments, headers and lines without a separator
    {"[ENGINE]\n;MaxDepth=1\n#MaxDepth=2\n  ; x\nMaxDepth=3\n", "ENGINE", "MaxDepth", "3"},
    {"[ENGINE]\njust words\nMaxDepth=3\n", "ENGINE", "MaxDepth", "3"},
    {"[ENGINE]\n[BOOK]\nMaxDepth=3\n", "ENGINE", "MaxDepth", "dflt"},
    {"[ENGINE]\n  [broken header\nMaxDepth=3\n", "ENGINE", "MaxDepth", "dflt"},
    {"MaxDepth=3\n[ENGINE]\n", "ENGINE", "MaxDepth", "dflt"},
    // duplicates: the first key, the first section
    {"[ENGINE]\nMaxDepth=3\nMaxDepth=4\n", "ENGINE", "MaxDepth", "3"},
    {"[ENGINE]\nMinDepth=1\n[ENGINE]\nMaxDepth=4\n", "ENGINE", "MaxDepth", "dflt"},
    // comments in values and quoting
    {"[BOOK]\nBookFile=my#book.bin\n", "BOOK", "BookFile", "my"},
    {"[BOOK]\nBookFile=my;book.bin\n", "BOOK", "BookFile", "my"},
    {"[BOOK]\nBookFile=\"my#book.bin\"\n", "BOOK", "BookFile", "my#book.bin"},
    {"[BOOK]\nBookFile=\"my#book.bin\" ; comment\n", "BOOK", "BookFile", "my#book.bin"},
    {"[BOOK]\nBookFile=\"a\"\"b\"\n", "BOOK", "BookFile", "a\"b"},
    {"[BOOK]\nBookFile=\"a\\\"b\"\n", "BOOK", "BookFile", "a\"b"},
    {"[BOOK]\nBookFile=\"a\\nb\"\n", "BOOK", "BookFile", "a\\nb"},
    {"[BOOK]\nBookFile=\"a\\\"#b\"\n", "BOOK", "BookFile", "a\"#b"},
    {"[BOOK]\nBookFile=a\"b\n", "BOOK", "BookFile", "a\"b"},
    {"[BOOK]\nBookFile=\"\"\n", "BOOK", "BookFile", ""},
    {"[BOOK]\nBookFile=\"\n", "BOOK", "BookFile", "\""},
    {"[BOOK]\nBookFile=  two words  \r\n", "BOOK", "BookFile", "two words"},
    {"[BOOK]\nBookFile=\n", "BOOK", "BookFile", ""},
    {"[BOOK]\nBookFile=end", "BOOK", "BookFile", "end"},
    {"[BOOK]\r\nBookFile=crlf.bin\r\n", "BOOK", "BookFile", "crlf.bin"},
    // bytes from 128 up count as whitespace
    {"[BOOK]\nBookFile=\xC3\xA8x\xC3\xA8\n", "BOOK", "BookFile", "x"},
    {"[BOOK]\n\x01\x02\xff=1\nBookFile=ok\n", "BOOK", "BookFile", "ok"},
};

TEST_F(MinIni, StringLookups) {
    for (const auto& c : StringCases) {
        SCOPED_TRACE(c.file);
        write(c.file);
        EXPECT_EQ(getString(c.section, c.key, "dflt"), c.expected);
    }
}

TEST_F(MinIni, StringBufferLimits) {
    write("[BOOK]\nBookFile=abcdefgh\n");
    // The size includes the terminating null, so 4 leaves room for three characters, and a default
    // is cut the same way as a value.
    EXPECT_EQ(getString("BOOK", "BookFile", "dflt", 4), "abc");
    EXPECT_EQ(getString("BOOK", "Missing", "default", 4), "def");
    EXPECT_EQ(getString("BOOK", "BookFile", "dflt", 1), "");
    write("[BOOK]\nBookFile=\"a\"\"bcdef\"\n");
    // Quotes are resolved before the cut: the value becomes a"bcdef first, and its first three
    // characters are a"b.
    EXPECT_EQ(getString("BOOK", "BookFile", "dflt", 4), "a\"b");

    // A size of 0 must leave the buffer untouched, which the old content xyz shows. This calls the
    // function directly because getString has no known content to compare.
    char buf[4] = {'x', 'y', 'z', '\0'};
    EXPECT_EQ(iniGetString("BOOK", "BookFile", "dflt", buf, 0, path.c_str()), 0);
    EXPECT_EQ(std::string(buf), "xyz");
}

TEST_F(MinIni, MissingFileGivesDefaults) {
    const std::string missing = dir + "/none.ini";
    char buf[16];
    // 8 is the length of "book.bin": a default is copied and counted like a value from a file.
    EXPECT_EQ(iniGetString("BOOK", "BookFile", "book.bin", buf, sizeof buf, missing.c_str()), 8);
    EXPECT_STREQ(buf, "book.bin");
    EXPECT_EQ(iniGetInteger("ENGINE", "MaxDepth", 64, missing.c_str()), 64);
    EXPECT_EQ(iniGetBool("BOOK", "Book", 1, missing.c_str()), 1);
    // a folder opens but reads nothing
    EXPECT_EQ(iniGetInteger("ENGINE", "MaxDepth", 64, dir.c_str()), 64);
}

struct IntegerCase {
    const char* value;
    std::int32_t expected;
};

// Numbers beyond 32 bits stop at the nearest limit instead of wrapping. Reading ends at the first
// character that does not fit, so "1x20" gives 1, and text without leading digits gives 0. Only an
// empty value, or one that is all comment, returns the default -99.
constexpr IntegerCase IntegerCases[] = {
    {"12", 12},
    {"-7", -7},
    {"+7", 7},
    {"0x20", 32},
    {"0X1f", 31},
    {"1x20", 1},
    {"x20", 0},
    {"abc", 0},
    {"12abc", 12},
    {"", -99},
    {" ; only a comment", -99},
    {"2147483647", INT32_MAX},
    {"2147483648", INT32_MAX},
    {"99999999999999999999999", INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"-2147483649", INT32_MIN},
    {"0xFFFFFFFFFF", INT32_MAX},
    {"\"42\"", 42},
};

TEST_F(MinIni, IntegerLookups) {
    for (const auto& c : IntegerCases) {
        SCOPED_TRACE(c.value);
        write(std::string("[ENGINE]\nMaxDepth=") + c.value + "\n");
        EXPECT_EQ(iniGetInteger("ENGINE", "MaxDepth", -99, path.c_str()), c.expected);
    }
    write("[ENGINE]\n");
    EXPECT_EQ(iniGetInteger("ENGINE", "MaxDepth", -99, path.c_str()), -99);
}

struct BoolCase {
    const char* value;
    int def;
    int expected;
};

// For each recognised word the default is the opposite of the expected result, so a fallback
// cannot pass for a match. The first letter or digit decides; "off" and "on" begin with neither a
// yes nor a no letter and return the default.
constexpr BoolCase BoolCases[] = {
    {"1", 0, 1}, {"yes", 0, 1}, {"Y", 0, 1}, {"true", 0, 1}, {"T", 0, 1},
    {"0", 1, 0}, {"no", 1, 0}, {"N", 1, 0}, {"false", 1, 0}, {"F", 1, 0},
    {"off", 1, 1}, {"on", 0, 0}, {"", 1, 1}, {"", 0, 0}, {"2", 0, 0}, {"\"yes\"", 0, 1},
};

TEST_F(MinIni, BoolLookups) {
    for (const auto& c : BoolCases) {
        SCOPED_TRACE(c.value);
        write(std::string("[BOOK]\nRandBook=") + c.value + "\n");
        EXPECT_EQ(iniGetBool("BOOK", "RandBook", c.def, path.c_str()), c.expected);
    }
}

// Lines beyond 511 bytes are read in pieces, each taken as a line.
TEST_F(MinIni, LongLinesAreReadInPieces) {
    // The Junk line has 5 + 10000 bytes: 19 pieces of 511 and a rest of 296. The pieces after the
    // first hold only the letter a and no separator, so they are skipped and MaxDepth is found on
    // its own line.
    write("[ENGINE]\nJunk=" + std::string(10000, 'a') + "\nMaxDepth=9\n");
    EXPECT_EQ(iniGetInteger("ENGINE", "MaxDepth", -1, path.c_str()), 9);

    // a key hidden 511 bytes into a long line starts a piece of its own
    write("[ENGINE]\n" + std::string(511, ' ') + "MaxDepth=5\n");
    EXPECT_EQ(iniGetInteger("ENGINE", "MaxDepth", -1, path.c_str()), 5);

    // a long value is cut at the piece
    write("[BOOK]\nBookFile=" + std::string(600, 'b') + "\n");
    // "BookFile=" takes 9 of the 511 bytes, leaving 502 for the value. The size of 512 has room
    // for more, so it is the piece and not the buffer that cuts.
    EXPECT_EQ(getString("BOOK", "BookFile", "dflt", 512), std::string(511 - 9, 'b'));
}

TEST_F(MinIni, BinaryBytesNeverBreakTheScan) {
    std::string text = "[ENGINE]\n";
    // 37 is odd, so any 256 successive steps produce each byte value once; 4096 steps give 16
    // rounds, with nulls, line ends, brackets and quotes among them.
    for (int i = 0; i < 4096; ++i) text += char((i * 37 + 11) & 0xFF);
    // The leading line end is needed to start the header on a line of its own after the junk.
    text += "\n[TIME]\nMoreTime=7";
    text.insert(text.begin() + 20, '\0');
    write(text);
    EXPECT_EQ(iniGetInteger("TIME", "MoreTime", -1, path.c_str()), 7);
}

}  // namespace
}  // namespace vendolino
