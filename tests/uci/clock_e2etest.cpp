// The clocks of a go line through the built engine: each side's time and
// increment is that side's, for White and for Black to move. The two
// sides get very different clocks, so that reading the other side's time
// or increment shows as an answer far too late or far too early.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "uci/uci_session.h"

using vendolino::testing::BestMoveRe;
using vendolino::testing::UciSession;

namespace {

// Fourteen moves of a closed Spanish game, White to move: the opening's
// slower pace of the clock is over.
const char* const PastTheOpening =
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 "
    "c2c3 e8g8 h2h3 c6b8 d2d4 b8d7 b1d2 c8b7 b3c2 f8e8 d2f1 e7f8 f1g3 g7g6";

// Milliseconds from the go line to its bestmove; -1 when none came within
// seconds.
long long answerMs(UciSession& s, const std::string& go, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    s.send(go);
    if (s.expect(BestMoveRe, seconds).empty()) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

TEST(UciClock, EachSideReadsItsOwnClock) {
    struct Case {
        const char* position;
        const char* go;
        // Short clock: the answer comes within a second. Long clock: the
        // engine plans seconds on its first move and is still thinking a
        // second after go.
        bool quick;
    };
    const Case cases[] = {
        {"startpos", "go wtime 1000 btime 300000", true},
        {"startpos moves e2e4", "go wtime 300000 btime 1000", true},
        {"startpos", "go wtime 1000 btime 300000 winc 0 binc 0 movestogo 1", true},
        // The other side's increment of ten seconds would be added to the plan.
        {"startpos", "go wtime 20000 btime 20000 winc 0 binc 10000", true},
        {"startpos moves e2e4", "go wtime 20000 btime 20000 winc 10000 binc 0", true},
        {"startpos", "go wtime 300000 btime 1000", false},
        {"startpos moves e2e4", "go wtime 1000 btime 300000", false},
        {"startpos moves e2e4", "go btime 300000 wtime 1000 binc 0 winc 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.position) + ", " + c.go);
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send(std::string("position ") + c.position);
        s.send(c.go);
        if (c.quick) {
            EXPECT_NE(s.expect(BestMoveRe, 1.0), "") << s.transcript();
        } else {
            EXPECT_EQ(s.expect("^bestmove", 1.0), "") << s.transcript();
            EXPECT_NE(s.expect(BestMoveRe, 20), "") << s.transcript();
        }
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0);
    }
}

// A clock nearly empty, or already below the Move Overhead: the engine
// still answers at once, with a move its search found (a line of depth 1
// or more before it), not just the first legal move.
TEST(UciClock, NearlyEmptyClockStillPlaysASearchedMove) {
    const char* const goes[] = {
        "go wtime 250 btime 60000",
        "go wtime 50 btime 1000 winc 10 binc 10",
        "go wtime 0 btime 1000",
        "go wtime 300 btime 300 movestogo 1",
    };
    for (const char* go : goes) {
        SCOPED_TRACE(go);
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send("position startpos moves e2e4 e7e5");
        s.send(go);
        const std::vector<std::string> lines = s.untilBestMove(1.0);
        ASSERT_FALSE(lines.empty()) << s.transcript();
        EXPECT_TRUE(std::regex_search(lines.back(), std::regex(BestMoveRe))) << lines.back();
        bool searched = false;
        for (const std::string& l : lines) searched = searched || l.rfind("info depth ", 0) == 0;
        EXPECT_TRUE(searched) << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0);
    }
}

// Move Overhead is kept back from the clock: the answer comes before the
// clock less the overhead. The rows with most of the clock as overhead and
// one move to go would answer after that without it.
TEST(UciClock, MoveOverheadIsKeptBack) {
    struct Case {
        int overhead;
        int wtime;
        int movesToGo;  // 0: none sent
    };
    const Case cases[] = {
        {5000, 5400, 1}, {2000, 2300, 1}, {500, 1000, 1}, {0, 600, 1}, {3000, 3600, 0}, {1000, 2000, 0},
    };
    for (const Case& c : cases) {
        std::string go = "go wtime " + std::to_string(c.wtime) + " btime " + std::to_string(c.wtime);
        if (c.movesToGo > 0) go += " movestogo " + std::to_string(c.movesToGo);
        SCOPED_TRACE("Move Overhead " + std::to_string(c.overhead) + ", " + go);
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send("setoption name Move Overhead value " + std::to_string(c.overhead));
        s.send(PastTheOpening);
        s.send("isready");
        ASSERT_EQ(s.expect("^readyok$", 10), "readyok") << s.transcript();
        const long long ms = answerMs(s, go, 10);
        ASSERT_GE(ms, 0) << s.transcript();
        EXPECT_LT(ms, c.wtime - c.overhead) << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0);
    }
}

// One move to go past the opening: the whole clock is for this move, and
// the engine takes seconds of its thirty; a loop that dropped movestogo
// would plan for a long game and answer within a second or so.
TEST(UciClock, OneMoveToGoTakesItsTime) {
    UciSession s;
    ASSERT_TRUE(s.ready());
    s.send(PastTheOpening);
    s.send("go wtime 30000 btime 30000 movestogo 1");
    EXPECT_EQ(s.expect("^bestmove", 1.8), "") << s.transcript();
    s.send("stop");
    EXPECT_NE(s.expect(BestMoveRe, 5), "") << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

}  // namespace
