// Time allocation and the stop poll.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "config/params.h"
#include "config/runtime.h"
#include "search/quiesce.h"
#include "search/iteration.h"
#include "search/think.h"
#include "search/timectl.h"
#include "frontend/columns.h"
#include "frontend/movetime.h"
#include "board/fen.h"
#include "board/position.h"
#include "xboard/threads.h"

namespace vendolino {
namespace {

// The divisor settings at their defaults: 20/5/5/5 and the opening's 105.
void defaultDivisors(TimeControl& s) {
    s.suddenDeath = 20;
    s.moreTime = 5;
    s.lessTime = 5;
    s.fastGame = 5;
    s.fastOpening = 105;
}

class TimeAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        defaultDivisors(timeControl);
        timeControl.moveTimeLimit = 720000;
        timeControl.allocatedTime = 720000;
        engineParams.MinDepth = 4;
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
        // The one divisor rule, in milliseconds.
        const DivisorVerdict v = divisorRule(timeControl, c.own * 10, c.opp * 10, c.increment * 10, 0,
                                             c.movesPlayed);
        EXPECT_EQ(v.divisor, c.divisor);
        EXPECT_EQ(v.fast, c.fast);
        EXPECT_EQ(v.ponderOff, c.ponderOff);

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
        EXPECT_EQ(searchInfo.stop, 1);
        char text[128];
        allocationText(a, text, sizeof text);
        EXPECT_EQ(text, line);

        // The console and the xboard loop apply it: the depth verdict to the
        // limits of the search for the move, never to the settings; the
        // pondering switch is the xboard loop's to apply from the allocation
        // handed back.
        ::testing::internal::CaptureStdout();
        const vendolino::TimeAllocation applied = allocateMoveTime(0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), line);
        EXPECT_EQ(applied.allocatedTime, c.allocated);
        EXPECT_EQ(applied.ponderOff, c.ponderOff);
        EXPECT_EQ(timeControl.allocatedTime, c.allocated);
        EXPECT_EQ(engineParams.MinDepth, 4);
        EXPECT_EQ(clockLimits(applied).minDepth, c.fast ? 1 : 4);
        EXPECT_EQ(clockLimits().minDepth, 4);

