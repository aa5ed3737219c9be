// Root list sorting, the thinking line format, and what think reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/runtime.h"
#include "board/fen.h"
#include "frontend/columns.h"
#include "search/iteration.h"
#include "search/think.h"
#include "support/capture.h"
#include "support/pv_check.h"
#include "tablebase/rootfilter.h"

namespace vendolino {
namespace {

std::vector<RootMove> entries(const std::vector<std::int32_t>& keys, bool byTb) {
    std::vector<RootMove> list;
    for (std::size_t i = 0; i < keys.size(); ++i)
        list.push_back(RootMove{Mossa(i + 1), byTb ? keys[i] : -7, byTb ? -7 : keys[i]});
    return list;
}

std::vector<Mossa> movesOf(const std::vector<RootMove>& list) {
    std::vector<Mossa> out;
    for (const RootMove& r : list) out.push_back(r.move);
    return out;
}

TEST(RootSort, QuicksortLeavesTiesInItsOwnOrder) {
    struct Case {
        std::vector<std::int32_t> keys;
        std::vector<Mossa> byScore;  // moves after sortByScore (descending)
        std::vector<Mossa> byTb;     // moves after sortByTbValue (ascending)
    };
    const Case cases[] = {
        {{5, 7, 5, 9, 7}, {4, 5, 2, 1, 3}, {1, 3, 2, 5, 4}},
        {{1, 1, 1}, {1, 2, 3}, {1, 2, 3}},
        {{3, 2, 1}, {1, 2, 3}, {3, 2, 1}},
        {{-20, 0, 10000, 0, -20}, {3, 4, 2, 1, 5}, {1, 5, 2, 4, 3}},
        {{42}, {1}, {1}},
    };
    for (const Case& c : cases) {
        auto list = entries(c.keys, false);
        sortByScore(list.data(), 0, int(list.size()) - 1);
        EXPECT_EQ(movesOf(list), c.byScore);
        for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].score, list[i].score);
        for (const RootMove& r : list) EXPECT_EQ(r.tbValue, -7);  // whole entries move

        list = entries(c.keys, true);
        sortByTbValue(list.data(), 0, int(list.size()) - 1);
        EXPECT_EQ(movesOf(list), c.byTb);
        for (const RootMove& r : list) EXPECT_EQ(r.score, -7);
    }
}

TEST(RootSort, OnlyTheGivenRangeMoves) {
    auto list = entries({1, 2, 3, 4, 5}, false);
    sortByScore(list.data(), 1, 3);
    EXPECT_EQ(movesOf(list), (std::vector<Mossa>{1, 4, 3, 2, 5}));
}

const Mossa E2E4 = makeMossa(MT_PAWN, 12, 28);
const Mossa G1F3 = makeMossa(MT_KNIGHT, 6, 21);

// The column form of a line; the head is 28 columns wide.
std::string columns(const LineRecord& pv, int depth = 12, int score = 35, std::int32_t centis = 104,
                    std::uint64_t nodes = 5000) {
    const SearchLine line{depth, score, score, Bound::EXACT, 1, nodes, nodes, centis, centis * 10,
                          pv, false};
    char text[1024];
    formatColumns(line, text, sizeof text);
    return text;
}

class ThinkingLine : public ::testing::Test {
protected:
    void SetUp() override { setStartPosition(); }
    static std::string print(const LineRecord& line) { return columns(line).substr(28); }
};

TEST_F(ThinkingLine, MovesInTheMoversView) {
    LineRecord line{};
    line.count = 3;
    line.argmove[0] = E2E4;
    line.argmove[1] = E2E4;  // e7e5 seen from black is the same code
    line.argmove[2] = G1F3;
    EXPECT_EQ(print(line), "e2e4  e7e5  g1f3  \n");

    flipPosition(currentPosition);  // black to move
    line.count = 2;
    line.argmove[1] = makeMossa(MT_PROMOTION, 49, 57, KNIGHT);
    EXPECT_EQ(print(line), "e7e5  b7b8n \n");

    line.count = 0;
    EXPECT_EQ(print(line), "\n");
}

