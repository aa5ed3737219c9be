// Settings: defaults, ranges and fallbacks of every key, and the param
// display.
#include "config/params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/minIni.h"
#include "search/timectl.h"
#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::makeScratchDir;
using vendolino::testing::writeFile;

// Reads settings files into the globals engineParams and timeControl and checks the fields that
// come out. The tests write a small file through the fixture, let readParams parse it and then
// look at the globals, or at the text showParams prints from them. Nothing restores the globals
// after a test, so each test must read a file before it checks anything. That works because every
// read starts from the defaults, which a shared helper lists and a table of single-key files
// probes at the edges of their ranges.
class Params : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeScratchDir();
        ASSERT_FALSE(dir.empty());
        path = dir + "/vendolino.ini";
    }
    // The text becomes the whole file, so any key it leaves out must come back as its default,
    // whatever an earlier call had set.
    void readText(const std::string& text) {
        writeFile(dir, "vendolino.ini", text);
        readParams(path.c_str());
    }
    std::string dir, path;
};

// The values every key takes when the file says nothing.
void expectDefaults() {
    const EngineParams& e = engineParams;
    EXPECT_EQ(e.MaxDepth, 64);
    EXPECT_EQ(e.MinDepth, 1);
    EXPECT_EQ(e.PostThinking, 1);
    EXPECT_EQ(e.HashSize, 4096);
    // Table sizes are given in megabytes and turned into entry counts: 65536 entries per megabyte
    // is one for every 16 bytes.
    EXPECT_EQ(e.hashEntries, 4096ull * 65536);
    EXPECT_EQ(e.PawnHashSize, 256);
    // One entry for every 24 bytes, rounded down: 268435456 / 24 gives 11184810.
    EXPECT_EQ(e.pawnHashEntries, 256ull * 1048576 / 24);
    EXPECT_EQ(e.safePly, 10);
    EXPECT_STREQ(e.BookFile, "book.bin");
    EXPECT_EQ(e.Book, 1);
    EXPECT_EQ(e.RandBook, 1);
    EXPECT_EQ(e.Syzygy, 1);
    EXPECT_STREQ(e.SyzygyPath, "");
    EXPECT_EQ(e.SyzygyMen, 5);
    EXPECT_EQ(e.LimitStrength, 0);
    EXPECT_EQ(e.Elo, MAX_ELO);
    EXPECT_EQ(e.SkillLevel, SKILL_LEVEL_MAX);
    EXPECT_EQ(e.StrengthSeed, 0);
    const TimeControl& t = timeControl;
    // Times are in hundredths of a second, so 720000 is 7200 seconds, or two hours. The three
    // clocks below start from the same value as maxTime.
    EXPECT_EQ(t.maxTime, 720000);
    EXPECT_EQ(t.ownTime.load(), 720000);
    EXPECT_EQ(t.moveTimeLimit.load(), 720000);
    EXPECT_EQ(t.allocatedTime.load(), 720000);
    EXPECT_EQ(t.suddenDeath, 20);
    EXPECT_EQ(t.moreTime, 5);
    EXPECT_EQ(t.lessTime, 5);
    EXPECT_EQ(t.fastGame, 5);
    // The setting is stored multiplied by 7, so 105 stands for a FastOpening of 15.
    EXPECT_EQ(t.fastOpening, 105);
}

TEST_F(Params, NoFileGivesTheDefaults) {
    // Filled to the last byte, the arrays hold no terminating null. The string checks can then
    // pass only if readParams writes the defaults with their terminator, the empty SyzygyPath
    // included.
    std::memset(engineParams.BookFile, 'x', sizeof engineParams.BookFile);
    std::memset(engineParams.SyzygyPath, 'x', sizeof engineParams.SyzygyPath);
    readParams((dir + "/missing.ini").c_str());
    expectDefaults();
}

