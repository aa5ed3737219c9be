// Inputs found by fuzzing and whole sessions that end cleanly: with the
// sanitizer build of the engine these also prove that nothing leaks at exit
// and that no memory error happens on the way.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::makeScratchDir;
using vendolino::testing::runEngine;
using vendolino::testing::writeFile;

const std::string SmallIni =
    "[ENGINE]\nHashSize=4\nPawnHashSize=1\nMaxDepth=4\n[TABLEBASE]\nSyzygy=0\n[BOOK]\nBook=0\n";

// The pairs of keys the console's hash command prints, in order.
std::vector<std::pair<std::string, std::string>> hashKeys(const std::string& out) {
    static const std::regex Fresh("New method  Hash key: +([0-9a-f]+)");
    static const std::regex Kept("Incremental Hash key: +([0-9a-f]+)");
    std::vector<std::string> fresh, kept;
    for (std::sregex_iterator i(out.begin(), out.end(), Fresh), e; i != e; ++i)
        fresh.push_back((*i)[1]);
    for (std::sregex_iterator i(out.begin(), out.end(), Kept), e; i != e; ++i)
        kept.push_back((*i)[1]);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < fresh.size() && i < kept.size(); ++i)
        pairs.emplace_back(fresh[i], kept[i]);
    return pairs;
}

struct FlipCase {
    const char* name;
    const char* setup;
};

// After c the key is that of the position with the other side to move, so
// the search's table entries and repetitions stay its own (a stale key let
// moves made after c fail the key check).
const FlipCase FlipCases[] = {
    {"initial position", ""},
    {"after a move", "e2e4\n"},
    {"en-passant right dropped", "setboard 4k3/4p3/8/3P4/8/8/8/4K3 b - - 0 1\ne7e5\n"},
    {"castling rights kept", "setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\n"},
};

TEST(Robustness, FlipGivesTheKeyOfTheNewPosition) {
    for (const auto& c : FlipCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeScratchDir();
        writeFile(dir, "vendolino.ini", SmallIni);
        const auto run = runEngine(
            dir, std::string("console\nforce\n") + c.setup + "c\nhash\nc\nhash\nquit\n", 30);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        const auto keys = hashKeys(run.out);
        ASSERT_EQ(keys.size(), 2u) << run.out;
        EXPECT_EQ(keys[0].first, keys[0].second);
        EXPECT_EQ(keys[1].first, keys[1].second);
        EXPECT_NE(keys[0].second, keys[1].second);
    }
}

TEST(Robustness, FlippedPositionIsSearchedAndPlayed) {
    const std::string dir = makeScratchDir();
    writeFile(dir, "vendolino.ini", SmallIni);
    const auto run = runEngine(dir, "console\nforce\nc\ne7e5\nsd 3\ngo\nhash\nquit\n", 60);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nmove [a-h][1-8][a-h][1-8]"))) << run.out;
    const auto keys = hashKeys(run.out);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].first, keys[0].second);
}

// Long sessions through every front end, each ending by its own command or
// by the end of input; the exit status is 0 and nothing is printed on
// standard error (a sanitizer report would be).
struct SessionCase {
    const char* name;
    const char* input;
};

const SessionCase Sessions[] = {
    {"console games and diagnostics",
     "console\nnew\ne2e4\ne7e5\nmemory 4\ninit\nundo\nundo\nsd 3\ngo\nscore\nval\ndraw\nhash\n"
     "rip\ncatt\nmate\nsize\nint\nsetboard 8/P6k/8/8/8/8/8/K7 w - - 0 1\na7a8q\nanalyze\nparam\n"
     "ini\nquit\n"},
    {"xboard game with pondering",
     "xboard\nprotover 2\nmemory 4\nnew\nsd 3\nhard\npost\nlevel 40 0:10 0\nusermove e2e4\n"
     "usermove d2d4\nusermove g1f3\nping 1\nresult 1-0 {x}\nnew\nusermove e2e4\nquit\n"},
    {"xboard analysis then end of input",
     "xboard\nprotover 2\nnew\nforce\nsd 4\nanalyze\nusermove e2e4\nundo\nsetboard "
     "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nexit\n"},
    {"xboard table resizes and undo below the game",
     "xboard\nprotover 2\nmemory 8\nmemory 4\nmemory 3\nmemory 5000\nnew\nundo\nundo\nremove\n"
     "sd 2\ngo\nforce\nundo\nquit\n"},
};

TEST(Robustness, SessionsEndCleanly) {
    for (const auto& c : Sessions) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeScratchDir();
        writeFile(dir, "vendolino.ini", SmallIni);
        const auto run = runEngine(dir, c.input, 120);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace vendolino