TEST_F(ThinkingLine, EmptySlotsAreSkippedWithoutChangingColour) {
    LineRecord line{};
    line.count = 4;
    line.argmove[0] = E2E4;
    line.argmove[1] = 0;
    line.argmove[2] = makeMossa(MT_PROMOTION_CAPTURE, 54, 63, QUEEN);
    line.argmove[3] = G1F3;
    EXPECT_EQ(print(line), "e2e4  g2h1q g1f3  \n");
}

TEST_F(ThinkingLine, HeadColumns) {
    const LineRecord empty{};
    // 12, five blanks, 35, four blanks, the centiseconds in six columns,
    // 5000 in ten columns and a blank.
    EXPECT_EQ(columns(empty), "12     35    104       5000 \n");
    EXPECT_EQ(columns(empty, 3, -20000, 0, 1234567890123), " 3 -20000      0 1234567890123 \n");
}

// The reporter of the columns prints a line only as far as its moves are
// legal one after the other from the root, whatever the line holds, and
// leaves the node count as it was. Here the third move, the king from e2 to
// f2, lands on its own queen.
TEST_F(ThinkingLine, ReporterCutsAtTheFirstMoveThatIsNotLegal) {
    ASSERT_EQ(loadFen("1n2k1nr/r1p5/4p1p1/5p2/7q/2P2P1P/3NK3/4QBNR w k - 0 16"), 1);
    const Mossa qe1f2 = makeMossa(MT_QUEEN, 4, 13);
    const Mossa qh4a4 = makeMossa(MT_QUEEN, 31 ^ 56, 24 ^ 56);  // black's, in its view
    const Mossa ke2f2 = makeMossa(MT_KING, 12, 13);
    const Mossa ke2d3 = makeMossa(MT_KING, 12, 19);
    struct Case {
        std::vector<Mossa> moves;
        const char* shown;
    };
    const Case cases[] = {
        {{qe1f2, qh4a4, ke2f2, qh4a4}, "e1f2  h4a4  \n"},
        {{qe1f2, qh4a4, ke2d3}, "e1f2  h4a4  e2d3  \n"},
        {{ke2f2, qe1f2}, "\n"},
        // An empty slot is skipped in the walk as in the printing.
        {{qe1f2, 0, qh4a4, ke2f2}, "e1f2  h4a4  \n"},
    };
    const std::int32_t post = engineParams.PostThinking;
    engineParams.PostThinking = 1;
    for (const Case& c : cases) {
        LineRecord pv{};
        pv.count = std::uint32_t(c.moves.size());
        for (std::size_t i = 0; i < c.moves.size(); ++i) pv.argmove[i] = c.moves[i];
        const SearchLine line{3, -314, -314, Bound::EXACT, 1, 651, 651, 0, 0, pv, false};
        const Scacchiera* root = currentPosition;
        searchInfo.nodes = 12345;
        ColumnReporter reporter;
        const std::string out = testing::captureStdout([&] { reporter.completedLine(line); });
        EXPECT_EQ(out.substr(28), c.shown) << out;
        EXPECT_EQ(searchInfo.nodes, 12345u);
        EXPECT_EQ(currentPosition, root);
    }
    engineParams.PostThinking = post;
    searchInfo.nodes = 0;
}

// What think reports, kept.
struct Recorder : SearchReporter {
    std::vector<int> depths, centis;
    std::vector<bool> forced;
    std::vector<std::string> messages;
    Mossa best = 1, ponder = 1;
    void completedLine(const SearchLine& l) override {
        depths.push_back(l.depth);
        centis.push_back(l.centis);
        forced.push_back(l.forced);
    }
    void message(const char* text) override { messages.push_back(text); }
    void bestMove(Mossa b, Mossa p) override {
        best = b;
        ponder = p;
    }
};

