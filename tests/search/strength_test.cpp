// The weaker levels: the Elo and skill map, the plans along it, the seeded
// noise, and think at a weaker level: legal, repeatable with a seed, and
// the same as before at full strength.
#include <gtest/gtest.h>

#include <set>
#include <vector>
#include <string>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "frontend/session.h"
#include "search/strength.h"
#include "search/iteration.h"
#include "search/think.h"
#include "search/report.h"
#include "search/timectl.h"
#include "search/tt.h"
#include "support/board_util.h"

namespace vendolino {
namespace {

TEST(StrengthMap, SkillLevelsStepEvenlyOverTheEloRange) {
    struct Case {
        std::int32_t skill, elo;
    };
    // Steps of 52.5 Elo from 800, the halves dropped; the top level is full
    // strength.
    const Case cases[] = {{0, 800},  {1, 852},  {2, 905}, {10, 1325}, {19, 1797},
                          {20, FULL_STRENGTH}, {-3, 800}, {21, FULL_STRENGTH}};
    static_assert(MIN_ELO == 800 && MAX_ELO == 1850);
    for (const Case& c : cases) EXPECT_EQ(skillElo(c.skill), c.elo) << c.skill;
}

// The limits every front end starts from carry the level of the settings:
// the Elo with LimitStrength on, the skill level's Elo with it off.
TEST(StrengthMap, SettingsChooseEloOrSkill) {
    struct Case {
        std::int32_t limit, elo, skill, seed;
        std::int32_t strength;
    };
    const Case cases[] = {
        {1, 1234, 0, 77, 1234},
        {0, 1234, 0, 77, MIN_ELO},
        {0, 1234, SKILL_LEVEL_MAX, 77, FULL_STRENGTH},
        // The top of the Elo range is a weaker level, not full strength.
        {1, MAX_ELO, SKILL_LEVEL_MAX, 0, MAX_ELO},
    };
    const std::int32_t limit = engineParams.LimitStrength, elo = engineParams.Elo,
                       skill = engineParams.SkillLevel, seed = engineParams.StrengthSeed;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.elo) + " " + std::to_string(c.skill));
        EXPECT_EQ(settingElo(c.limit != 0, c.elo, c.skill), c.strength);
        engineParams.LimitStrength = c.limit;
        engineParams.Elo = c.elo;
        engineParams.SkillLevel = c.skill;
        engineParams.StrengthSeed = c.seed;
        const SearchLimits limits = limitsFromSettings();
        EXPECT_EQ(limits.strength, c.strength);
        EXPECT_EQ(limits.strengthSeed, c.seed);
        EXPECT_EQ(strengthPlanOf(strengthOfLimits(limits)).limited, c.strength != FULL_STRENGTH);
    }
    engineParams.LimitStrength = limit;
    engineParams.Elo = elo;
    engineParams.SkillLevel = skill;
    engineParams.StrengthSeed = seed;
}

// Up the range the budget grows and the noise shrinks, up to its top;
// full strength has no limit at all.
TEST(StrengthMap, PlansGetStrongerUpTheRange) {
    StrengthPlan last = strengthPlan(MIN_ELO, 1);
    EXPECT_TRUE(last.limited);
    EXPECT_GE(last.maxDepth, STRENGTH_MIN_DEPTH);
    EXPECT_LE(last.maxDepth, 8);
    EXPECT_GE(last.nodes, 1000u);
    EXPECT_LT(last.margin, 900) << "the lowest level must still see a hanging queen";
    for (std::int32_t elo = MIN_ELO + 50; elo <= MAX_ELO; elo += 50) {
        const StrengthPlan p = strengthPlan(elo, 1);
        EXPECT_TRUE(p.limited) << elo;
        EXPECT_GT(p.nodes, last.nodes) << elo;
        EXPECT_GE(p.maxDepth, last.maxDepth) << elo;
        EXPECT_LE(p.spread, last.spread) << elo;
        EXPECT_EQ(p.margin, 2 * p.spread) << elo;
        last = p;
    }
    EXPECT_GT(last.maxDepth, 8);
    EXPECT_LT(last.nodes, UINT64_MAX);
    EXPECT_GT(last.spread, 0);
    EXPECT_EQ(strengthPlan(MAX_ELO + 100, 1).nodes, last.nodes);
    for (std::int32_t elo : {FULL_STRENGTH, FULL_STRENGTH - 1}) {
        const StrengthPlan full = strengthPlan(elo, 1);
        EXPECT_FALSE(full.limited) << elo;
        EXPECT_EQ(full.nodes, UINT64_MAX);
        EXPECT_EQ(full.maxDepth, MAX_PLY);
        EXPECT_EQ(full.spread, 0);
    }
    EXPECT_EQ(strengthPlan(MIN_ELO - 100, 1).nodes, strengthPlan(MIN_ELO, 1).nodes);
    // Seed 0 asks for a new seed every time.
    StrengthSetting s{MIN_ELO, 0};
    EXPECT_NE(strengthPlanOf(s).seed, strengthPlanOf(s).seed);
    s.seed = 5;
    EXPECT_EQ(strengthPlanOf(s).seed, 5u);
    EXPECT_FALSE(strengthPlanOf(StrengthSetting{}).limited);
}

