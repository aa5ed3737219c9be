// The xboard loop's move record as its reporter keeps it: the ponder
// search's best of each iteration, the expected reply of a search for the
// engine's move (none for a single legal move), both from the first of
// several lines, the reply of the search's end, the pondering switch off after a mate line, and the columns printed
// as the console prints them.
#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "frontend/columns.h"
#include "search/search.h"
#include "support/capture.h"
#include "xboard/game.h"

namespace vendolino {
namespace {

class XboardRecord : public ::testing::Test {
protected:
    void SetUp() override {
        setStartPosition();
        resetXboardGame();
        post = engineParams.PostThinking;
        engineParams.PostThinking = 1;
    }
    void TearDown() override {
        engineParams.PostThinking = post;
        resetXboardGame();
    }

    // A line of depth 3 from the start position: e2e4 e7e5 g1f3.
    LineRecord threeMoves() const {
        LineRecord pv{};
        pv.count = 3;
        pv.argmove[0] = makeMossa(MT_PAWN, 12, 28);
        pv.argmove[1] = makeMossa(MT_PAWN, 12, 28);  // black's e7e5, in its own view
        pv.argmove[2] = makeMossa(MT_KNIGHT, 6, 21);
        return pv;
    }

    std::int32_t post = 0;
};

TEST_F(XboardRecord, KeepsWhatEachKindOfSearchNeeds) {
    const LineRecord pv = threeMoves();
    struct Case {
        XboardReporter::Keeps keeps;
        bool forced;
        Mossa threadBest, ponder;
    };
    const Case cases[] = {
        {XboardReporter::KEEP_BEST, false, pv.argmove[0], 0},
        {XboardReporter::KEEP_REPLY, false, 0, pv.argmove[1]},
        {XboardReporter::KEEP_REPLY, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.keeps)) + (c.forced ? " forced" : ""));
        resetXboardGame();
        xboardGame.ponderEnabled = 1;
        XboardReporter reporter(c.keeps);
        const SearchLine line{3, 25, 25, Bound::EXACT, 1, 651, 651, 0, 0, pv, c.forced};
        ColumnReporter columns;
        const std::string expected = testing::captureStdout([&] { columns.completedLine(line); });
        EXPECT_EQ(testing::captureStdout([&] { reporter.completedLine(line); }), expected);
        EXPECT_EQ(xboardGame.threadBest, c.threadBest);
        EXPECT_EQ(xboardGame.ponder, c.ponder);
        EXPECT_EQ(xboardGame.ponderEnabled, 1);

        // The second of several lines, printed after the first, is not the
        // best: it changes nothing of the record.
        LineRecord other{};
        other.count = 2;
        other.argmove[0] = makeMossa(MT_PAWN, 11, 27);
        other.argmove[1] = makeMossa(MT_PAWN, 11, 27);
        const SearchLine second{3, 10, 10, Bound::EXACT, 2, 651, 651, 0, 0, other, false};
        testing::captureStdout([&] { reporter.completedLine(second); });
        EXPECT_EQ(xboardGame.threadBest, c.threadBest);
        EXPECT_EQ(xboardGame.ponder, c.ponder);
    }
}

// The search's end names the reply a search for the engine's move expects;
// a search on the opponent's time keeps no reply.
TEST_F(XboardRecord, TheEndOfASearchForTheMoveGivesTheReply) {
    const Mossa best = makeMossa(MT_PAWN, 11, 27), reply = makeMossa(MT_KNIGHT, 1, 18);
    XboardReporter own(XboardReporter::KEEP_REPLY);
    own.bestMove(best, reply);
    EXPECT_EQ(xboardGame.ponder, reply);
    xboardGame.ponder = 0;
    XboardReporter pondering(XboardReporter::KEEP_BEST);
    pondering.bestMove(best, reply);
    EXPECT_EQ(xboardGame.ponder, 0u);
}

// A mate found or suffered switches pondering off, whichever search saw it;
// a score just short of the mate scores leaves it on.
TEST_F(XboardRecord, AMateLineSwitchesPonderingOff) {
    const LineRecord pv = threeMoves();
    struct Case {
        int score;
        bool off;
    };
    const Case cases[] = {{MATE_FOUND + 1, true}, {-MATE_FOUND - 1, true}, {MATE_FOUND, false},
                          {-MATE_FOUND, false}};
    for (const XboardReporter::Keeps keeps : {XboardReporter::KEEP_BEST, XboardReporter::KEEP_REPLY}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(int(keeps)) + " " + std::to_string(c.score));
            xboardGame.ponderEnabled = 1;
            XboardReporter reporter(keeps);
            const SearchLine line{5, c.score, c.score, Bound::EXACT, 1, 100, 100, 0, 0, pv, false};
            testing::captureStdout([&] { reporter.completedLine(line); });
            EXPECT_EQ(xboardGame.ponderEnabled, c.off ? 0 : 1);
        }
    }
}

}  // namespace
}  // namespace vendolino
