// Time allocation and the stop poll.
#include <gtest/gtest.h>

#include <string>

#include "config/params.h"
#include "config/runtime.h"
#include "search/quiesce.h"
#include "search/think.h"
#include "search/timectl.h"
#include "frontend/movetime.h"
#include "xboard/threads.h"

namespace vendolino {
namespace {

class TimeAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        timeControl.suddenDeath = 20;
        timeControl.moreTime = 5;
        timeControl.lessTime = 5;
        timeControl.fastGame = 5;
        timeControl.fastOpening = 105;
        timeControl.moveTimeLimit = 720000;
        timeControl.allocatedTime = 720000;
        engineParams.MinDepth = 4;
        engineParams.ponderEnabled = 1;
        searchInfo.stop = 1;
        searchInfo.nodes = 0;
    }
};

TEST_F(TimeAllocation, DivisorRule) {
    struct Case {
        std::int32_t own, opp, increment, movesPlayed;
        std::int32_t divisor, allocated;
        bool fast, ponderOff;
    };
    const Case cases[] = {
        {30000, 30000, 0, 0, 125, 240, false, false},    // first engine move: opening divisor
        {30000, 30000, 0, 13, 20, 1500, false, false},   // move 14
        {30000, 20000, 0, 19, 15, 2000, false, false},   // ahead on the clock
        {20000, 30000, 0, 19, 25, 800, false, false},    // behind on the clock
        {5000, 5000, 0, 19, 25, 200, true, true},        // fast game
        {5000, 5000, 300, 19, 20, 550, false, false},    // increment 300: not fast
        {10000, 10000, 200, 13, 20, 700, false, false},  // increment added
        {600, 600, 200, 13, 25, 24, true, true},         // increment kept back: too little left
        {30000, 5000, 0, 19, 15, 2000, false, true},     // opponent short of time
        {30000, 5000, 300, 19, 15, 2300, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(std::to_string(c.own) + "/" + std::to_string(c.opp) + " inc " +
                     std::to_string(c.increment) + " moves " + std::to_string(c.movesPlayed));
        timeControl.ownTime = c.own;
        timeControl.oppTime = c.opp;
        timeControl.increment = c.increment;
        timeControl.movesPlayed = c.movesPlayed;
        const std::string line = "#DEBUG moves: " + std::to_string(c.movesPlayed) +
                                 " move speed: " + std::to_string(c.divisor) +
                                 "  allocated time: " + std::to_string(c.allocated) + "\n";
        // The allocation itself prints and changes nothing.
        ::testing::internal::CaptureStdout();
        const vendolino::TimeAllocation a = allocateTime(gameClock());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(a.divisor, c.divisor);
        EXPECT_EQ(a.allocatedTime, c.allocated);
        EXPECT_EQ(a.movesPlayed, c.movesPlayed);
        EXPECT_EQ(a.minDepthOne, c.fast);
        EXPECT_EQ(a.ponderOff, c.ponderOff);
        EXPECT_EQ(timeControl.allocatedTime, 720000);
        EXPECT_EQ(engineParams.MinDepth, 4);
        EXPECT_EQ(engineParams.ponderEnabled, 1);
        EXPECT_EQ(searchInfo.stop, 1);
        char text[128];
        allocationText(a, text, sizeof text);
        EXPECT_EQ(text, line);

        // The console and the xboard loop apply it.
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(allocateMoveTime(0), c.allocated);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), line);
        EXPECT_EQ(timeControl.allocatedTime, c.allocated);
        EXPECT_EQ(engineParams.MinDepth, c.fast ? 1 : 4);
        EXPECT_EQ(engineParams.ponderEnabled, c.ponderOff ? 0 : 1);

        // The search's clock starts with the limits given.
        SearchLimits limits = clockLimits();
        EXPECT_EQ(limits.allocatedTime, c.allocated);
        EXPECT_EQ(limits.moveTimeLimit, 720000);
        const std::int32_t before = getTimeMs();
        startClock(limits);
        EXPECT_EQ(stopLimits.allocatedTime, c.allocated);
        EXPECT_EQ(stopLimits.moveTimeLimit, 720000);
        EXPECT_EQ(searchInfo.stop, 0);
        EXPECT_LE(std::uint32_t(searchInfo.startTime - before), 1000u);
    }
}

