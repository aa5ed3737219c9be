// The session below the front ends: the limits every search starts from,
// and the handing over of a search to the search thread.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>

#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "frontend/session.h"
#include "search/strength.h"
#include "search/think.h"
#include "support/search_setup.h"

namespace vendolino {
namespace {

// Keeps the move the search told it.
struct Told : SearchReporter {
    Mossa best = 1, ponder = 1;
    void completedLine(const SearchLine&) override {}
    void message(const char*) override {}
    void bestMove(Mossa b, Mossa p) override {
        best = b;
        ponder = p;
    }
};

// The settings a search reads all come through limitsFromSettings; the
// lines only while thinking lines are shown.
TEST(SessionLimits, SettingsFillTheLimits) {
    // The settings this test changes, put back after it.
    static constexpr std::int32_t EngineParams::*Fields[] = {
        &EngineParams::MinDepth, &EngineParams::MaxDepth,      &EngineParams::PostThinking,
        &EngineParams::multiPV,  &EngineParams::Syzygy,        &EngineParams::SyzygyMen,
        &EngineParams::Threads,  &EngineParams::LimitStrength, &EngineParams::Elo,
        &EngineParams::SkillLevel, &EngineParams::StrengthSeed};
    std::int32_t saved[std::size(Fields)];
    for (std::size_t i = 0; i < std::size(Fields); ++i) saved[i] = engineParams.*Fields[i];
    // The settings in the order of Fields, and the lines and level they ask.
    struct Case {
        std::int32_t settings[std::size(Fields)];
        int lines, strength;
    };
    const Case cases[] = {
        {{1, 64, 1, 1, 0, 5, 1, 0, 1500, SKILL_LEVEL_MAX, 42}, 1, FULL_STRENGTH},
        {{3, 9, 1, 4, 1, 6, 8, 1, 1500, 0, 42}, 4, 1500},
        {{2, 12, 0, 4, 0, 0, 2, 0, 1500, 0, 42}, 1, MIN_ELO},  // lines nobody sees are not searched
        {{1, 20, 1, 0, 1, 7, 64, 0, 900, 10, 42}, 1, skillElo(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.settings[0]) + ".." + std::to_string(c.settings[1]));
        for (std::size_t i = 0; i < std::size(Fields); ++i) engineParams.*Fields[i] = c.settings[i];
        const SearchLimits l = limitsFromSettings();
        EXPECT_EQ(l.minDepth, engineParams.MinDepth);
        EXPECT_EQ(l.depth, engineParams.MaxDepth);
        EXPECT_EQ(l.multiPV, c.lines);
        EXPECT_EQ(l.tablebases, engineParams.Syzygy != 0);
        EXPECT_EQ(l.syzygyMen, engineParams.SyzygyMen);
        EXPECT_EQ(l.threads, engineParams.Threads);
        EXPECT_EQ(l.strength, c.strength);
        EXPECT_EQ(l.strengthSeed, 42);
        // What only the protocols set stays open.
        EXPECT_FALSE(l.startMs.has_value());
        EXPECT_EQ(l.allocatedTime, NO_TIME_LIMIT);
        EXPECT_EQ(l.hardMs, NO_MS_LIMIT);
        EXPECT_EQ(l.nodes, 0u);
    }
    for (std::size_t i = 0; i < std::size(Fields); ++i) engineParams.*Fields[i] = saved[i];
}

class SessionSearch : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        testing::prepareSearch(0);
        setStartPosition();
        keepSearchThread(GetParam());
    }
    void TearDown() override { keepSearchThread(false); }

    // A search with no limit but a safety deadline of 20 s, which the test
    // must never reach.
    static SearchLimits open() {
        SearchLimits limits;
        limits.hardMs = 20000;
        return limits;
    }
    static double secondsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// The search clears the stop flag as it starts its clock, on its own thread:
// a stop sent as soon as startSearch returns must not be undone by it.
TEST_P(SessionSearch, StopRightAfterTheStartIsKept) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Told told;
        const auto start = std::chrono::steady_clock::now();
        startSearch(open(), told);
        stopSearch();
        const ThinkResult r = joinSearch();
        ASSERT_LT(secondsSince(start), 10.0);
        // Stopped before an iteration completed, or after a few: a legal move.
        EXPECT_TRUE(isLegalMove(r.best));
        EXPECT_EQ(told.best, r.best);
        EXPECT_EQ(told.ponder, r.ponder);
    }
}

// A ponder hit right after the start restarts the clock with limits of its
// own: the search's start must not put the ponder search's limits back.
TEST_P(SessionSearch, RestartRightAfterTheStartIsKept) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Told told;
        const auto start = std::chrono::steady_clock::now();
        startSearch(open(), told);
        restartClock(NO_TIME_LIMIT, NO_TIME_LIMIT, NO_MS_LIMIT, 30);
        const ThinkResult r = joinSearch();
        ASSERT_LT(secondsSince(start), 10.0);
        EXPECT_EQ(stopLimits.hardMs, 30);
        EXPECT_TRUE(isLegalMove(r.best));
    }
}

// joinSearch returns what the search found: the move told to the reporter,
// the line it stands first in, the depth of the last iteration.
TEST_P(SessionSearch, JoinReturnsTheResult) {
    SearchLimits limits;
    limits.depth = 4;
    Told told;
    startSearch(limits, told);
    const ThinkResult r = joinSearch();
    EXPECT_EQ(r.depth, 4);
    EXPECT_NE(r.best, 0u);
    EXPECT_EQ(r.best, told.best);
    EXPECT_EQ(r.ponder, told.ponder);
    ASSERT_GE(r.line.count, 2u);
    EXPECT_EQ(r.line.argmove[0], r.best);
    EXPECT_EQ(r.line.argmove[1], r.ponder);
    // Nothing started: nothing found.
    EXPECT_EQ(joinSearch().best, 0u);
}

INSTANTIATE_TEST_SUITE_P(Thread, SessionSearch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Kept" : "New"; });

}  // namespace
}  // namespace vendolino
