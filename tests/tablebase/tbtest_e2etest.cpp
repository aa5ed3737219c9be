// The console's tablebase commands driven through the engine: the batch test
// over files of known answers (s) and the probe report (w).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::EngineRun;
using vendolino::testing::makeScratchDir;
using vendolino::testing::readFile;
using vendolino::testing::runEngine;
using vendolino::testing::sharedDir;
using vendolino::testing::writeFile;

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A case line the shared tables answer correctly (KQBvK, dtz 5, win).
const std::string GoodLine = "k7/8/1B4K1/8/8/8/8/3Q4 w - - 0 1,5,2\n";

class TablebaseConsole : public ::testing::Test {
protected:
    std::string shared;
    std::string dir;

    void SetUp() override {
        shared = sharedDir();
        if (vendolino::testing::sharedPath("syzygy/KQvK.rtbw").empty())
            GTEST_SKIP() << "no shared folder with the Syzygy tables";
        dir = makeScratchDir();
        writeFile(dir, "vendolino.ini",
                  "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=1\n"
                  "SyzygyPath=" + shared + "/syzygy\n");
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // The batch test over cases, in a TestSyzygy folder of the scratch dir.
    EngineRun runCases(const std::string& cases, double timeout = 60) {
        std::filesystem::create_directory(dir + "/TestSyzygy");
        writeFile(dir, "TestSyzygy/TestCase_09.txt", cases);
        return console("s\n", timeout);
    }

    EngineRun console(const std::string& lines, double timeout = 60) {
        EngineRun run = runEngine(dir, "console\n" + lines + "quit\n", timeout);
        EXPECT_FALSE(run.timedOut);
        return run;
    }

    std::string log(const char* name) const { return readFile(dir + "/TestSyzygy/" + name); }
};

TEST_F(TablebaseConsole, SharedCasesGiveNoErrorsAndNoBadFens) {
    const std::string cases = readFile(shared + "/TestSyzygy/TestCase_09.txt");
    if (cases.empty()) GTEST_SKIP() << "no TestSyzygy/TestCase_09.txt in the shared folder";
    const EngineRun run = runCases(cases, 300);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Syzygy Test started\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nSyzygy Test ended.\n"
                           "Error:               0   0.00%\n"
                           "Bad FEN:             0   0.00%\n"),
              std::string::npos)
        << run.out.substr(run.out.size() > 600 ? run.out.size() - 600 : 0);
    EXPECT_EQ(log("Error.txt"), "");
    EXPECT_EQ(log("BadFEN.txt"), "");
}

TEST_F(TablebaseConsole, EmptyFilePrintsZeroCounts) {
    const EngineRun run = runCases("");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("vendolino> Syzygy Test started\n"
                           "\n"
                           "Syzygy Test ended.\n"
                           "Error:               0   0.00%\n"
                           "Bad FEN:             0   0.00%\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Completed:"), std::string::npos);
}