// The single legal move is reported at depth 0 without a search, with the
// time since the clock started; the best move goes out once, without a
// reply.
TEST(ThinkReports, SingleLegalMove) {
    setStartPosition();
    ASSERT_EQ(loadFen("k7/8/8/8/8/8/1r6/K7 w - - 0 1"), 1);
    SearchLimits limits;
    limits.startMs = std::int32_t(std::uint32_t(getTimeMs()) - 1040u);
    Recorder r;
    const ThinkResult found = think(limits, r);
    const Mossa m = found.best;
    ASSERT_EQ(r.depths, std::vector<int>{0});
    EXPECT_TRUE(r.forced[0]);
    EXPECT_GE(r.centis[0], 104);
    EXPECT_LT(r.centis[0], 200);
    EXPECT_EQ(searchInfo.elapsed, r.centis[0]);
    EXPECT_EQ(r.best, m);
    EXPECT_EQ(r.ponder, 0u);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(found.ponder, 0u);
    EXPECT_EQ(found.depth, 0);
    ASSERT_EQ(found.line.count, 1u);
    EXPECT_EQ(found.line.argmove[0], m);
}

// A mate found is reported as a message after its line, and a mate limit
// ends the search at the first iteration that finds a mate short enough.
TEST(ThinkReports, MateMessageAndMateLimit) {
    setStartPosition();
    ASSERT_EQ(loadFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"), 1);
    SearchLimits limits;
    limits.minDepth = 1;
    limits.depth = 6;
    Recorder all;
    think(limits, all);
    ASSERT_FALSE(all.messages.empty());
    EXPECT_EQ(all.messages[0], "Mate in 1 \n");
    EXPECT_EQ(all.depths.back(), 6);

    limits.mate = 1;
    Recorder first;
    const Mossa m = think(limits, first).best;
    EXPECT_EQ(first.messages, std::vector<std::string>{"Mate in 1 \n"});
    EXPECT_LT(first.depths.back(), 6);
    EXPECT_EQ(first.best, m);
    char t[6];
    moveText(m, t);
    EXPECT_EQ(std::string(t), "a1a8 ");
}

// Every line think reports is legal move by move from the root, as the
// search collected it, before any reporter cuts it: a child that returns
// without writing its line (a table cut-off, the horizon) must not lend it
// the line of the move searched before it. One line and three.
TEST(ThinkReports, EveryLineIsLegalInTurn) {
    struct Walker : SearchReporter {
        int lines = 0;
        std::vector<std::string> bad;
        void completedLine(const SearchLine& l) override {
            ++lines;
            const std::uint32_t nodes = searchInfo.nodes;
            std::uint32_t made = 0;
            std::string text;
            bool legal = true;
            for (std::uint32_t i = 0; i < l.line.count && legal; ++i) {
                char move[6];
                formatMove(l.line.argmove[i], blackToMove(currentPosition), move);
                text += std::string(move) + " ";
                legal = isLegalMove(l.line.argmove[i]);
                if (legal) makeMove(mainThread, l.line.argmove[i]);
                made += legal;
            }
            for (; made > 0; --made) takeBack(mainThread);
            searchInfo.nodes = nodes;
            if (!legal) bad.push_back("depth " + std::to_string(l.depth) + ": " + text);
        }
        void message(const char*) override {}
        void bestMove(Mossa, Mossa) override {}
    };
    const std::int32_t threads = engineParams.Threads;
    engineParams.Threads = 1;
    for (int lines : {1, 3}) {
        for (const testing::TailPosition& c : testing::tailPositions()) {
            SCOPED_TRACE(std::string(c.fen) + " lines " + std::to_string(lines));
            setStartPosition();
            ASSERT_EQ(loadFen(c.fen), 1);
            SearchLimits limits;
            limits.minDepth = 1;
            limits.depth = c.depth;
            limits.multiPV = lines;
            Walker w;
            think(limits, w);
            EXPECT_GE(w.lines, c.depth * lines);
            EXPECT_EQ(w.bad, std::vector<std::string>{});
        }
    }
    engineParams.Threads = threads;
    setStartPosition();
}

}  // namespace
}  // namespace vendolino
