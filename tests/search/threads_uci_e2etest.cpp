// The parallel search under the UCI front end: the Threads option, and
// open searches with four threads that go infinite, answer isready and end
// on stop, ponderhit or quit, again and again. Under a ThreadSanitizer
// build the same sessions check the helpers against the command loop.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "support/board_util.h"
#include "support/engine_threads.h"
#include "uci/uci_session.h"

using vendolino::testing::BestMoveRe;
using vendolino::testing::engineThreads;
using vendolino::testing::legalLine;
using vendolino::testing::UciSession;

namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

long long nodesOf(const std::string& info) {
    static const std::regex re(" nodes ([0-9]+) ");
    std::smatch m;
    return std::regex_search(info, m, re) ? std::stoll(m[1]) : -1;
}

// The option's range, and go infinite / stop five times over with four
// threads: each search answers isready at once, counts its nodes over the
// whole search (never fewer from one line to the next), waits for stop and
// ends its helpers with its bestmove.
TEST(UciThreads, InfiniteSearchesStopAgainAndAgain) {
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    EXPECT_NE(s.transcript().find("option name Threads type spin default 1 min 1 max 64\n"),
              std::string::npos)
        << s.transcript();
    s.send("setoption name Threads value 4");
    s.send("isready");
    ASSERT_EQ(s.expect("^readyok$", 10), "readyok") << s.transcript();
    const int idle = engineThreads();
    const char* const positions[] = {"startpos", "startpos moves e2e4", "startpos moves d2d4 d7d5",
                                     "startpos moves g1f3", "startpos moves e2e4 c7c5"};
    for (const char* p : positions) {
        SCOPED_TRACE(p);
        s.send(std::string("position ") + p);
        s.send("go infinite");
        ASSERT_FALSE(s.expect("^info depth 4 ", 30).empty()) << s.transcript();
        EXPECT_GE(engineThreads(), idle + 3) << s.transcript();
        s.send("isready");
        ASSERT_EQ(s.expect("^readyok$", 5), "readyok") << s.transcript();
        s.send("stop");
        const std::vector<std::string> lines = s.untilBestMove(10);
        ASSERT_FALSE(lines.empty()) << s.transcript();
        EXPECT_TRUE(std::regex_search(lines.back(), std::regex(BestMoveRe))) << lines.back();
        long long last = 0;
        for (const std::string& l : lines) {
            const long long n = nodesOf(l);
            if (n < 0) continue;
            EXPECT_GE(n, last) << l;
            last = n;
        }
        std::vector<std::string> game;
        const std::string text(p);
        if (text.find(" moves ") != std::string::npos) {
            std::size_t at = text.find(" moves ") + 7;
            while (at < text.size()) {
                const std::size_t end = text.find(' ', at);
                game.push_back(text.substr(at, end - at));
                at = end == std::string::npos ? text.size() : end + 1;
            }
        }
        game.push_back(UciSession::moveOf(lines.back()));
        EXPECT_TRUE(legalLine(StartFen, game)) << s.transcript();
        s.send("isready");
        ASSERT_EQ(s.expect("^readyok$", 5), "readyok") << s.transcript();
        EXPECT_LE(engineThreads(), idle + 2) << s.transcript();
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
}

// go ponder with helpers: ponderhit turns it into the real search, a stop
// ends it at once; quit during an infinite search ends the program.
TEST(UciThreads, PonderhitStopAndQuit) {
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("setoption name Threads value 4");
    s.send("position startpos moves e2e4 e7e5");
    s.send("go ponder wtime 3000 btime 3000");
    ASSERT_FALSE(s.expect("^info depth 3 ", 30).empty()) << s.transcript();
    s.send("ponderhit");
    std::vector<std::string> lines = s.untilBestMove(15);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    EXPECT_TRUE(legalLine(StartFen, {"e2e4", "e7e5", UciSession::moveOf(lines.back())})) << s.transcript();

    s.send("position startpos moves e2e4 e7e5 g1f3");
    s.send("go ponder wtime 3000 btime 3000");
    ASSERT_FALSE(s.expect("^info depth 3 ", 30).empty()) << s.transcript();
    s.send("stop");
    ASSERT_FALSE(s.expect("^bestmove", 5).empty()) << s.transcript();

    s.send("position startpos");
    s.send("go infinite");
    ASSERT_FALSE(s.expect("^info depth 3 ", 30).empty()) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
}

}  // namespace
