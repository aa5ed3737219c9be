// Quiescence search: the lazy exit, stand pat, exchange pruning, the plies
// with quiet checks and the draw rules of its children.
#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "eval/eval.h"
#include "search/quiesce.h"
#include "search/think.h"
#include "search/timectl.h"
#include "support/board_util.h"

namespace vendolino {
namespace {

using testing::loadPosition;

class Quiescence : public ::testing::Test {
protected:
    void SetUp() override {
        stopLimits.moveTimeLimit = 720000;
        stopLimits.allocatedTime = 720000;
        searchInfo.stop = 0;
        searchInfo.startTime = getTimeMs();
        // Away from a multiple of 1024, so that no clock poll interferes.
        searchInfo.nodes = 1;
        setStartPosition();
    }


    // Nodes counted (moves made, SEE probes included) by one call.
    static std::uint32_t nodesOf(std::int16_t qply, std::int16_t alpha, std::int16_t beta) {
        const std::uint32_t before = searchInfo.nodes;
        quiesce(qply, alpha, beta, 19999, 5);
        return searchInfo.nodes - before;
    }
};

TEST_F(Quiescence, IncrementalScoreFarOutsideTheWindowIsReturnedAsItIs) {
    struct Case {
        const char* fen;
        int alpha, beta;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", -100, 200},   // a queen up: above beta + 499
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", -100, 200},   // a queen down: below alpha - 499
        {"4k2q/8/8/8/8/8/8/4K2R w - - 0 1", 100, 200},   // Rxh8 is not even looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        const std::int16_t s = currentPosition->score;
        ASSERT_TRUE(s > c.beta + 499 || s < c.alpha - 499) << s;
        const std::uint32_t before = searchInfo.nodes;
        EXPECT_EQ(quiesce(0, std::int16_t(c.alpha), std::int16_t(c.beta), 19999, 5), s);
        EXPECT_EQ(searchInfo.nodes, before);
    }
}

TEST_F(Quiescence, StandPatAtOrAboveBetaReturnsBeta) {
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "r1bqkb1r/ppp2ppp/2n1pn2/8/2pP4/3BPN2/PP3PPP/RNBQK2R w KQkq - 0 6"}) {
        SCOPED_TRACE(fen);
        loadPosition(fen);
        const std::int16_t e = evaluate();
        EXPECT_EQ(quiesce(0, std::int16_t(e - 30), std::int16_t(e - 10), 19999, 5), e - 10);
        EXPECT_EQ(quiesce(0, std::int16_t(e - 30), e, 19999, 5), e);
    }
}

// Whether a capture is searched shows in the node counter: every SEE call
// makes one scratch move, a searched capture one more.
TEST_F(Quiescence, LosingAndHopelessCapturesAreSkipped) {
    struct Case {
        const char* fen;  // Rxa5 is the only capture; no quiet checks anywhere
        int qply;
        int alphaAboveEval;
        std::uint32_t nodes;
    };
    const Case cases[] = {
        // First ply: a capture that cannot raise the score is still searched.
        {"7k/6pp/8/p7/8/8/5PPP/R6K w - - 0 1", 0, 200, 2},
        // Deeper, with five pieces: the SEE probe of the delta test, then skipped.
        {"7k/6pp/8/p7/8/8/5PPP/R6K w - - 0 1", -1, 200, 1},
        {"7k/6pp/8/p7/8/8/5PPP/R6K w - - 0 1", -3, 200, 1},
        // Not hopeless: delta probe, exchange probe, the move.
        {"7k/6pp/8/p7/8/8/5PPP/R6K w - - 0 1", -1, 100, 3},
        // Four pieces (king and pawns included): no delta pruning.
        {"7k/6pp/8/p7/8/8/6PP/R6K w - - 0 1", -1, 200, 2},
        // Losing by exchange: probed and skipped, also on the first ply.
        {"7k/6pp/1p6/p7/8/8/5PPP/R6K w - - 0 1", 0, -100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " qply " + std::to_string(c.qply));
        loadPosition(c.fen);
        const int e = evaluate();
        const int alpha = e + c.alphaAboveEval;
        ASSERT_GE(currentPosition->score, alpha - 499);  // no lazy exit
        ASSERT_LE(currentPosition->score, alpha + 1000 + 499);
        EXPECT_EQ(nodesOf(std::int16_t(c.qply), std::int16_t(alpha), std::int16_t(alpha + 1000)),
                  c.nodes);
    }
}

TEST_F(Quiescence, QuietChecksOnTheFirstTwoPliesOnly) {
    // Nc7+ and Nd6+ are the only moves the quiescence search may make.
    loadPosition("q3k3/8/8/1N6/8/8/5PPP/6K1 w - - 0 1");
    EXPECT_GT(nodesOf(0, -20000, 20000), 0u);
    EXPECT_GT(nodesOf(-1, -20000, 20000), 0u);
    EXPECT_EQ(nodesOf(-2, -20000, 20000), 0u);
    EXPECT_EQ(quiesce(-2, -20000, 20000, 19999, 5), evaluate());
}

TEST_F(Quiescence, ChildrenDrawnByTheFiftyMoveRule) {
    struct Case {
        const char* fen;
        bool drawn;
    };
    const Case cases[] = {
        // Re1+ is the one quiet check; the child is in check, so only beyond
        // the hundredth ply is it a draw.
        {"4k3/8/8/3q4/8/8/8/R5K1 w - - 98 80", false},
        {"4k3/8/8/3q4/8/8/8/R5K1 w - - 99 80", false},
        {"4k3/8/8/3q4/8/8/8/R5K1 w - - 100 80", true},
        // In check: the king steps out of it onto the hundredth ply.
        {"4k3/8/8/8/8/4q3/8/6K1 w - - 98 80", false},
        {"4k3/8/8/8/8/4q3/8/6K1 w - - 99 80", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        const std::int16_t v = quiesce(0, -20000, 20000, 19999, 5);
        if (c.drawn)
            EXPECT_EQ(v, 0);
        else
            EXPECT_LT(v, -300);
    }
}

}  // namespace
}  // namespace vendolino
