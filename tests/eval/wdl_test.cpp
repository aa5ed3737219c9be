// The win/draw/loss model: the material it reads, the decided scores and
// the shape of its curves.
#include "eval/wdl.h"

#include <gtest/gtest.h>

#include "eval/eval_support.h"

namespace vendolino {
namespace {

using testing::loadPosition;

TEST(Wdl, MaterialOfPositions) {
    struct Case {
        const char* fen;
        int material;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 78},
        {"8/8/3k4/8/8/8/8/4K3 w - - 0 1", 0},
        {"8/8/3k4/8/8/8/8/4K1N1 b - - 0 1", 3},
        {"8/5p2/3k4/8/8/2B5/8/R3K3 w - - 0 1", 9},
        {"7q/8/3k4/8/8/8/8/Q3K3 b - - 0 1", 18},
        // Promoted queens beyond the initial material count up to 78 only.
        {"k7/pp6/8/8/8/8/QQQQQQQQ/QQQQQQQK w - - 0 1", 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        EXPECT_EQ(wdlMaterial(), c.material);
        EXPECT_EQ(wdlMaterial(currentPosition), c.material);
    }
}

TEST(Wdl, DecidedScores) {
    struct Case {
        int score;
        WinDrawLoss wdl;
    };
    const Case cases[] = {
        {19999, {1000, 0, 0}},  {19001, {1000, 0, 0}},  {-19998, {0, 0, 1000}},
        {-19000, {0, 0, 1000}}, {10000, {1000, 0, 0}},  {-10000, {0, 0, 1000}},
    };
    for (const Case& c : cases) {
        for (int material : {0, 20, 78}) {
            SCOPED_TRACE(::testing::Message() << "score " << c.score << " material " << material);
            const WinDrawLoss w = wdlOf(c.score, material);
            EXPECT_EQ(w.win, c.wdl.win);
            EXPECT_EQ(w.draw, c.wdl.draw);
            EXPECT_EQ(w.loss, c.wdl.loss);
        }
    }
}

TEST(Wdl, TablebaseResults) {
    struct Case {
        int tbScore;
        WinDrawLoss wdl;
    };
    const Case cases[] = {
        {10000, {1000, 0, 0}}, {2, {0, 1000, 0}}, {0, {0, 1000, 0}}, {-2, {0, 1000, 0}}, {-10000, {0, 0, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tbScore);
        const WinDrawLoss w = wdlOfTablebase(c.tbScore);
        EXPECT_EQ(w.win, c.wdl.win);
        EXPECT_EQ(w.draw, c.wdl.draw);
        EXPECT_EQ(w.loss, c.wdl.loss);
    }
}

// Over the whole range of ordinary scores and every material: per mille
// chances summing to 1000, the win rising and the loss falling with the
// score, and a score and its negative mirror each other.
TEST(Wdl, CurvesAreChancesAndMirror) {
    for (int material = 0; material <= 78; ++material) {
        WinDrawLoss last{-1, 0, 1001};
        for (int score = -9999; score <= 9999; score += 7) {
            SCOPED_TRACE(::testing::Message() << "score " << score << " material " << material);
            const WinDrawLoss w = wdlOf(score, material);
            ASSERT_GE(w.win, 0);
            ASSERT_GE(w.draw, 0);
            ASSERT_GE(w.loss, 0);
            ASSERT_EQ(w.win + w.draw + w.loss, 1000);
            ASSERT_GE(w.win, last.win);
            ASSERT_LE(w.loss, last.loss);
            const WinDrawLoss m = wdlOf(-score, material);
            ASSERT_EQ(m.win, w.loss);
            ASSERT_EQ(m.loss, w.win);
            last = w;
        }
        // An equal position is mostly not won, and a queen up (where the
        // board holds one) mostly is.
        EXPECT_LT(wdlOf(0, material).win, 500);
        if (material >= 9) {
            EXPECT_GT(wdlOf(900, material).win, 500);
        }
    }
}

}  // namespace
}  // namespace vendolino
