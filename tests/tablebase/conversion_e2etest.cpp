// Tablebase endings played out by the engine against itself in the console:
// a won ending is mated within the fifty-move rule, a drawn one never lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::EngineRun;
using vendolino::testing::makeScratchDir;
using vendolino::testing::runEngine;
using vendolino::testing::sharedDir;
using vendolino::testing::writeFile;

struct Game {
    int plies = 0;       // "move" lines printed before the result
    std::string result;  // the result line, or "" when the game went on
    int illegal = 0;
};

// Both sides played by "go", one line per ply, at a small fixed depth.
Game selfPlay(const std::string& dir, const std::string& fen, int maxPlies) {
    std::string input = "console\nnopost\nsd 6\nsetboard " + fen + "\n";
    for (int i = 0; i < maxPlies; ++i) input += "go\n";
    input += "quit\n";
    const EngineRun run = runEngine(dir, input, 120);
    EXPECT_FALSE(run.timedOut) << fen;
    EXPECT_EQ(run.status, 0) << fen;
    Game g;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("move ", 0) == 0 && g.result.empty()) ++g.plies;
        if (line.find("Illegal move") != std::string::npos) ++g.illegal;
        if (g.result.empty() && (line.rfind("1-0 {", 0) == 0 || line.rfind("0-1 {", 0) == 0 ||
                                 line.rfind("1/2-1/2 {", 0) == 0))
            g.result = line;
    }
    return g;
}

class Conversion : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        const std::string shared = sharedDir();
        if (vendolino::testing::sharedPath("syzygy/KBNvK.rtbz").empty())
            GTEST_SKIP() << "no shared folder with the Syzygy tables";
        dir = makeScratchDir();
        writeFile(dir, "vendolino.ini",
                  "[ENGINE]\nHashSize=16\nPawnHashSize=1\n[BOOK]\nBook=0\n[TABLEBASE]\n"
                  "Syzygy=1\nSyzygyMen=5\nSyzygyPath=" + shared + "/syzygy\n");
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

TEST_F(Conversion, WonEndingsAreMatedWithinTheFiftyMoveRule) {
    struct Case {
        const char* fen;
        int fifty;  // the counter at the start
        const char* result;
    };
    const Case cases[] = {
        {"6K1/8/Q7/8/4k3/8/8/8 b - - 0 1", 0, "1-0 {White mates}"},    // KQvK, dtz -18
        {"1K6/8/2R5/8/8/2k5/8/8 b - - 0 1", 0, "1-0 {White mates}"},   // KRvK, dtz -30
        {"K7/4k3/6B1/8/7N/8/8/8 w - - 0 1", 0, "1-0 {White mates}"},   // KBNvK, dtz 60
        {"7n/4b3/8/8/8/1k3K2/8/8 b - - 0 1", 0, "0-1 {Black mates}"},  // the same for black
        // 30 plies already gone: 60 + 30 still fits, with no slack to waste
        {"K7/4k3/6B1/8/7N/8/8/8 w - - 30 1", 30, "1-0 {White mates}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const Game g = selfPlay(dir, c.fen, 140);
        EXPECT_EQ(g.result, c.result);
        EXPECT_LT(c.fifty + g.plies, 100) << g.plies << " plies";
        EXPECT_EQ(g.illegal, 0);
    }
}

TEST_F(Conversion, DrawnEndingsAreNeverLost) {
    // Each has one or two drawing moves among many losing ones.
    const char* const fens[] = {
        "7N/8/2q5/7K/5N2/k7/8/8 w - - 0 1",   // KNNvKQ: only Ng6
        "8/8/8/4KP2/8/3k4/8/3n4 b - - 0 1",   // KPvKN: only Nf2 or Ne3
        "5k2/8/6R1/8/1R6/1K6/8/6r1 b - - 0 1",  // KRRvKR: only Rxg6
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const Game g = selfPlay(dir, fen, 160);
        EXPECT_EQ(g.result.find("mates"), std::string::npos) << g.result;
        EXPECT_EQ(g.illegal, 0);
    }
}

}  // namespace
}  // namespace vendolino
