// The search as a whole: draws, mates, the null move, hash-move checks,
// determinism and legality of what think returns.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/iteration.h"
#include "search/think.h"
#include "support/console_think.h"
#include "search/timectl.h"
#include "search/tt.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/search_setup.h"
#include "tablebase/registry.h"

namespace vendolino {
namespace {

using testing::loadPosition;

class Search : public ::testing::Test {
protected:
    void SetUp() override {
        testing::prepareSearch(0);
        setStartPosition();
    }


    // Output of vendolino::testing::consoleThink(), and its move in text.
    static std::string thinkOutput(Mossa& move) {
        ::testing::internal::CaptureStdout();
        move = vendolino::testing::consoleThink();
        return ::testing::internal::GetCapturedStdout();
    }

    static std::string text(Mossa m) {
        char t[6];
        formatMove(m, blackToMove(currentPosition), t);
        return t;
    }

    static std::vector<Mossa> legalMoves() {
        Mossa moves[MAX_CAPTURES + MAX_QUIETS];
        int n = 0;
        genLegalMoves(moves, n);
        return std::vector<Mossa>(moves, moves + n);
    }
};

// Thinking lines with the time column blanked out.
std::string withoutTimes(const std::string& out) {
    std::istringstream in(out);
    std::string line, result;
    while (std::getline(in, line)) {
        if (line.size() > 17 && line[2] == ' ' && line[9] == ' ') line.replace(10, 6, "TTTTTT");
        result += line + "\n";
    }
    return result;
}

TEST_F(Search, FixedDepthSearchRepeatsExactly) {
    const char* fens[] = {
        "r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1",
        "r1bqkb1r/ppp2ppp/2n1pn2/8/2pP4/3BPN2/PP3PPP/RNBQK2R w KQkq - 0 6",
        "3r1rk1/pp1b1p1p/3b1qp1/3P4/2B5/2NQ4/PP3PPP/R4RK1 b - - 4 21",
    };
    engineParams.MaxDepth = 6;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        loadPosition(fen);
        Mossa first = 0, second = 0;
        const std::string a = withoutTimes(thinkOutput(first));
        const std::string b = withoutTimes(thinkOutput(second));
        EXPECT_EQ(a, b);
        EXPECT_EQ(first, second);
        EXPECT_NE(a.find("\n 6 "), std::string::npos) << a;
    }
}

TEST_F(Search, EarlierSearchesLeaveNothingBehind) {
    // The same search on a freshly allocated table and after other searches
    // on the same table prints the same lines.
    const char* fen = "r1b2rk1/ppn1ppb1/2pq2p1/4N3/3P1PP1/2N4p/PP1QBP1P/R2R2K1 b - - 1 21";
    engineParams.MaxDepth = 6;
    loadPosition(fen);
    Mossa m = 0;
    const std::string fresh = withoutTimes(thinkOutput(m));
    for (const char* other : {"r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1",
                              "8/7K/8/8/8/8/R7/7k w - - 0 1"}) {
        loadPosition(other);
        thinkOutput(m);
        loadPosition(fen);
        EXPECT_EQ(withoutTimes(thinkOutput(m)), fresh) << other;
    }
}

TEST_F(Search, IterationsRunFromMinToMaxDepth) {
    engineParams.MaxDepth = 3;
    Mossa m = 0;
    const std::string out = thinkOutput(m);
    std::istringstream in(out);
    std::string line;
    std::vector<int> depths;
    while (std::getline(in, line)) depths.push_back(std::stoi(line.substr(0, 2)));
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths.front(), 1);
    EXPECT_EQ(depths.back(), 3);
    for (std::size_t i = 1; i < depths.size(); ++i) {
        EXPECT_GE(depths[i], depths[i - 1]);
        EXPECT_LE(depths[i], depths[i - 1] + 1);
    }
}

// Deepest depth among the thinking lines of out.
int deepest(const std::string& out) {
    std::istringstream in(out);
    std::string line;
    int depth = 0;
    while (std::getline(in, line))
        if (line.size() > 2 && line[2] == ' ') depth = std::max(depth, std::stoi(line.substr(0, 2)));
    return depth;
}