        // The search starts its clock with the limits given (a position of
        // one legal move: think answers at once).
        SearchLimits limits = clockLimits(applied);
        EXPECT_EQ(limits.allocatedTime, c.allocated);
        EXPECT_EQ(limits.moveTimeLimit, 720000);
        const std::int32_t before = getTimeMs();
        setStartPosition();
        ASSERT_TRUE(loadFen("k7/8/8/8/8/8/1r6/K7 w - - 0 1"));
        ColumnReporter quiet;
        ::testing::internal::CaptureStdout();
        think(limits, quiet);
        ::testing::internal::GetCapturedStdout();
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

// The centisecond allocation the console and xboard print goes through the
// divisor rule in milliseconds and comes back byte for byte as the rule in
// centiseconds gave it before it was written once: every debug line and
// verdict over a grid of 26784 clocks (negative, empty, at each threshold
// and beside it, up to 5.5 hours; with and without the reserve; at the
// default divisor settings, at zero settings and at others) hashes to what
// the centisecond rule printed.
TEST_F(TimeAllocation, CentisecondsAsTheyWere) {
    struct Divisors {
        std::int32_t suddenDeath, moreTime, lessTime, fastGame, fastOpening;
    };
    constexpr Divisors Settings[] = {{20, 5, 5, 5, 105}, {0, 0, 0, 0, 0}, {40, 0, 10, 16, 35}};
    // 1562 to 1579: the increment's keep at its bound, 500 left and 501.
    constexpr std::int32_t Own[] = {-500, -1,   0,    1,     5,     40,    99,     100,    101,  150,  299,
                                    300,  500,  600,  999,   1000,  1562,  1563,   1578,   1579, 1500, 3000,
                                    5999, 6000, 6001, 7000,  12000, 30000, 90000,  360000, 2000000};
    constexpr std::int32_t Opp[] = {0, 1000, 5999, 6000, 6001, 30000};
    constexpr std::int32_t Increment[] = {0, 1, 200, 299, 300, 1000};
    constexpr std::int32_t Moves[] = {0, 12, 13, 40};
    constexpr std::int32_t Reserve[] = {0, 100};
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the lines and verdicts
    int cases = 0;
    for (const Divisors& d : Settings) {
        timeControl.suddenDeath = d.suddenDeath;
        timeControl.moreTime = d.moreTime;
        timeControl.lessTime = d.lessTime;
        timeControl.fastGame = d.fastGame;
        timeControl.fastOpening = d.fastOpening;
        for (std::int32_t own : Own)
            for (std::int32_t opp : Opp)
                for (std::int32_t increment : Increment)
                    for (std::int32_t moves : Moves)
                        for (std::int32_t reserve : Reserve) {
                            const vendolino::TimeAllocation a = allocateTime({own, opp, increment, moves}, reserve);
                            char text[128];
                            allocationText(a, text, sizeof text);
                            const std::string kept =
                                std::string(text) + (a.ponderOff ? "p" : "-") + (a.minDepthOne ? "1" : "-");
                            for (unsigned char ch : kept) hash = (hash ^ ch) * 1099511628211ull;
                            ++cases;
                        }
    }
    EXPECT_EQ(cases, 26784);
    EXPECT_EQ(hash, 0x4b62261a2088759bull);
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
        EXPECT_EQ(pollStop(mainThread), c.stops);
        EXPECT_EQ(searchInfo.stop, c.stops ? 1 : 0);
    }
    searchInfo.stop = 1;
    searchInfo.nodes = 1;
    EXPECT_TRUE(pollStop(mainThread));
}

// The millisecond limits of a UCI clock: the planned time ends a search
// only once it has completed an iteration, the hard deadline in any case,
// both to the millisecond.
TEST_F(TimeAllocation, StopPollInMilliseconds) {
    const std::int32_t now = getTimeMs();
    struct Case {
        std::int32_t sinceStartMs, planned, hard;
        bool completed, stops;
    };
    const Case cases[] = {
        {300, 200, 500, true, true},
        {300, 200, 500, false, false},  // no iteration done: only the hard deadline
        {300, 200, 250, false, true},
        {300, 400, 500, true, false},
        {15, 10, NO_MS_LIMIT, true, true},    // ten centiseconds would be 19 ms
        {15, 40, NO_MS_LIMIT, true, false},
        {15, NO_MS_LIMIT, 10, false, true},
        {-5000, 0, 0, true, false},     // start time set just after the clock was read
    };
    stopLimits.moveTimeLimit = NO_TIME_LIMIT;
    stopLimits.allocatedTime = NO_TIME_LIMIT;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sinceStartMs) + " ms, planned " + std::to_string(c.planned) +
                     ", hard " + std::to_string(c.hard) + (c.completed ? ", after an iteration" : ""));
        searchInfo.stop = 0;
        searchInfo.startTime = std::int32_t(std::uint32_t(now) - std::uint32_t(c.sinceStartMs));
        searchInfo.nodes = 1024;
        stopLimits.plannedMs = c.planned;
        stopLimits.hardMs = c.hard;
        iterationCompleted = c.completed;
        EXPECT_EQ(pollStop(mainThread), c.stops);
        EXPECT_EQ(searchInfo.stop, c.stops ? 1 : 0);
    }
    stopLimits.plannedMs = NO_MS_LIMIT;
    stopLimits.hardMs = NO_MS_LIMIT;
    iterationCompleted = false;
}