// The settings file shipped with the engine lists every key at its default.
TEST_F(Params, ShippedFileHoldsTheDefaults) {
    const std::string shipped = std::string(VENDOLINO_SOURCE) + "/vendolino.ini";
    // Moves two fields off their defaults first, so the check below cannot pass on values left by
    // an earlier test.
    readText("[ENGINE]\nMaxDepth=9\n[TIME]\nFastOpening=5\n");
    readParams(shipped.c_str());
    expectDefaults();

    // The comparison with the defaults cannot notice a key that is gone from the file, since its
    // default would fill in. Hence each key is also looked up by name; a new setting needs its
    // entry here as well.
    const char* keys[][2] = {
        {"ENGINE", "MaxDepth"}, {"ENGINE", "MinDepth"}, {"ENGINE", "MaxTime"},
        {"ENGINE", "PostThinking"}, {"ENGINE", "HashSize"}, {"ENGINE", "PawnHashSize"},
        {"ENGINE", "safePly"}, {"ENGINE", "LimitStrength"}, {"ENGINE", "Elo"},
        {"ENGINE", "SkillLevel"}, {"ENGINE", "StrengthSeed"}, {"BOOK", "BookFile"}, {"BOOK", "Book"}, {"BOOK", "RandBook"},
        {"TABLEBASE", "Syzygy"}, {"TABLEBASE", "SyzygyPath"}, {"TABLEBASE", "SyzygyMen"},
        {"TIME", "SuddenDeath"}, {"TIME", "MoreTime"}, {"TIME", "LessTime"},
        {"TIME", "FastGame"}, {"TIME", "FastOpening"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k[1]);
        char buf[300];
        // The marker returns only when the key is missing. A key present with an empty value gives
        // an empty string and counts as found.
        iniGetString(k[0], k[1], "(absent)", buf, sizeof buf, shipped.c_str());
        EXPECT_STRNE(buf, "(absent)");
    }
}

// One key per case: the field it lands in after reading the line.
struct RangeCase {
    const char* section;
    const char* line;
    // A getter instead of a member pointer, since the fields belong to two different globals and
    // differ in type; all are widened to 64 bits for one comparison.
    std::int64_t (*field)();
    std::int64_t expected;
};

// These read the globals when called, not when the table is built, so a row sees the values of the
// file just parsed.
std::int64_t maxDepth() { return engineParams.MaxDepth; }
std::int64_t minDepth() { return engineParams.MinDepth; }
std::int64_t safePly() { return engineParams.safePly; }
std::int64_t hashSize() { return engineParams.HashSize; }
std::int64_t hashEntries() { return std::int64_t(engineParams.hashEntries); }
std::int64_t pawnHashSize() { return engineParams.PawnHashSize; }
std::int64_t pawnEntries() { return std::int64_t(engineParams.pawnHashEntries); }
std::int64_t syzygyMen() { return engineParams.SyzygyMen; }
std::int64_t maxTime() { return timeControl.maxTime; }
std::int64_t moveTime() { return timeControl.moveTimeLimit; }
std::int64_t suddenDeath() { return timeControl.suddenDeath; }
std::int64_t moreTime() { return timeControl.moreTime; }
std::int64_t lessTime() { return timeControl.lessTime; }
std::int64_t fastGame() { return timeControl.fastGame; }
std::int64_t fastOpening() { return timeControl.fastOpening; }
std::int64_t post() { return engineParams.PostThinking; }
std::int64_t book() { return engineParams.Book; }
std::int64_t randBook() { return engineParams.RandBook; }
std::int64_t syzygy() { return engineParams.Syzygy; }
std::int64_t limitStrength() { return engineParams.LimitStrength; }
std::int64_t elo() { return engineParams.Elo; }
std::int64_t skill() { return engineParams.SkillLevel; }
std::int64_t seed() { return engineParams.StrengthSeed; }

