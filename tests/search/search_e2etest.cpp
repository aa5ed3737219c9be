// The engine thinking and playing in the console: answers to moves, go,
// analyze, depth and time limits, mates, and the same lines every run.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/start_fen.h"

using vendolino::testing::legalLine;
using vendolino::testing::StartFen;

namespace {

using vendolino::testing::EngineRun;

const char* const Ini = "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n";

// Every call starts a new process in its own scratch directory, so no state passes from one run to
// the next. "quit" is appended directly, so lines must be empty or end in a newline: "sd 3"
// without one would arrive as "sd 3quit".
EngineRun console(const std::string& lines, double timeout = 60) {
    const std::string dir = vendolino::testing::makeScratchDir();
    vendolino::testing::writeFile(dir, "vendolino.ini", Ini);
    return vendolino::testing::runEngine(dir, "console\n" + lines + "quit\n", timeout);
}

// The first four fields take the regex groups of thinkingLines in order; centis is in hundredths
// of a second.
struct Thinking {
    int depth, score, centis;
    long nodes;
    std::string line;
};

std::vector<Thinking> thinkingLines(const std::string& out) {
    // Prompts can pile up in front of a line, so any number of them is skipped. "vendolino>  4
    // 35     12     5120 e2e4 e7e5" gives depth 4, score 35, centis 12, nodes 5120 and the line
    // "e2e4 e7e5".
    static const std::regex re(R"(^(?:vendolino> )*( ?\d+) +(-?\d+) +(\d+) +(\d+) (.*)$)");
    std::vector<Thinking> result;
    std::istringstream in(out);
    std::string l;
    std::smatch m;
    while (std::getline(in, l))
        if (std::regex_match(l, m, re))
            result.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stol(m[4]), m[5]});
    return result;
}

std::vector<std::string> playedMoves(const std::string& out) {
    // The optional fifth character is a promotion letter or a padding blank, and the blank is
    // trimmed below: "move b7b8q" gives "b7b8q", "move e7e5 " gives "e7e5".
    static const std::regex re(R"((^|\n)(vendolino> )*move ([a-h][1-8][a-h][1-8][nbrq ]?))");
    std::vector<std::string> moves;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it) {
        std::string m = (*it)[3];
        while (!m.empty() && m.back() == ' ') m.pop_back();
        moves.push_back(m);
    }
    return moves;
}

TEST(ConsoleSearch, BlackAnswersATypedMoveAndTheGameGoesOn) {
    const EngineRun r = console("new\nsd 4\ne2e4\nd2d4\n");
    ASSERT_FALSE(r.timedOut);
    const std::vector<std::string> moves = playedMoves(r.out);
    ASSERT_EQ(moves.size(), 2u) << r.out;
    // Typed moves and answers are interleaved in playing order, so each answer must be legal in
    // the position the game had then reached.
    EXPECT_TRUE(legalLine(StartFen, {"e2e4", moves[0], "d2d4", moves[1]})) << r.out;
    const std::vector<Thinking> lines = thinkingLines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().depth, 4);
}

TEST(ConsoleSearch, GoPlaysTheSideToMoveAndFindsTheMate) {
    const EngineRun r = console("mate\nsd 12\ngo\n");
    ASSERT_FALSE(r.timedOut);
    // Mate in 6 takes 11 plies, six moves and five replies, which fits within depth 12.
    EXPECT_NE(r.out.find("\nMate in 6 \n"), std::string::npos) << r.out;
    EXPECT_EQ(playedMoves(r.out), std::vector<std::string>{"b7b8q"}) << r.out;
}

TEST(ConsoleSearch, AnalyzeThinksWithoutPlaying) {
    const EngineRun r = console("setboard " + std::string(StartFen) + "\nsd 3\nanalyze\nb\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_TRUE(playedMoves(r.out).empty()) << r.out;
    std::vector<int> depths;
    for (const Thinking& t : thinkingLines(r.out)) depths.push_back(t.depth);
    ASSERT_FALSE(depths.empty()) << r.out;
    // Only the ends are checked, because a search that fails its window prints the same depth
    // again.
    EXPECT_EQ(depths.front(), 1);
    EXPECT_EQ(depths.back(), 3);
}

TEST(ConsoleSearch, TimeLimitStopsTheSearch) {
    const EngineRun r = console("st 1\ngo\n", 30);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(playedMoves(r.out).size(), 1u) << r.out;
    EXPECT_TRUE(legalLine(StartFen, playedMoves(r.out)));
    // One second is 100 centiseconds; the other 10 are slack for the search to notice the limit.
    for (const Thinking& t : thinkingLines(r.out)) EXPECT_LE(t.centis, 110) << r.out;
}

TEST(ConsoleSearch, SameSearchSameLines) {
    const std::string input = "killer\nsd 7\nanalyze\n";
    const EngineRun a = console(input), b = console(input);
    ASSERT_FALSE(a.timedOut);
    ASSERT_FALSE(b.timedOut);
    const std::vector<Thinking> la = thinkingLines(a.out), lb = thinkingLines(b.out);
    ASSERT_EQ(la.size(), lb.size());
    ASSERT_FALSE(la.empty());
    EXPECT_EQ(la.back().depth, 7);
    // Times differ between runs, so centis is left out.
    for (std::size_t i = 0; i < la.size(); ++i) {
        EXPECT_EQ(la[i].depth, lb[i].depth);
        EXPECT_EQ(la[i].score, lb[i].score);
        EXPECT_EQ(la[i].nodes, lb[i].nodes);
        EXPECT_EQ(la[i].line, lb[i].line);
    }
}

}  // namespace