TEST_F(Search, NoNewIterationAfterHalfTheAllocatedTime) {
    loadPosition("r1bqkb1r/ppp2ppp/2n1pn2/8/2pP4/3BPN2/PP3PPP/RNBQK2R w KQkq - 0 6");
    engineParams.MaxDepth = 8;
    // Two seconds gone of three: the first iteration ends inside its (full)
    // window, and the next one does not start.
    stopLimits.allocatedTime = 300;
    searchInfo.startTime = std::int32_t(std::uint32_t(getTimeMs()) - 2000u);
    Mossa m = 0;
    std::string out = thinkOutput(m);
    EXPECT_EQ(deepest(out), 1) << out;
    EXPECT_EQ(searchInfo.stop, 1);
    EXPECT_NE(m, 0u);
    // With the time to spare every depth is searched.
    stopLimits.allocatedTime = 100000;
    searchInfo.stop = 0;
    out = thinkOutput(m);
    EXPECT_EQ(deepest(out), 8) << out;
    EXPECT_EQ(searchInfo.stop, 0);
}

TEST_F(Search, FailedWindowRepeatsTheDepth) {
    // From this position the score falls by more than 50 at depth 2.
    loadPosition("8/RP6/2k5/8/8/6P1/7P/7K w - - 1 62");
    engineParams.MaxDepth = 3;
    Mossa m = 0;
    const std::string out = thinkOutput(m);
    std::istringstream in(out);
    std::string line;
    std::vector<std::pair<int, int>> lines;  // depth, score
    while (std::getline(in, line))
        lines.push_back({std::stoi(line.substr(0, 2)), std::stoi(line.substr(3, 6))});
    int repeats = 0;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].first != lines[i - 1].first) continue;
        ++repeats;
        // The failed search came back at or beyond a bound 50 from the
        // score of the last depth that ended inside its window.
        const int previous = lines[i - 2].second;
        const int failed = lines[i - 1].second;
        EXPECT_TRUE(failed <= previous - 50 || failed >= previous + 50) << out;
    }
    EXPECT_GE(repeats, 1) << out;
    EXPECT_EQ(lines.back().first, 3);
}

TEST_F(Search, MatesAreFoundAndReported) {
    struct Case {
        const char* fen;
        int maxDepth;
        const char* report;
        const char* move;
    };
    const Case cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 3, "Mate in 1 \n", "h1h8 "},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 4, "Mate in 2 \n", ""},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 3, "Mate in 1 \n",
         "h5f7 "},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3, "Mate in 1 \n", "d1d8 "},
        // Two mates of the Win at Chess set.
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 8, "Mate in 2 \n", "g3g6 "},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 8, "Mate in 3 \n",
         "f8c5 "},
        // The console's mate and mate8 positions.
        {"8/RP6/2k5/8/8/6P1/7P/7K w - - 1 62", 12, "Mate in 6 \n", "b7b8q"},
        {"8/7K/8/8/8/8/R7/7k w - - 0 1", 26, "Mate in 8 \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        engineParams.MaxDepth = c.maxDepth;
        Mossa m = 0;
        const std::string out = thinkOutput(m);
        EXPECT_NE(out.find(c.report), std::string::npos) << out;
        if (*c.move) {
            EXPECT_EQ(text(m), c.move);
        }
    }
}

TEST_F(Search, MatedSideReportsTheDistance) {
    // Whatever black plays, Rg8 mates.
    loadPosition("k7/7p/1K6/8/8/8/8/6R1 b - - 1 1");
    engineParams.MaxDepth = 4;
    Mossa m = 0;
    const std::string out = thinkOutput(m);
    EXPECT_NE(out.find("Mated to 1 \n"), std::string::npos) << out;
}

TEST_F(Search, DrawRulesScoreZero) {
    LineRecord line{};
    // Third occurrence.
    loadPosition("4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1");
    currentPosition->flags |= 2;
    EXPECT_EQ(search(mainThread, 3, 1, -100, 100, line, 19999, true, false, 5), 0);
    EXPECT_EQ(quiesceEntry(mainThread, 0, -100, 100, 19999, 5), 0);
    // Fifty-move rule, not in check.
    loadPosition("4k3/8/8/8/8/8/8/QQQ1K3 w - - 100 80");
    EXPECT_EQ(search(mainThread, 3, 1, -100, 100, line, 19999, true, false, 5), 0);
    loadPosition("4k3/8/8/8/8/8/8/QQQ1K3 w - - 101 80");
    EXPECT_EQ(search(mainThread, 3, 1, -100, 100, line, 19999, true, false, 5), 0);
    // In check on the hundredth ply the node is searched: mated scores -M.
    loadPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 100 1");
    EXPECT_EQ(search(mainThread, 2, 1, -20000, 20000, line, 19999, true, false, 5), -19999);
}

