// A root without a legal move, through the console and the xboard loop:
// every depth prints its thinking line with the mate or stalemate score, no
// nodes and no moves (the line of an earlier search is not shown again), a
// checkmate adds "Mated to 0", and no move is played.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/start_fen.h"
#include "support/xb_session.h"

namespace {

using vendolino::testing::XbSession;
using vendolino::testing::StartFen;

const char* const Ini = "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n";
constexpr int Depth = 3;

struct Rootless {
    const char* what;
    const char* fen;
    int score;
    bool mated;
};

constexpr Rootless Cases[] = {
    {"white checkmated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", -20000, true},
    {"black checkmated", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", -20000, true},
    {"black stalemated", "k7/8/1Q6/8/8/8/8/7K b - - 0 1", 0, false},
    {"white stalemated", "8/8/8/8/8/5k2/5p2/5K2 w - - 0 1", 0, false},
};

std::string scratch() {
    const std::string dir = vendolino::testing::makeScratchDir();
    vendolino::testing::writeFile(dir, "vendolino.ini", Ini);
    return dir;
}

// Thinking lines, mate announcements and played moves; the console's
// prompts in front of them are dropped.
bool isSearchOutput(const std::string& line) {
    static const std::regex re(R"(^( ?\d+ +-?\d+ +\d+ +\d+ .*|Mated? .*|move .*)$)");
    return std::regex_match(line, re);
}

std::string withoutPrompts(std::string line) {
    static const std::string prompt = "vendolino> ";
    while (line.compare(0, prompt.size(), prompt) == 0) line.erase(0, prompt.size());
    return line;
}

// What one search of c to the given depth prints: each depth's line with
// no nodes and an empty move list, then the mate line when mated. The
// centiseconds are left to a pattern.
std::vector<std::string> expectedPatterns(const Rootless& c, int depth) {
    std::vector<std::string> lines;
    for (int d = 1; d <= depth; ++d) {
        char head[32];
        std::snprintf(head, sizeof head, "%2d %6d ", d, c.score);
        lines.push_back(std::string(head) + R"( *\d+ {10}0 )");
        if (c.mated) lines.push_back("Mated to 0 ");
    }
    return lines;
}

void expectSearchOutput(const std::vector<std::string>& got, const std::vector<std::string>& patterns,
                        const std::string& transcript) {
    ASSERT_EQ(got.size(), patterns.size()) << transcript;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(std::regex_match(got[i], std::regex(patterns[i])))
            << "line " << i << ": \"" << got[i] << "\" does not match \"" << patterns[i] << "\"\n"
            << transcript;
}

// A search of the start position first leaves a real line behind; then the
// rootless position is analysed and asked to move.
TEST(RootlessSearch, ConsolePrintsEveryDepthAndPlaysNothing) {
    for (const Rootless& c : Cases) {
        SCOPED_TRACE(c.what);
        const std::string input = "console\nsetboard " + std::string(StartFen) + "\nsd " +
                                  std::to_string(Depth) + "\nanalyze\nrootless-follows\nsetboard " +
                                  c.fen + "\nanalyze\ngo\nquit\n";
        const auto r = vendolino::testing::runEngine(scratch(), input, 60);
        ASSERT_FALSE(r.timedOut) << r.out;
        const std::size_t mark = r.out.find("Error (unknown command): rootless-follows");
        ASSERT_NE(mark, std::string::npos) << r.out;
        // The first search left a line of moves behind.
        const std::regex realLine(R"((^|\n)(vendolino> )* 3 .* [a-h][1-8][a-h][1-8])");
        ASSERT_TRUE(std::regex_search(r.out.substr(0, mark), realLine)) << r.out;

        std::vector<std::string> got;
        std::istringstream in(r.out.substr(mark));
        for (std::string l; std::getline(in, l);)
            if (isSearchOutput(withoutPrompts(l))) got.push_back(withoutPrompts(l));
        // analyze, then go: the same lines twice and no move.
        std::vector<std::string> patterns = expectedPatterns(c, Depth);
        const std::vector<std::string> once = patterns;
        patterns.insert(patterns.end(), once.begin(), once.end());
        expectSearchOutput(got, patterns, r.out);
    }
}

TEST(RootlessSearch, XboardAnalysisPrintsEveryDepth) {
    for (const Rootless& c : Cases) {
        SCOPED_TRACE(c.what);
        XbSession s(scratch());
        s.send("xboard");
        s.send("protover 2");
        ASSERT_FALSE(s.expect("^feature .*done=1", 10).empty()) << s.transcript();
        s.send("post");
        s.send("sd " + std::to_string(Depth));
        s.send("setboard " + std::string(StartFen));
        s.send("analyze");
        ASSERT_FALSE(s.expect("^ " + std::to_string(Depth) + " ", 30).empty()) << s.transcript();
        s.send("exit");
        s.send("ping 1");
        ASSERT_FALSE(s.expect("^pong 1$", 30).empty()) << s.transcript();

        s.send("setboard " + std::string(c.fen));
        s.send("analyze");
        ASSERT_FALSE(s.expect("^ " + std::to_string(Depth) + " ", 30).empty()) << s.transcript();
        s.send("exit");
        s.send("ping 2");
        ASSERT_FALSE(s.expect("^pong 2$", 30).empty()) << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0) << s.transcript();

        // The transcript holds both analyses; take what came after ping 1.
        const std::string& t = s.transcript();
        const std::size_t mark = t.find("< pong 1\n");
        ASSERT_NE(mark, std::string::npos) << t;
        std::vector<std::string> got;
        std::istringstream in(t.substr(mark));
        for (std::string l; std::getline(in, l);)
            if (l.compare(0, 2, "< ") == 0 && isSearchOutput(l.substr(2))) got.push_back(l.substr(2));
        expectSearchOutput(got, expectedPatterns(c, Depth), t);
    }
}

}  // namespace