// The reserve comes off the clock before the divisor shares it out; a
// clock at or below it gets one centisecond.
TEST_F(TimeAllocation, ReserveKeptBack) {
    struct Case {
        std::int32_t own, reserve, allocated;
    };
    const Case cases[] = {
        {30000, 100, 1495},  // (30000 - 100) / 20
        {5000, 100, 196},    // fast game: divisor 25
        {150, 100, 2},
        {100, 100, 1},
        {40, 100, 1},
        {40, 0, 1},          // no reserve: the plain division
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(std::to_string(c.own) + " reserve " + std::to_string(c.reserve));
        timeControl.ownTime = timeControl.oppTime = c.own;
        timeControl.increment = 0;
        timeControl.movesPlayed = 19;
        EXPECT_EQ(allocateTime(gameClock(), c.reserve).allocatedTime, c.allocated);
    }
}

// A game of 70 s sudden death in which every move costs 20 ms more than the
// engine's own clock saw, as under a GUI on a busy machine. Without an
// increment every move drains the clock by at least that lag, so some game
// length always loses; the plain division gets there before move 150, the
// reserve the xboard loop keeps back carries the game past move 160.
TEST_F(TimeAllocation, LongSuddenDeathGameKeepsTime) {
    const std::int32_t lag = 2;
    auto movesUntilFlag = [&](std::int32_t reserve) {
        SetUp();
        std::int32_t clock = 7000;
        timeControl.increment = 0;
        for (int move = 0; move < 1000; ++move) {
            clock -= allocateTime({clock, clock, 0, move}, reserve).allocatedTime + lag;
            if (clock <= 0) return move;
        }
        return 1000;
    };
    EXPECT_LT(movesUntilFlag(0), 150);
    EXPECT_GT(movesUntilFlag(CLOCK_RESERVE), 160);
}

TEST_F(TimeAllocation, StopPoll) {
    const std::int32_t now = getTimeMs();
    struct Case {
        std::int32_t sinceStartMs;
        std::uint32_t nodes;
        std::int32_t moveTimeLimit, allocated;
        bool stops;
    };
    const Case cases[] = {
        {3000, 1024, 720000, 720000, false},
        {3000, 1024, 720000, 200, true},   // allocated time passed
        {6000, 2048, 500, 720000, true},   // st 5: the hard limit wins
        {3000, 1025, 720000, 200, false},  // the clock is read once per 1024 nodes
        {3000, 0, 720000, 200, true},
        {-5000, 1024, 0, 0, false},        // start time set just after the clock was read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sinceStartMs) + " ms, " + std::to_string(c.nodes) + " nodes");
        searchInfo.stop = 0;
        searchInfo.startTime = std::int32_t(std::uint32_t(now) - std::uint32_t(c.sinceStartMs));
        searchInfo.nodes = c.nodes;
        stopLimits.moveTimeLimit = c.moveTimeLimit;
        stopLimits.allocatedTime = c.allocated;
        EXPECT_EQ(pollStop(), c.stops);
        EXPECT_EQ(searchInfo.stop, c.stops ? 1 : 0);
    }
    searchInfo.stop = 1;
    searchInfo.nodes = 1;
    EXPECT_TRUE(pollStop());
}

TEST(Clock, DifferencesAcrossThe32BitWrap) {
    struct Case {
        std::int32_t start, now, centis;
    };
    constexpr std::int32_t Max = 0x7FFFFFFF, Min = -Max - 1;
    const Case cases[] = {
        {1000, 3500, 250},
        {Max - 499, Min + 500, 100},  // signed wrap
        {-1, 999, 100},               // unsigned wrap
        {Min + 20, Max, -2},          // 21 ms before the start, across the wrap
        {5000, 4000, -100},           // start set just after the clock was read
        {Max, Max, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(centisBetween(c.start, c.now), c.centis) << c.start << " " << c.now;
}

}  // namespace
}  // namespace vendolino