TEST(StrengthNoise, BoundedRepeatableAndSpread) {
    const std::int32_t spread = 200;
    std::set<std::int32_t> values;
    int negative = 0;
    for (Mossa m = 1; m <= 400; ++m) {
        const std::int32_t v = strengthNoise(9, 0x1234, m, spread);
        EXPECT_GE(v, -spread);
        EXPECT_LE(v, spread);
        EXPECT_EQ(v, strengthNoise(9, 0x1234, m, spread));
        values.insert(v);
        negative += v < 0;
    }
    EXPECT_GT(values.size(), 100u);
    EXPECT_GT(negative, 120);
    EXPECT_LT(negative, 280);
    int differs = 0;
    for (Mossa m = 1; m <= 50; ++m)
        differs += strengthNoise(9, 0x1234, m, spread) != strengthNoise(10, 0x1234, m, spread);
    EXPECT_GT(differs, 40);
    EXPECT_EQ(strengthNoise(9, 0x1234, 5, 0), 0);
}

// What think reports: the lines' depths, scores and first moves, the move.
struct Kept : SearchReporter {
    std::vector<std::string> lines;
    Mossa best = 0, ponder = 0;
    void completedLine(const SearchLine& l) override {
        lines.push_back(std::to_string(l.depth) + " " + std::to_string(l.score) + " " +
                        std::to_string(l.totalNodes) + " " + std::to_string(l.line.argmove[0]));
    }
    void message(const char*) override {}
    void bestMove(Mossa b, Mossa p) override {
        best = b;
        ponder = p;
    }
};

class StrengthThink : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::internal::CaptureStdout();
        hashAlloc(std::uint64_t(1) << 16, 1);
        ::testing::internal::GetCapturedStdout();
        engineParams.MinDepth = 1;
        engineParams.MaxDepth = MAX_PLY;
        engineParams.Syzygy = 0;
        engineParams.Threads = 1;
    }

    // The move think plays at elo with seed in fen (depth 0: no limit but
    // the level's), what it reported kept in kept.
    static Mossa play(const char* fen, std::int32_t elo, std::int32_t seed, Kept& kept, int depth = 0) {
        setStartPosition();
        EXPECT_TRUE(loadFen(fen));
        SearchLimits limits = limitsFromSettings();
        limits.depth = depth > 0 ? depth : MAX_PLY;
        limits.multiPV = 1;
        setStrengthLimits(limits, StrengthSetting{elo, seed});
        const Mossa m = think(limits, kept).best;
        EXPECT_EQ(kept.best, m);
        return m;
    }
    static Mossa play(const char* fen, std::int32_t elo, std::int32_t seed) {
        Kept kept;
        return play(fen, elo, seed, kept);
    }
};

const char* const Middlegame = "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";

// The node budget holds after the first iteration, the same seed plays the
// same move, and the lowest level does not always play one move.
TEST_F(StrengthThink, BudgetSeedAndVariety) {
    std::set<Mossa> moves;
    for (std::int32_t seed = 1; seed <= 12; ++seed) {
        const Mossa m = play(Middlegame, MIN_ELO, seed);
        EXPECT_TRUE(isLegalMove(m)) << seed;
        EXPECT_EQ(play(Middlegame, MIN_ELO, seed), m) << seed;
        moves.insert(m);
    }
    EXPECT_GE(moves.size(), 3u);
    for (std::int32_t elo : {MIN_ELO, 1200, 1600, MAX_ELO}) {
        const StrengthPlan plan = strengthPlan(elo, 3);
        // The first two iterations always complete, whatever they cost.
        Kept firstTwo;
        play(Middlegame, elo, 3, firstTwo, STRENGTH_MIN_DEPTH);
        const std::uint64_t floor = searchNodes;
        play(Middlegame, elo, 3);
        // A stop poll looks at the budget when an iteration's node count
        // is a multiple of 1024, which a move taken back at once may skip,
        // and the search unwinds after it.
        EXPECT_LE(searchNodes, std::max<std::uint64_t>(plan.nodes + 4096, floor)) << elo;
        EXPECT_GE(searchInfo.depth, STRENGTH_MIN_DEPTH) << elo;
        EXPECT_LE(searchInfo.depth, plan.maxDepth) << elo;
    }
    EXPECT_EQ(stopLimits.nodes, UINT64_MAX) << "think puts the caller's limit back";
}

// The move played is the one of the last line reported, whether the noise
// chose the best move or another.
TEST_F(StrengthThink, LastLineShowsTheMovePlayed) {
    for (std::int32_t seed = 1; seed <= 6; ++seed) {
        Kept kept;
        const Mossa m = play(Middlegame, MIN_ELO, seed, kept);
        ASSERT_FALSE(kept.lines.empty());
        EXPECT_EQ(kept.lines.back().substr(kept.lines.back().rfind(' ') + 1), std::to_string(m)) << seed;
    }
}

// Full strength is the search it always was: the same lines and move as
// with limits that name no level.
TEST_F(StrengthThink, FullStrengthIsUnchanged) {
    setStartPosition();
    ASSERT_TRUE(loadFen(Middlegame));
    SearchLimits limits = limitsFromSettings();
    limits.strength = FULL_STRENGTH;
    limits.multiPV = 1;
    limits.depth = 6;
    Kept plain;
    const Mossa before = think(limits, plain).best;
    Kept full;
    EXPECT_EQ(play(Middlegame, FULL_STRENGTH, 5, full, 6), before);
    EXPECT_EQ(full.lines, plain.lines);
    EXPECT_EQ(full.ponder, plain.ponder);
    EXPECT_EQ(plain.lines.size(), 6u);
}

}  // namespace
}  // namespace vendolino