TEST_F(TablebaseConsole, ProgressEveryTwoThousandLinesBeforeTheLineIsTested) {
    std::string lines;
    for (int i = 0; i < 1999; ++i) lines += GoodLine;
    EngineRun run = runCases(lines);
    EXPECT_EQ(run.out.find("Completed:"), std::string::npos);
    EXPECT_EQ(run.out.find("\033["), std::string::npos);

    // Line 2000 is a bad FEN: the block printed before it still shows 0.
    lines += "not a position,0,0\n";
    for (int i = 0; i < 2000; ++i) lines += GoodLine;
    run = runCases(lines, 120);
    EXPECT_EQ(run.status, 0);
    // The screen is cleared by the terminal's codes, never through a shell.
    EXPECT_NE(run.out.find("\033[H\033[2J"
                           "Completed: 0.08%\n"
                           "Error:               0   0.00%\n"
                           "Bad FEN:             0   0.00%\n"
                           "\033[H\033[2J"
                           "Completed: 0.16%\n"
                           "Error:               0   0.00%\n"
                           "Bad FEN:             1   0.00%\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(occurrences(run.out, "Completed:"), 2);
    EXPECT_EQ(run.err.find("cls"), std::string::npos);
    EXPECT_NE(run.out.find("Bad FEN:             1   0.00%\n\nvendolino> "), std::string::npos);
}

TEST_F(TablebaseConsole, LinesAreLoggedExactlyAsRead) {
    // a percent sign in an error line and in a rejected FEN; a wrong WDL;
    // missing numbers read as 0; a line of 300 characters read in pieces
    // of 254, each a test line of its own
    const std::string percentError = "k7/8/1B4K1/8/8/8/8/3Q4 w - - 0 1,5%d,1%%\n";
    const std::string percentFen = "k7/8/%s/8/8/8/8/3Q4 w - - 0 1,5,2\n";
    const std::string noNumbers = "k7/8/8/8/8/8/8/K7 w - - 0 1\n";  // KvK: 0, 0
    const std::string wrongDtz = "k7/8/1B4K1/8/8/8/8/3Q4 w - - 0 1,6,2\n";
    const std::string longHead = "k7/8/1B4K1/8/8/8/8/3Q4 w - - 0 1,5,2" + std::string(218, ' ');
    ASSERT_EQ(longHead.size(), 254u);
    const std::string longTail = std::string(45, 'x') + "\n";
    // a zero byte hides the numbers from the FEN split, not from the log
    const std::string zeroByte = std::string("k7/8/1B4K1/8/8/8/8/3Q4 w - - 0 1\0,5,2\n", 38);
    const std::string cases = GoodLine + percentError + percentFen + noNumbers + wrongDtz +
                              longHead + longTail + zeroByte;

    const EngineRun run = runCases(cases);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Syzygy Test ended.\n"
                           "Error:               3   0.00%\n"
                           "Bad FEN:             2   0.00%\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(log("Error.txt"), percentError + wrongDtz + zeroByte);
    EXPECT_EQ(log("BadFEN.txt"), percentFen + longTail);

    // The logs grow from run to run.
    runCases(cases);
    const std::string errors = percentError + wrongDtz + zeroByte;
    EXPECT_EQ(log("Error.txt"), errors + errors);
}

// A test whose files cannot be opened says so and goes back to the prompt
// with the game as it was: a word such as "show" reaches it by its first
// letter, and a typo must not lose the position.
TEST_F(TablebaseConsole, MissingFilesReturnToTheConsole) {
    // A rook on a2 that only the set-up position has: a2a7 is legal only
    // there, and the board then shows the rook on a7 (after setboard the
    // engine plays neither side, so nothing moves it away).
    const std::string game = "setboard 4k3/8/8/8/8/8/R7/4K3 w - - 0 1\nshow\na2a7\nb\n";
    auto expectGameGoesOn = [&](const EngineRun& run) {
        EXPECT_EQ(run.status, 0);
        const std::size_t at = run.out.find("vendolino> File non trovato\n\nvendolino> ");
        ASSERT_NE(at, std::string::npos) << run.out;
        const std::string after = run.out.substr(at);
        EXPECT_EQ(after.find("Illegal move"), std::string::npos) << after;
        EXPECT_NE(after.find("7 | T |"), std::string::npos) << after;
        EXPECT_EQ(run.out.find("Syzygy Test started"), std::string::npos);
    };

    // No folder at all.
    expectGameGoesOn(console(game));
    EXPECT_FALSE(std::filesystem::exists(dir + "/TestSyzygy"));

    // The folder is there but the input is not: all three files are opened
    // before the check, so both logs are created (empty) all the same.
    std::filesystem::create_directory(dir + "/TestSyzygy");
    expectGameGoesOn(console(game));
    EXPECT_TRUE(std::filesystem::exists(dir + "/TestSyzygy/Error.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/TestSyzygy/BadFEN.txt"));
    EXPECT_EQ(log("Error.txt"), "");
    std::filesystem::remove(dir + "/TestSyzygy/BadFEN.txt");

    // The input is there but a log cannot be opened for appending.
    std::filesystem::create_directories(dir + "/TestSyzygy/BadFEN.txt");
    writeFile(dir, "TestSyzygy/TestCase_09.txt", GoodLine);
    expectGameGoesOn(console(game));
}

TEST_F(TablebaseConsole, ProbeReportListsTheKeptMovesByValue) {
    struct Case {
        const char* fen;
        const char* report;
    };
    const Case cases[] = {
        // mate in one with the fifty-move counter at 99: only the mates stay
        {"6k1/8/6K1/8/8/8/8/Q7 w - - 99 1",
         "- Syzygy WDL probe test -\n"
         "probe ok:       1  (1=true, 0=false)\n"
         "DTZ:            1\n"
         "WDL:            2\n"
         "TBScore:        10000\n"
         "mosse generate: 26\n"
         "mosse filtrate: 2\n"
         "\n"
         "Mossa: a1a8    DTZ50: 1\n"
         "Mossa: a1g7    DTZ50: 1\n"},
        // a loss with room under the fifty-move rule: every move, sorted
        {"4rn2/1k6/8/8/8/8/8/6K1 w - - 0 1",
         "- Syzygy WDL probe test -\n"
         "probe ok:       1  (1=true, 0=false)\n"
         "DTZ:            -20\n"
         "WDL:            -2\n"
         "TBScore:        -10000\n"
         "mosse generate: 5\n"
         "mosse filtrate: 5\n"
         "\n"},
        // black to move: the moves in real coordinates
        {"8/8/3N4/2K2N2/k3q3/8/8/8 b - - 0 1",
         "- Syzygy WDL probe test -\n"
         "probe ok:       1  (1=true, 0=false)\n"
         "DTZ:            101\n"
         "WDL:            1\n"
         "TBScore:        2\n"
         "mosse generate: 27\n"
         "mosse filtrate: 1\n"
         "\n"
         "Mossa: e4e5    DTZ50: 101\n"},
        // not in the tables: the report stops after the counts
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "- Syzygy WDL probe test -\n"
         "probe ok:       0  (1=true, 0=false)\n"
         "DTZ:            0\n"
         "WDL:            0\n"
         "TBScore:        0\n"
         "mosse generate: 20\n"
         "mosse filtrate: 20\n"
         "\n"
         "\nvendolino> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const EngineRun run = console("setboard " + std::string(c.fen) + "\nw\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(std::string("vendolino> ") + c.report), std::string::npos)
            << run.out;
    }

    // The losing list comes sorted by ascending value: four at -20, g1h1 last.
    const EngineRun run = console("setboard 4rn2/1k6/8/8/8/8/8/6K1 w - - 0 1\nwxyz\n");
    EXPECT_EQ(occurrences(run.out, "DTZ50: -20\n"), 4);
    EXPECT_NE(run.out.find("DTZ50: -20\nMossa: g1h1    DTZ50: -10\n"), std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace vendolino
