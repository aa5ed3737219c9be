// The clocks of a go line through the built engine: each side's time and
// increment is that side's, for White and for Black to move. The two
// sides get very different clocks, so that reading the other side's time
// or increment shows as an answer far too late or far too early.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "uci/uci_session.h"

using vendolino::testing::BestMoveRe;
using vendolino::testing::UciSession;

namespace {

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

}  // namespace