TEST_F(Search, TablebaseClassIsTheNodesExactScore) {
    const std::string shared = vendolino::testing::sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder with the Syzygy tables";
    ::testing::internal::CaptureStdout();
    initTablebases((shared + "/syzygy").c_str());
    ::testing::internal::GetCapturedStdout();
    probeTablebases = true;
    struct Case {
        const char* fen;
        int tbMen;
        int score;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 5, 10000},
        {"q3k3/8/8/8/8/8/8/4K3 w - - 0 1", 5, -10000},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", 5, 0},
        // a cursed win and a blessed loss score as draws
        {"8/8/3N4/2K2N2/k3q3/8/8/8 b - - 0 1", 5, 0},
        {"2n5/8/8/2k5/8/2KQ2n1/8/8 b - - 0 1", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        LineRecord line{};
        EXPECT_EQ(search(mainThread, 3, 1, -20000, 20000, line, 19999, true, false, std::int16_t(c.tbMen)),
                  c.score);
        ys_hash entry{};
        EXPECT_EQ(hashProbe(entry, 3, -20000, 20000), c.score);
        EXPECT_EQ(entry.flag, TT_EXACT);
    }
    // Above the piece limit the tree is searched as usual.
    hashClear(0);
    loadPosition("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    LineRecord line{};
    EXPECT_NE(search(mainThread, 3, 1, -20000, 20000, line, 19999, true, false, 2), 10000);
    // With the limits' tablebases off nothing is probed, whatever the men.
    probeTablebases = false;
    hashClear(0);
    loadPosition("8/8/3N4/2K2N2/k3q3/8/8/8 b - - 0 1");
    EXPECT_NE(search(mainThread, 3, 1, -20000, 20000, line, 19999, true, false, 5), 0);
}

TEST_F(Search, RepeatingMoveAtTheRootScoresZero) {
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"};
    for (const char* m : moves) ASSERT_EQ(parseAndMakeMove(m), 1);
    RootMove list[MAX_ROOT_MOVES] = {};
    int count = 0;
    genLegalRootMoves(list, count);
    LineRecord line{};
    rootSearch(mainThread, list, count, 3, -32000, 32000, line, 20000, 5);
    bool seen = false;
    for (int i = 0; i < count; ++i) {
        if (text(list[i].move) == "f6g8 ") {
            seen = true;
            EXPECT_EQ(list[i].score, 0);
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(Search, NullMovePosition) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
        "r3k2r/8/8/8/4p3/8/8/R3K2R b Kq - 7 30",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        loadPosition(fen);
        const Scacchiera parent = *currentPosition;
        const std::uint32_t nodes = searchInfo.nodes;
        makeNullMove(mainThread);
        EXPECT_EQ(currentPosition, PositionStack + 1);
        EXPECT_EQ(searchInfo.nodes, nodes + 1);
        EXPECT_EQ(currentPosition->epFile, EP_NONE);
        EXPECT_EQ(currentPosition->fifty, 0);
        EXPECT_EQ(currentPosition->flags, parent.flags ^ FLAG_BLACK);
        EXPECT_EQ(currentPosition->key, computeKey());
        takeBack(mainThread);
        EXPECT_EQ(std::memcmp(currentPosition, &parent, sizeof parent), 0);
    }
}

TEST_F(Search, HashMoveValidity) {
    struct Case {
        const char* fen;
        int type;
        int from, to;
        bool valid;
        bool flip = false;  // set up with the other side to move, then flipped
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", MT_PAWN, 12, 28, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", MT_PAWN, 20, 28, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", MT_KNIGHT, 6, 21, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", MT_BISHOP, 6, 21, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", MT_KNIGHT, 6, 12, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", MT_CASTLE_SHORT, 4, 6, false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", MT_CASTLE_SHORT, 4, 6, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", MT_CASTLE_LONG, 4, 2, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", MT_CASTLE_SHORT, 4, 6, false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", MT_CASTLE_LONG, 4, 2, false},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", MT_PAWN_CAPTURE, 28, 35, true},
        {"4k3/8/8/3P4/4P3/8/8/4K3 w - - 0 1", MT_PAWN_CAPTURE, 28, 35, false},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", MT_PAWN_CAPTURE, 28, 35, false},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", MT_KNIGHT_CAPTURE, 28, 35, false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", MT_EN_PASSANT, 36, 43, true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", MT_EN_PASSANT, 36, 43, false},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", MT_PROMOTION, 48, 56, true},
        {"n3k3/P7/8/8/8/8/8/4K3 w - - 0 1", MT_PROMOTION, 48, 56, false},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", MT_PROMOTION_CAPTURE, 48, 57, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 7, 4, 12, false},
        // A capture of the king is never a hash move.
        {"8/8/8/3k4/4P3/8/8/4K3 b - - 0 1", MT_PAWN_CAPTURE, 28, 35, false, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", MT_KING, 4, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " type " + std::to_string(c.type));
        loadPosition(c.fen);
        if (c.flip) flipPosition(currentPosition);
        EXPECT_EQ(validHashMove(makeMossa(c.type, c.from, c.to, c.type == MT_PROMOTION ||
                                                                        c.type == MT_PROMOTION_CAPTURE
                                                                    ? QUEEN
                                                                    : 0)),
                  c.valid);
    }
}

TEST_F(Search, SingleMoveIsPlayedWithoutSearching) {
    engineParams.PostThinking = 0;
    loadPosition("k7/8/1K6/8/8/8/8/7R b - - 1 1");
    Mossa m = 0;
    const std::string out = thinkOutput(m);
    EXPECT_EQ(text(m), "a8b8 ");
    EXPECT_EQ(out.substr(0, 10), " 0      0 ");
    EXPECT_EQ(out.substr(out.size() - 8), " a8b8  \n");
    EXPECT_EQ(out.find('\n'), out.size() - 1);
}

TEST_F(Search, NoLegalMoveGivesNoMove) {
    loadPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    const Scacchiera* where = currentPosition;
    Mossa m = 1;
    thinkOutput(m);
    EXPECT_EQ(m, 0u);
    EXPECT_EQ(currentPosition, where);
}

TEST_F(Search, InterruptedFirstIterationPlaysTheFirstLegalMove) {
    loadPosition("r1bqkb1r/ppp2ppp/2n1pn2/8/2pP4/3BPN2/PP3PPP/RNBQK2R w KQkq - 0 6");
    searchInfo.stop = 1;
    Mossa m = 0;
    const std::string out = thinkOutput(m);
    EXPECT_EQ(out, "");
    RootMove list[MAX_ROOT_MOVES] = {};
    int count = 0;
    genLegalRootMoves(list, count);
    ASSERT_GT(count, 0);
    EXPECT_EQ(m, list[0].move);
}

TEST_F(Search, ThinkReturnsLegalMovesInRandomPositions) {
    std::mt19937 rng(20261218);
    engineParams.MaxDepth = 3;
    engineParams.PostThinking = 0;
    int searched = 0;
    for (int game = 0; game < 40; ++game) {
        setStartPosition();
        for (int ply = 0; ply < 80; ++ply) {
            const std::vector<Mossa> legal = legalMoves();
            if (legal.empty() || currentPosition->fifty >= 100) break;
            if (ply % 5 == 4) {
                const Scacchiera before = *currentPosition;
                const Scacchiera* where = currentPosition;
                searchInfo.stop = 0;
                Mossa m = 0;
                thinkOutput(m);
                ++searched;
                ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end())
                    << "game " << game << " ply " << ply;
                ASSERT_EQ(currentPosition, where);
                ASSERT_EQ(std::memcmp(&before, currentPosition, sizeof before), 0);
            }
            makeMove(mainThread, legal[rng() % legal.size()]);
        }
    }
    EXPECT_GT(searched, 300);
}