// A value outside its range is not clamped to the nearest limit but replaced: SuddenDeath=41 gives
// 20, not 40, and MinDepth=65 gives 1. Text such as "abc" reads as 0 and is then out of range for
// MaxDepth. MaxTime is taken as it stands, even -1, and also sets the limit per move. For the
// derived counts, PawnHashSize=1 gives 1048576 / 24 = 43690 and HashSize=64 gives 64 * 65536 =
// 4194304.
const RangeCase RangeCases[] = {
    {"ENGINE", "MaxDepth=1", maxDepth, 64},
    {"ENGINE", "LimitStrength=yes", limitStrength, 1},
    {"ENGINE", "LimitStrength=0", limitStrength, 0},
    {"ENGINE", "Elo=800", elo, 800},
    {"ENGINE", "Elo=1500", elo, 1500},
    {"ENGINE", "Elo=799", elo, MAX_ELO},
    {"ENGINE", "Elo=9999", elo, MAX_ELO},
    {"ENGINE", "SkillLevel=0", skill, 0},
    {"ENGINE", "SkillLevel=-1", skill, SKILL_LEVEL_MAX},
    {"ENGINE", "SkillLevel=21", skill, SKILL_LEVEL_MAX},
    {"ENGINE", "StrengthSeed=12345", seed, 12345},
    {"ENGINE", "StrengthSeed=-3", seed, 0},
    {"ENGINE", "MaxDepth=2", maxDepth, 2},
    {"ENGINE", "MaxDepth=64", maxDepth, 64},
    {"ENGINE", "MaxDepth=100", maxDepth, 64},
    {"ENGINE", "MaxDepth=-5", maxDepth, 64},
    {"ENGINE", "MaxDepth=0x20", maxDepth, 32},
    {"ENGINE", "MaxDepth=abc", maxDepth, 64},
    {"ENGINE", "MinDepth=0", minDepth, 1},
    {"ENGINE", "MinDepth=64", minDepth, 64},
    {"ENGINE", "MinDepth=65", minDepth, 1},
    {"ENGINE", "safePly=1", safePly, 10},
    {"ENGINE", "safePly=2", safePly, 2},
    {"ENGINE", "safePly=65", safePly, 10},
    {"ENGINE", "MaxTime=30000", maxTime, 30000},
    {"ENGINE", "MaxTime=30000", moveTime, 30000},
    {"ENGINE", "MaxTime=-1", maxTime, -1},
    {"ENGINE", "HashSize=1", hashSize, 1},
    {"ENGINE", "HashSize=1", hashEntries, 65536},
    {"ENGINE", "HashSize=64", hashEntries, 4194304},
    {"ENGINE", "HashSize=0", hashSize, 4096},
    {"ENGINE", "HashSize=-8", hashSize, 4096},
    {"ENGINE", "HashSize=-8", hashEntries, 4096ll * 65536},
    {"ENGINE", "PawnHashSize=1", pawnEntries, 43690},
    {"ENGINE", "PawnHashSize=0", pawnHashSize, 256},
    {"ENGINE", "PawnHashSize=-1", pawnEntries, 256ll * 1048576 / 24},
    {"ENGINE", "PostThinking=off", post, 1},
    {"ENGINE", "PostThinking=no", post, 0},
    {"BOOK", "Book=false", book, 0},
    {"BOOK", "RandBook=0", randBook, 0},
    {"TABLEBASE", "Syzygy=N", syzygy, 0},
    {"TABLEBASE", "SyzygyMen=2", syzygyMen, 5},
    {"TABLEBASE", "SyzygyMen=3", syzygyMen, 3},
    {"TABLEBASE", "SyzygyMen=7", syzygyMen, 7},
    {"TABLEBASE", "SyzygyMen=8", syzygyMen, 5},
    {"TIME", "SuddenDeath=19", suddenDeath, 20},
    {"TIME", "SuddenDeath=40", suddenDeath, 40},
    {"TIME", "SuddenDeath=41", suddenDeath, 20},
    {"TIME", "MoreTime=15", moreTime, 15},
    {"TIME", "MoreTime=4", moreTime, 5},
    {"TIME", "LessTime=16", lessTime, 5},
    {"TIME", "LessTime=9", lessTime, 9},
    {"TIME", "FastGame=10", fastGame, 10},
    {"TIME", "FastGame=0", fastGame, 5},
    {"TIME", "FastOpening=5", fastOpening, 35},
    {"TIME", "FastOpening=15", fastOpening, 105},
    {"TIME", "FastOpening=4", fastOpening, 15},
    {"TIME", "FastOpening=16", fastOpening, 15},
    {"TIME", "FastOpening=", fastOpening, 105},
    // keys belong to their own section only
    {"BOOK", "MaxDepth=12", maxDepth, 64},
    {"ENGINE", "SyzygyMen=3", syzygyMen, 5},
};