TEST(MsAllocation, DivisorRuleInMilliseconds) {
    TimeControl settings{};
    defaultDivisors(settings);
    struct Case {
        const char* what;
        std::int64_t own, opp, increment;
        std::int32_t movesToGo, movesPlayed;
        std::int64_t overhead;
        std::int32_t divisor;
        std::int64_t planned, hard;
        bool fast, nearEmpty;
    };
    const Case cases[] = {
        {"first move: opening term", 300000, 300000, 0, 0, 0, 0, 125, 2400, 150000, false, false},
        {"move 14", 300000, 300000, 0, 0, 13, 0, 20, 15000, 150000, false, false},
        {"ahead on the clock", 300000, 200000, 0, 0, 19, 0, 15, 20000, 150000, false, false},
        {"behind on the clock", 200000, 300000, 0, 0, 19, 0, 25, 8000, 100000, false, false},
        {"opponent's clock not sent", 200000, -1, 0, 0, 19, 0, 20, 10000, 100000, false, false},
        {"fast game", 50000, 50000, 0, 0, 19, 0, 25, 2000, 25000, true, false},
        {"increment of 3 s: not fast, added", 50000, 50000, 3000, 0, 19, 0, 20, 5500, 25000, false, false},
        {"increment added", 100000, 100000, 2000, 0, 13, 0, 20, 7000, 50000, false, false},
        {"increment kept back", 6000, 6000, 2000, 0, 13, 0, 25, 240, 3000, true, false},
        // Milliseconds, not tens of them: 987 / 25 is 39, where the
        // centiseconds gave 30.
        {"1 s + 0.01 s", 987, 987, 10, 0, 30, 0, 25, 39, 493, true, false},
        {"overhead off the clock", 10000, 10000, 100, 0, 20, 100, 25, 496, 4950, true, false},
        {"40/10 first move", 10000, 10000, 0, 40, 0, 0, 150, 66, 5000, true, false},
        {"40/10 halfway", 10000, 10000, 0, 20, 20, 0, 25, 400, 5000, true, false},
        {"last move before the control", 2000, 2000, 0, 1, 39, 0, 6, 333, 1000, true, false},
        {"last move, ahead: the hard limit", 2000, 1000, 0, 1, 39, 0, 1, 1000, 1000, true, false},
        {"last move of a slow control", 90000, 80000, 0, 1, 39, 500, 1, 44750, 44750, false, false},
        {"nearly empty", 250, 250, 0, 0, 30, 50, 25, 8, 100, true, true},
        {"nearly empty with an increment", 250, 250, 5000, 0, 30, 0, 20, 12, 125, true, true},
        {"clock below the overhead", 30, 900, 10, 0, 30, 50, 30, 0, 0, true, true},
        {"no clock left", 0, 0, 0, 0, 30, 0, 25, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MsClock clock;
        clock.own = c.own;
        clock.opp = c.opp;
        clock.increment = c.increment;
        clock.movesToGo = c.movesToGo;
        clock.movesPlayed = c.movesPlayed;
        clock.overhead = c.overhead;
        const MsBudget b = allocateMs(settings, clock);
        EXPECT_EQ(b.divisor, c.divisor);
        EXPECT_EQ(b.planned, c.planned);
        EXPECT_EQ(b.hard, c.hard);
        EXPECT_EQ(b.fast, c.fast);
        EXPECT_EQ(b.nearEmpty, c.nearEmpty);
    }
}

// Over clocks from nothing to two hours, with and without increments,
// overheads and moves to go, and with settings never read (all 0): the
// plan never passes the hard deadline, which is never past the clock less
// the overhead.
TEST(MsAllocation, PlanWithinHardWithinClock) {
    TimeControl defaults{};
    defaultDivisors(defaults);
    TimeControl zero{};
    const TimeControl* const both[] = {&defaults, &zero};
    for (const TimeControl* settings : both)
        for (std::int64_t own : {0LL, 1LL, 49LL, 50LL, 299LL, 1000LL, 60000LL, 7200000LL})
            for (std::int64_t increment : {0LL, 10LL, 100000LL})
                for (std::int64_t overhead : {0LL, 50LL, 5000LL})
                    for (std::int32_t movesToGo : {0, 1, 40}) {
                        MsClock clock;
                        clock.own = own;
                        clock.opp = own / 2;
                        clock.increment = increment;
                        clock.overhead = overhead;
                        clock.movesToGo = movesToGo;
                        clock.movesPlayed = 20;
                        const MsBudget b = allocateMs(*settings, clock);
                        const std::int64_t usable = own > overhead ? own - overhead : 0;
                        SCOPED_TRACE(std::to_string(own) + " + " + std::to_string(increment) + " less " +
                                     std::to_string(overhead) + ", " + std::to_string(movesToGo) + " to go");
                        EXPECT_GE(b.planned, 0);
                        EXPECT_LE(b.planned, b.hard);
                        EXPECT_LE(b.hard, usable);
                        EXPECT_GE(b.divisor, 1);
                    }
}

// A game at 1 s + 0.01 s in which every move costs its plan, a millisecond
// of polling and 8 ms of lag the engine does not see: the clock settles
// instead of running out. The centisecond rule, which cannot stop a search
// before its first ten milliseconds, loses the same game on time.
TEST(MsAllocation, BulletGameWithLagKeepsTime) {
    TimeControl settings{};
    defaultDivisors(settings);
    constexpr std::int64_t Increment = 10, Lag = 8, Overhead = 20;
    std::int64_t clock = 1000, lowest = clock;
    for (int move = 0; move < 300; ++move) {
        MsClock c;
        c.own = c.opp = clock;
        c.increment = Increment;
        c.movesPlayed = move;
        c.overhead = Overhead;
        clock -= allocateMs(settings, c).planned + 1 + Lag;
        lowest = std::min(lowest, clock);
        ASSERT_GT(clock, 0) << "move " << move;
        clock += Increment;
    }
    EXPECT_GE(lowest, Overhead);

    // The same game on the centisecond rule: the poll stops a search once
    // its elapsed centiseconds pass the allocation, ten milliseconds later
    // at least.
    std::int64_t clockMs = 1000;
    int lostAt = -1;
    defaultDivisors(timeControl);
    for (int move = 0; move < 300 && lostAt < 0; ++move) {
        const std::int32_t centis = std::int32_t(clockMs / 10);
        const vendolino::TimeAllocation a = allocateTime({centis, centis, std::int32_t(Increment / 10), move});
        clockMs -= (a.allocatedTime + 1) * 10 + Lag;
        if (clockMs <= 0) lostAt = move;
        clockMs += Increment;
    }
    EXPECT_GE(lostAt, 0);
}

// The lag learnt from the GUI's clocks: what it took for the last move
// beyond the plan, kept while it is the largest and fading by a sixteenth a
// move; nothing learnt across a new control, a change of side or a gap in
// the game.
TEST(LagReserve, LearntFromTheClocks) {
    struct Step {
        const char* what;
        std::int64_t own, increment, planned;
        bool black;
        std::int32_t plies;
        std::int64_t reserve;  // before this move
    };
    const Step steps[] = {
        {"first move: nothing to learn", 1000, 10, 30, false, 0, 0},
        {"took 30 as planned", 980, 10, 30, false, 2, 0},
        {"took 330: 300 beyond the plan", 660, 10, 20, false, 4, 300},
        {"on plan: the reserve fades", 650, 10, 20, false, 6, 282},
        {"a larger overrun replaces it", 140, 10, 5, false, 8, 500},
        {"a new control (the clock grew): nothing learnt", 10000, 10, 80, false, 10, 469},
        {"black's clock after white's: nothing learnt", 10, 10, 0, true, 11, 440},
        {"a gap in the game: nothing learnt", 5000, 10, 0, true, 15, 413},
        {"a huge stall: kept at its cap", 0, 0, 0, true, 17, MAX_LAG_RESERVE_MS},
    };
    LagMemory m;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(learnLag(m, s.own, s.black, s.plies), s.reserve);
        rememberMove(m, s.own, s.increment, s.planned, s.black, s.plies);
    }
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