TEST_F(Search, InterruptedSearchesStillReturnLegalMoves) {
    std::mt19937 rng(7);
    engineParams.MaxDepth = 64;
    engineParams.PostThinking = 0;
    int searched = 0;
    for (int game = 0; game < 8; ++game) {
        setStartPosition();
        for (int ply = 0; ply < 50; ++ply) {
            const std::vector<Mossa> legal = legalMoves();
            if (legal.empty() || currentPosition->fifty >= 100) break;
            if (ply % 5 == 4) {
                const Scacchiera* where = currentPosition;
                // 10 or 20 ms: stopped in the middle of some iteration.
                stopLimits.allocatedTime = 1 + int(rng() % 2);
                searchInfo.stop = 0;
                searchInfo.startTime = getTimeMs();
                Mossa m = 0;
                thinkOutput(m);
                ++searched;
                ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end())
                    << "game " << game << " ply " << ply;
                ASSERT_EQ(currentPosition, where);
            }
            makeMove(mainThread, legal[rng() % legal.size()]);
        }
    }
    EXPECT_GT(searched, 50);
}

TEST_F(Search, FutilityMarginNearTheHorizon) {
    // Positions without captures or checking moves: a futile node prunes
    // every quiet move and, having searched none, returns 0; otherwise all
    // moves fail low and the node returns alpha. margin = trunc(18 / pieces
    // * k) with k = 500, 890, 1600 for depths 1, 2, 3.
    struct Case {
        const char* fen;
        int d;
        int margin;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 281},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, 500},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 900},
        {"3qk2r/7p/8/8/8/8/PPP5/K7 w - - 0 1", 1, 1125},
        {"3qk2r/7p/8/8/8/8/PPP5/K7 w - - 0 1", 2, 2002},
        {"3qk2r/7p/8/8/8/8/PPP5/K7 w - - 0 1", 3, 3600},
        {"3qk2r/8/8/8/8/8/PPP5/K7 w - - 0 1", 1, 1285},
        {"3qk2r/8/8/8/8/8/PPP5/K7 w - - 0 1", 2, 2288},
        {"3qk2r/8/8/8/8/8/PPP5/K7 w - - 0 1", 3, 4114},
    };
    // The slot of the node holds a bound (or reads as empty, which is exact).
    auto run = [](int d, int alpha, bool boundInSlot, bool noFutility) {
        hashClear(0);
        if (boundInSlot) hashStore(0, 0, TT_UPPER, 0);
        LineRecord line{};
        return int(search(mainThread, std::int16_t(d), 1, std::int16_t(alpha), std::int16_t(alpha + 1), line,
                          19999, true, noFutility, 5));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.d));
        loadPosition(c.fen);
        const int incr = currentPosition->score;
        const int edge = incr + c.margin;
        ASSERT_NE(edge, 0);
        EXPECT_EQ(run(c.d, edge - 1, true, false), edge - 1);
        EXPECT_EQ(run(c.d, edge, true, false), 0);
        // No futility under an exact (or empty) slot, nor below a node that
        // switched it off.
        EXPECT_EQ(run(c.d, edge, false, false), edge);
        EXPECT_EQ(run(c.d, edge, true, true), edge);
    }
}