TEST_F(Params, RangesAndFallbacks) {
    for (const auto& c : RangeCases) {
        SCOPED_TRACE(c.line);
        // Each file holds a single key under the row's section, so a key placed in the wrong
        // section leaves its field at the default.
        readText(std::string("[") + c.section + "]\n" + c.line + "\n");
        EXPECT_EQ(c.field(), c.expected);
    }
}

TEST_F(Params, TextValuesAreCut) {
    // Both lines stay below the 511 bytes read at once (159 and 311), so the cut comes from the
    // fields: 99 and 255 characters, each followed by a null.
    readText("[BOOK]\nBookFile=" + std::string(150, 'b') + "\n[TABLEBASE]\nSyzygyPath=" +
             std::string(300, 's') + "\n");
    EXPECT_EQ(std::string(engineParams.BookFile), std::string(99, 'b'));
    EXPECT_EQ(std::string(engineParams.SyzygyPath), std::string(255, 's'));

    // The quotes protect the semicolon inside the path, while the one after the closing quote
    // starts a comment.
    readText("[TABLEBASE]\nSyzygyPath = \"/data/tb;6\"  ; where the tables are\n");
    EXPECT_STREQ(engineParams.SyzygyPath, "/data/tb;6");
    // This file names no book, so the default must replace the 99 letters from the first read.
    EXPECT_STREQ(engineParams.BookFile, "book.bin");
}

// Reading again starts from the defaults: keys gone from the file revert.
TEST_F(Params, ReadingAgainResetsMissingKeys) {
    readText("[ENGINE]\nMaxDepth=9\nHashSize=16\n");
    EXPECT_EQ(engineParams.MaxDepth, 9);
    // HashSize stays in the file, which shows that the second read did take place and that only
    // the dropped key reverts.
    readText("[ENGINE]\nHashSize=16\n");
    EXPECT_EQ(engineParams.MaxDepth, 64);
    EXPECT_EQ(engineParams.HashSize, 16);
}

TEST_F(Params, ShowParamsPrintsEverySection) {
    readText(
        "[ENGINE]\nMaxDepth=12\nMinDepth=3\nMaxTime=30050\nPostThinking=0\nHashSize=64\n"
        "safePly=8\n[BOOK]\nBookFile=my.bin\nBook=0\nRandBook=1\n"
        "[TABLEBASE]\nSyzygy=0\nSyzygyPath=/tb\nSyzygyMen=6\n"
        "[TIME]\nSuddenDeath=30\nMoreTime=6\nLessTime=7\nFastGame=8\n");
    // Must follow readText, which sets this limit from MaxTime. With a value of its own, the two
    // times print differently, and both show whole seconds rounded down: 1599 as 15 and 30050 as
    // 300.
    timeControl.moveTimeLimit = 1599;
    ::testing::internal::CaptureStdout();
    // The depth is handed in as an argument, while the other lines come from the globals.
    showParams(engineParams.MaxDepth);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The output is compared whole, so a label, a blank or the order of lines cannot change
    // without changing this text. Settings such as PawnHashSize and FastOpening have no line in
    // it.
    EXPECT_EQ(out,
              "\n[ENGINE]\n"
              "MaxDepht:           12\n"
              "MinDepht:           3\n"
              "postThinking:       0\n"
              "hashSize:           64 MB\n"
              "safePly:            8\n"
              "\n"
              "[BOOK]\n"
              "bookFile:           my.bin\n"
              "book:               0\n"
              "randBook:           1\n"
              "\n"
              "[TABLEBASE]\n"
              "Sygyzy:             0\n"
              "SyzygyPath:         /tb\n"
              "SyzygyMen:          6\n"
              "\n"
              "[TIME]\n"
              "MaxTime:            300 s\n"
              "moveTime:           15 s\n"
              "suddenDeath:        30\n"
              "moreTime:           6\n"
              "lessTime:           7\n"
              "fastGame:           8\n"
              "\n");
}

}  // namespace
}  // namespace vendolino
