// Start-up: the banner, the mode choice and the end of the program.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::makeScratchDir;
using vendolino::testing::runEngine;
using vendolino::testing::writeFile;

// The tests' engines read their working folder's vendolino.ini only.
const std::string Banner =
    "vendolino chess engine by the vendolino developers\n"
    "version 0.12\n\n"
    "#DEBUG settings: vendolino.ini\n"
    "enter 'console' for console mode...";

// Begins with a newline because the banner's last line has none; the leading newline also belongs
// to what the mode test counts.
const std::string Welcome = "\nWelcome in vendolino\ntype \"help\" to show commands list\n";

// Small tables and no tablebases, so that console entry is quick and quiet.
const std::string SmallIni =
    "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[TABLEBASE]\nSyzygy=0\n[BOOK]\nBook=0\n";

struct ModeCase {
    const char* name;
    std::string input;
    // Counted by searching the output for Welcome; a case expecting 0 also requires that nothing
    // follows the banner.
    int consoleEntries;  // times the console greets
};

// Rows that put console after quit check that reading stops there, since a later console line
// would raise the count. The 255-character row relies on where the reader cuts a long line: the
// z's fill one piece, so console starts the next and is taken as a command. In the 1000-character
// row every piece is just z's, so the engine waits for quit.
const ModeCase ModeCases[] = {
    {"quit", "quit\nconsole\n", 0},
    {"quit followed by words", "quitting now\nconsole\n", 0},
    {"end of input", "", 0},
    {"end of input inside a line", "hello", 0},
    {"empty and other lines are ignored", "\n\nhello\nXBOARD\n  console\nquit\n", 0},
    {"a long line is read in pieces", std::string(1000, 'z') + "\nquit\nconsole\n", 0},
    {"each piece of a long line counts as a line", std::string(255, 'z') + "console\nquit\n", 1},
    {"console", "console\nquit\nconsole\n", 1},
    {"a single c", "c\nq\n", 1},
    {"any word beginning with c", "cheese\nquit\n", 1},
    {"console, then end of input", "console\nb\n", 1},
};

TEST(StartUp, ModeChoice) {
    for (const auto& c : ModeCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeScratchDir();
        writeFile(dir, "vendolino.ini", SmallIni);
        const auto run = runEngine(dir, c.input, 20);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0);
        // An assertion rather than an expectation, since the counts below mean little without the
        // banner. Output shorter than the banner simply compares unequal, because substr from 0
        // cannot throw.
        ASSERT_EQ(run.out.substr(0, Banner.size()), Banner);
        int greetings = 0;
        for (auto at = run.out.find(Welcome); at != std::string::npos;
             at = run.out.find(Welcome, at + 1))
            ++greetings;
        EXPECT_EQ(greetings, c.consoleEntries);
        // Ignored lines must be silent too: whole-output equality catches an error message or a
        // second prompt that the count would miss.
        if (c.consoleEntries == 0) {
            EXPECT_EQ(run.out, Banner);
        }
    }
}

// The settings are read from the working folder before the position is set,
// with and without a file.
TEST(StartUp, ReadsSettingsFromTheWorkingFolder) {
    const std::string withFile = makeScratchDir();
    // only the first ENGINE section counts
    writeFile(withFile, "vendolino.ini",
              "[ENGINE]\nMaxDepth=7\nHashSize=4\nPawnHashSize=1\n[TABLEBASE]\nSyzygy=0\n"
              "[ENGINE]\nMinDepth=9\n[BOOK]\nBookFile=x.bin\n");
    // param prints the settings in force, so the file is checked through the console. MinDepth=9
    // stands in the second ENGINE section and must not show, hence the 1 expected below, while
    // BookFile after it still counts.
    auto run = runEngine(withFile, "console\nparam\nquit\n", 20);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("MaxDepht:           7\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("MinDepht:           1\n"), std::string::npos);
    EXPECT_NE(run.out.find("bookFile:           x.bin\n"), std::string::npos);
    EXPECT_NE(run.out.find("hashSize:           4 MB\n"), std::string::npos);

    // An empty folder shows the built-in defaults, among them a 4096 MB hash size in place of the
    // 4 MB the other runs set.
    const std::string noFile = makeScratchDir();
    run = runEngine(noFile, "console\nparam\nquit\n", 20);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("MaxDepht:           64\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("hashSize:           4096 MB\n"), std::string::npos);
    EXPECT_NE(run.out.find("bookFile:           book.bin\n"), std::string::npos);
}

// The trailing console line is the probe: if quit led back to the mode choice instead of ending
// the program, the console would greet and the last check would fail.
TEST(StartUp, XboardModeReturnsOnQuit) {
    const std::string dir = makeScratchDir();
    writeFile(dir, "vendolino.ini", SmallIni);
    const auto run = runEngine(dir, "xboard\nquit\nconsole\n", 20);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, Banner.size()), Banner);
    EXPECT_EQ(run.out.find("Welcome in vendolino"), std::string::npos);
}

}  // namespace
}  // namespace vendolino