TEST_F(Search, StaticNullReturnsTheReducedEvaluation) {
    loadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const int e = evaluate(mainThread);
    for (int d = 1; d <= 3; ++d) {
        SCOPED_TRACE(d);
        for (int beta : {-300, -19500}) {
            hashClear(0);
            LineRecord line{};
            EXPECT_EQ(search(mainThread, std::int16_t(d), 1, std::int16_t(beta - 1), std::int16_t(beta), line,
                             19999, true, false, 5),
                      e - 70 * d)
                << beta;
        }
        // Beyond 19500 the test is off: the first move cuts and beta comes back.
        hashClear(0);
        LineRecord line{};
        EXPECT_EQ(search(mainThread, std::int16_t(d), 1, -19502, -19501, line, 19999, true, false, 5), -19501);
    }
}

TEST_F(Search, CutOffsStoreALowerBoundAndOnlyQuietOnesTeach) {
    struct Case {
        const char* fen;
        bool quiet;
    };
    const Case cases[] = {
        {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", false},  // Rxd5 cuts
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        hashClear(0);
        std::memset(history, 0, sizeof history);
        std::memset(killer, 0, sizeof killer);
        LineRecord line{};
        EXPECT_EQ(search(mainThread, 1, 1, -19502, -19501, line, 19999, true, false, 5), -19501);
        ys_hash entry{};
        hashProbe(entry, 0, -20000, 20000);
        EXPECT_EQ(entry.key, currentPosition->key);
        EXPECT_EQ(entry.flag, TT_LOWER);
        EXPECT_EQ(entry.depth, 1);
        EXPECT_GT(entry.score, -19501);  // the value that cut, not beta
        ASSERT_NE(entry.move, 0u);
        EXPECT_EQ((moveType(entry.move) & 8) != 0, !c.quiet);
        long total = 0;
        for (const auto& side : history)
            for (const auto& from : side)
                for (std::int32_t h : from) total += h;
        if (c.quiet) {
            EXPECT_EQ(killer[1][0], entry.move);
            EXPECT_EQ(history[0][moveFrom(entry.move)][moveTo(entry.move)], 1);
            EXPECT_EQ(total, 1);
        } else {
            EXPECT_EQ(killer[1][0], 0u);
            EXPECT_EQ(total, 0);
        }
        EXPECT_EQ(killer[1][1], 0u);
    }
}

TEST_F(Search, PlyLimitMakesAQuiescenceNode) {
    loadPosition("r1bqkb1r/ppp2ppp/2n1pn2/8/2pP4/3BPN2/PP3PPP/RNBQK2R w KQkq - 0 6");
    searchInfo.nodes = 1;
    const int q = quiesceEntry(mainThread, 0, -100, 100, 19999, 5);
    const std::uint32_t quiesceNodes = searchInfo.nodes - 1;
    ASSERT_GT(quiesceNodes, 0u);
    searchInfo.nodes = 1;
    LineRecord line{};
    EXPECT_EQ(search(mainThread, 5, 64, -100, 100, line, 19999, true, false, 5), q);
    EXPECT_EQ(searchInfo.nodes - 1, quiesceNodes);
    EXPECT_EQ(line.count, 0u);
}

TEST_F(Search, SingleReplyIsSearchedTwoPliesDeeper) {
    // Black in check at depth 1: with one generated evasion its child is
    // searched at depth 2 and stores there; with more, the child is a
    // horizon node that stores nothing.
    struct Case {
        const char* fen;
        bool single;
    };
    const Case cases[] = {
        {"R6k/7p/8/8/8/8/8/K7 b - - 0 1", true},
        {"R6k/8/8/8/8/8/8/K7 b - - 0 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        CaptureList captures;
        MoveList quiets;
        captures.count = 0;
        quiets.count = 0;
        genEvasions(checkers(), captures, quiets);
        ASSERT_EQ(captures.count + quiets.count == 1, c.single);
        hashClear(0);
        LineRecord line{};
        search(mainThread, 1, 1, -20000, 20000, line, 19999, true, false, 5);
        ASSERT_GE(line.count, 1u);
        makeMove(mainThread, line.argmove[0]);
        ys_hash entry{};
        const std::int16_t r = hashProbe(entry, 0, -20000, 20000);
        if (c.single) {
            EXPECT_EQ(entry.key, currentPosition->key);
            EXPECT_EQ(entry.depth, 2);
        } else {
            EXPECT_EQ(r, TT_MISS);
        }
        takeBack(mainThread);
    }
}

TEST_F(Search, NullMoveConditions) {
    // Far above beta at depth 4: a null-move cut returns beta and stores
    // nothing, so the bound planted in the slot stays; a cut by a real move
    // stores a depth-4 lower bound over it.
    struct Case {
        const char* fen;
        bool boundInSlot;
        bool nullAllowed;
        bool nullMoveCut;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", true, true, true},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", true, false, false},   // right after a null move
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false, true, false},   // exact (empty) slot
        {"4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 1", true, true, false}, // kings and pawns only
        {"4k3/8/8/8/8/8/PPPP4/4KN2 w - - 0 1", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + (c.boundInSlot ? " bound" : " empty") +
                     (c.nullAllowed ? " null" : " no null"));
        loadPosition(c.fen);
        hashClear(0);
        if (c.boundInSlot) hashStore(0, 0, TT_UPPER, 0);
        LineRecord line{};
        EXPECT_EQ(search(mainThread, 4, 1, -501, -500, line, 19999, c.nullAllowed, false, 5), -500);
        ys_hash entry{};
        hashProbe(entry, 0, -20000, 20000);
        if (c.nullMoveCut) {
            EXPECT_EQ(entry.depth, 0);
            EXPECT_EQ(entry.flag, TT_UPPER);
        } else {
            EXPECT_EQ(entry.key, currentPosition->key);
            EXPECT_EQ(entry.depth, 4);
            EXPECT_EQ(entry.flag, TT_LOWER);
        }
    }
}

