// The search of several lines: how many, in what order, what they hold,
// and what a search of one line leaves as it was.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "frontend/columns.h"
#include "search/limits.h"
#include "search/search.h"
#include "search/iteration.h"
#include "search/think.h"
#include "search/tt.h"
#include "support/board_util.h"
#include "support/console_think.h"
#include "support/search_setup.h"

namespace vendolino {
namespace {

using testing::loadPosition;

class MultiPv : public ::testing::Test {
protected:
    void SetUp() override {
        testing::prepareSearch(0);
        engineParams.Threads = 1;
        setStartPosition();
    }
    // The console's reporter, keeping the reply the search expects.
    struct KeepsReply : ColumnReporter {
        Mossa ponder = 0;
        void bestMove(Mossa, Mossa reply) override { ponder = reply; }
    };

    // think as the console runs it, with K lines; its printed output.
    static std::string thinkWith(int lines, Mossa& move, Mossa* reply = nullptr) {
        SearchLimits limits = testing::consoleLimits();
        limits.multiPV = lines;
        KeepsReply reporter;
        ::testing::internal::CaptureStdout();
        move = think(limits, reporter).best;
        if (reply) *reply = reporter.ponder;
        return ::testing::internal::GetCapturedStdout();
    }

    static int legalCount() {
        Mossa moves[MAX_CAPTURES + MAX_QUIETS];
        int n = 0;
        genLegalMoves(moves, n);
        return n;
    }

    // Thinking lines with the time column blanked out.
    static std::string withoutTimes(const std::string& out) {
        std::istringstream in(out);
        std::string l, result;
        while (std::getline(in, l)) {
            if (l.size() > 17 && l[2] == ' ' && l[9] == ' ') l.replace(10, 6, "TTTTTT");
            result += l + "\n";
        }
        return result;
    }

    // Whether every move of line is legal in turn from the current position.
    static bool legal(const LineRecord& line) {
        std::uint32_t made = 0;
        bool ok = line.count >= 1;
        while (ok && made < line.count) {
            ok = isLegalMove(line.argmove[made]);
            if (ok) makeMove(mainThread, line.argmove[made++]);
        }
        for (std::uint32_t i = 0; i < made; ++i) takeBack(mainThread);
        return ok;
    }

    // The depths of the printed thinking lines, in order.
    static std::vector<int> depthsOf(const std::string& out) {
        std::istringstream in(out);
        std::string l;
        std::vector<int> depths;
        while (std::getline(in, l))
            if (l.size() > 20 && l[2] == ' ') depths.push_back(std::stoi(l.substr(0, 2)));
        return depths;
    }
};

TEST_F(MultiPv, LinesAreDistinctLegalAndBestFirst) {
    struct Case {
        const char* fen;
        int lines;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
        {"r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1", 5},
        {"3r1rk1/pp1b1p1p/3b1qp1/3P4/2B5/2NQ4/PP3PPP/R4RK1 b - - 4 21", 2},
        // More lines than moves: every move has its line.
        {"8/8/8/8/8/2k5/8/K7 w - - 0 1", 300},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        const int legalMoves = legalCount();
        const int expected = c.lines < legalMoves ? c.lines : legalMoves;
        Mossa move = 0, reply = 0;
        const std::string out = thinkWith(c.lines, move, &reply);
        ASSERT_EQ(pvLineCount, expected);
        std::set<Mossa> first;
        for (int k = 0; k < pvLineCount; ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(legal(pvLines[k].line));
            EXPECT_EQ(pvLines[k].bound, Bound::EXACT);
            first.insert(pvLines[k].line.argmove[0]);
            if (k > 0) {
                EXPECT_GE(pvLines[k - 1].score, pvLines[k].score);
            }
        }
        EXPECT_EQ(int(first.size()), pvLineCount);
        EXPECT_EQ(move, pvLines[0].line.argmove[0]);
        EXPECT_EQ(gs_lineH.argmove[0], move);
        EXPECT_EQ(reply, pvLines[0].line.argmove[1]);
        // Each depth printed its lines together, in one block per depth.
        const std::vector<int> depths = depthsOf(out);
        ASSERT_EQ(int(depths.size()), engineParams.MaxDepth * expected) << out;
        for (std::size_t i = 0; i < depths.size(); ++i)
            EXPECT_EQ(depths[i], int(i) / expected + 1) << out;
    }
}

TEST_F(MultiPv, OneLineSearchesAsBeforeAndKeepsNoLines) {
    // A search of one line after one of several prints what it printed
    // before it, and keeps no lines.
    loadPosition("r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1");
    Mossa before = 0, move = 0, after = 0;
    const std::string first = withoutTimes(thinkWith(1, before));
    EXPECT_EQ(pvLineCount, 0);
    thinkWith(3, move);
    ASSERT_EQ(pvLineCount, 3);
    EXPECT_EQ(withoutTimes(thinkWith(1, after)), first);
    EXPECT_EQ(after, before);
    EXPECT_EQ(pvLineCount, 0);
}

TEST_F(MultiPv, SingleLegalMoveGivesOneLineWithoutSearch) {
    loadPosition("k7/8/8/8/8/8/1R6/1R4K1 b - - 0 1");
    ASSERT_EQ(legalCount(), 1);
    Mossa move = 0;
    const std::string out = thinkWith(3, move);
    EXPECT_EQ(depthsOf(out), (std::vector<int>{0}));
    EXPECT_NE(move, 0u);
}

TEST_F(MultiPv, MateLinesScoreTheMateAndTheOthersBelow) {
    // White mates in two; line 1 is the mate, found at ply 3.
    loadPosition("k7/8/2K5/8/8/8/8/7R w - - 0 1");
    Mossa move = 0;
    const std::string out = thinkWith(3, move);
    ASSERT_EQ(pvLineCount, 3);
    EXPECT_EQ(pvLines[0].score, MATE_BOUND - 3);
    EXPECT_NE(out.find("Mate in 2 \n"), std::string::npos) << out;
    for (int k = 1; k < 3; ++k) EXPECT_LE(pvLines[k].score, pvLines[0].score);
}

TEST_F(MultiPv, SelDepthReachesIntoTheQuiescence) {
    // White's queen on h7 has captures at every horizon.
    loadPosition("rnb1kbnr/pppp1p1Q/6p1/4p1q1/3PP3/8/PPP2PPP/RNB1KBNR w - - 8 1");
    for (int lines : {1, 3}) {
        SCOPED_TRACE(lines);
        engineParams.MaxDepth = 3;
        Mossa move = 0;
        thinkWith(lines, move);
        EXPECT_GT(selDepth(), engineParams.MaxDepth);
        EXPECT_LT(selDepth(), MAX_PLY + 16);
    }
}

}  // namespace
}  // namespace vendolino