TEST_F(Search, MateAtTheHorizonWhenTheKingIsInDanger) {
    // Checkmated at depth 0: when the quiescence search found the king in
    // danger the evasions are searched, none is legal, and the node scores
    // as mated; otherwise the quiescence value (the stand pat) stands.
    struct Case {
        const char* fen;
        bool danger;
    };
    const Case cases[] = {
        {"r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4", true},
        {"3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        mainThread.kingDanger = 0;
        const int q = quiesce(mainThread, 0, -20000, 20000, 19999, 5);
        ASSERT_EQ(mainThread.kingDanger != 0, c.danger);
        hashClear(0);
        LineRecord line{};
        EXPECT_EQ(search(mainThread, 0, 1, -20000, 20000, line, 19999, true, false, 5), c.danger ? -19999 : q);
        EXPECT_GT(q, -19999);
    }
}

TEST_F(Search, LateQuietMovesAreReduced) {
    // Depth 8, every move failing low, no captures and no checks: the first
    // three legal quiet moves are searched at depth 7, the later ones at 4
    // when their history is below 8 * 8 * 10, else at 5. Each child fails
    // high at once and stores its depth in its slot; white never cuts here,
    // so white's history stays as it was set.
    loadPosition("3k4/3ppp2/8/8/8/8/PP6/KR6 w - - 0 1");
    struct Case {
        std::int32_t history;
        int reducedDepth;
    };
    for (const Case& c : {Case{0, 4}, Case{639, 4}, Case{640, 5}}) {
        SCOPED_TRACE(c.history);
        hashClear(0);
        std::memset(killer, 0, sizeof killer);
        for (auto& from : history[0])
            for (std::int32_t& h : from) h = c.history;
        std::memset(history[1], 0, sizeof history[1]);
        LineRecord line{};
        EXPECT_EQ(search(mainThread, 8, 1, 5000, 5001, line, 19999, true, false, 5), 5000);
        const std::vector<Mossa> moves = legalMoves();
        ASSERT_GT(moves.size(), 4u);
        int full = 0, reduced = 0;
        for (Mossa m : moves) {
            makeMove(mainThread, m);
            ys_hash entry{};
            hashProbe(entry, 0, -20000, 20000);
            EXPECT_EQ(entry.key, currentPosition->key);
            takeBack(mainThread);
            if (entry.depth == 7) ++full;
            if (entry.depth == c.reducedDepth) ++reduced;
        }
        EXPECT_EQ(full, 3);
        EXPECT_EQ(reduced, int(moves.size()) - 3);
    }
}

TEST_F(Search, InternalDeepeningStartsAtPlyZero) {
    // The internal search runs from ply 0, so its quiet cut-off is the only
    // thing that writes the killers of ply 0 in a search of a ply-1 node.
    struct Case {
        int d;
        bool nullAllowed;
        int planted;  // -1: empty slot (reads as exact), else a bound flag
        bool withMove;
        bool internal;
    };
    const Case cases[] = {
        {6, false, -1, false, true},
        {6, true, -1, false, false},
        {5, false, -1, false, false},
        {6, false, TT_LOWER, false, true},
        {6, false, TT_UPPER, false, false},
        {6, false, TT_LOWER, true, false},  // the table has a move to try
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.d) + " null " + std::to_string(c.nullAllowed) +
                     " planted " + std::to_string(c.planted) + " move " +
                     std::to_string(c.withMove));
        loadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        hashClear(0);
        if (c.planted >= 0)
            hashStore(0, 0, std::uint8_t(c.planted), c.withMove ? makeMossa(MT_PAWN, 12, 28) : 0);
        std::memset(killer, 0, sizeof killer);
        std::memset(history, 0, sizeof history);
        LineRecord line{};
        EXPECT_EQ(search(mainThread, std::int16_t(c.d), 1, -19502, -19501, line, 19999, c.nullAllowed, false, 5),
                  -19501);
        EXPECT_EQ(killer[0][0] != 0, c.internal);
    }
}

}  // namespace
}  // namespace vendolino
