// Move generation: counts, the exact order of every generator on small
// positions, the ordering scores, and check-related generators against
// what making the moves shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "support/board_util.h"
#include "support/fen_mirror.h"

using namespace vendolino;
using vendolino::testing::loadPosition;
using vendolino::testing::moveName;
using vendolino::testing::names;
using vendolino::testing::scores;
using Names = std::vector<std::string>;

namespace {

Names legalNames() {
    Mossa moves[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genLegalMoves(moves, count);
    return names(moves, count);
}

}  // namespace

TEST(MoveGen, StartPosition) {
    setStartPosition();
    MoveList quiet;
    CaptureList captures;
    clearMoveList(quiet);
    clearCaptureList(captures);
    genQuiet(quiet);
    genCaptures(captures);
    EXPECT_EQ(quiet.count, 20);
    EXPECT_EQ(captures.count, 0);
    EXPECT_EQ(legalNames().size(), 20u);
    EXPECT_EQ(checkers(), 0u);
    EXPECT_EQ(oppKingAttacked(), 0u);
}

// Castling first (long, short), then king, queen, rook, bishop, knight
// moves, then pawn pushes single before double; squares low to high.
TEST(MoveGen, QuietOrder) {
    loadPosition("4k3/8/8/8/8/8/3P2N1/R3K2R w KQ - 0 1");
    MoveList list;
    clearMoveList(list);
    genQuiet(list);
    const Names expected = {"e1c1", "e1g1", "e1d1", "e1f1", "e1e2", "e1f2", "a1b1", "a1c1", "a1d1",
                            "a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "h1f1", "h1g1",
                            "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8", "g2e3", "g2f4",
                            "g2h4", "d2d3", "d2d4"};
    EXPECT_EQ(names(list), expected);
    MoveList pieces;
    clearMoveList(pieces);
    genPieceQuiet(pieces);
    EXPECT_EQ(names(pieces), Names(expected.begin(), expected.end() - 2));
    EXPECT_EQ(list.moves[0], MOVE_CASTLE_LONG);
    EXPECT_EQ(list.moves[1], MOVE_CASTLE_SHORT);
}

// En passant, promotions by capture, promotions by push, then captures by
// pawn, knight, bishop, rook, queen, king, with their scores.
TEST(MoveGen, CaptureOrderAndScores) {
    loadPosition("1r2k3/P7/8/3pP3/4n3/3Q1B2/8/3RK3 w - d6 0 1");
    CaptureList list;
    clearCaptureList(list);
    genCaptures(list);
    const Names expected = {"e5d6", "a7b8q", "a7b8r", "a7b8b", "a7b8n", "a7a8q", "a7a8r", "a7a8b",
                            "a7a8n", "f3e4", "d3e4", "d3d5"};
    EXPECT_EQ(names(list), expected);
    const std::vector<int> expectedScores = {21, 85, -1, -2, -3, 85, -1, -2, -3, 35, 33, 17};
    EXPECT_EQ(scores(list), expectedScores);
    CaptureList noEp;
    clearCaptureList(noEp);
    genCapturesNoEp(noEp);
    EXPECT_EQ(names(noEp), Names(expected.begin() + 1, expected.end()));
}

// A seventh-rank pawn with a free square ahead and a piece to take: four
// captures then four pushes, each queen, rook, bishop, knight.
TEST(MoveGen, PromotionGroups) {
    loadPosition("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    CaptureList list;
    clearCaptureList(list);
    genCaptures(list);
    ASSERT_EQ(list.count, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(moveType(list.entries[i].move), i < 4 ? MT_PROMOTION_CAPTURE : MT_PROMOTION);
        EXPECT_EQ(list.entries[i].score, (std::vector<int>{85, -1, -2, -3})[i % 4]);
        EXPECT_EQ(movePromotion(list.entries[i].move), (std::vector<int>{5, 4, 3, 2})[i % 4]);
    }
}

TEST(MoveGen, PawnQuiet) {
    loadPosition("4k3/1P6/8/8/8/8/P3P3/4K3 w - - 0 1");
    CaptureList list;
    clearCaptureList(list);
    genPawnQuiet(list);
    const Names expected = {"b7b8q", "b7b8r", "b7b8b", "b7b8n", "a2a3", "a2a4", "e2e3", "e2e4"};
    EXPECT_EQ(names(list), expected);
    const std::vector<int> expectedScores = {85, -1, -2, -3, 0, 0, 0, 0};
    EXPECT_EQ(scores(list), expectedScores);
}

struct CastleCase {
    const char* fen;
    bool longCastle, shortCastle;
};

TEST(MoveGen, CastlingConditions) {
    const CastleCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},
        // bishop on a6 attacks f1: no short castle
        {"4k3/8/b7/8/8/8/8/R3K2R w KQ - 0 1", true, false},
        // rook on b8 attacks only b1: long castle stays
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},
        // rook on d8 attacks d1
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},
        // king in check from e8
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false},
        // knight on e3 attacks g2 and c2 ... and d1, f1
        {"4k3/8/8/8/8/4n3/8/R3K2R w KQ - 0 1", false, false},
        // knight on h3 attacks g1
        {"4k3/8/8/8/8/7n/8/R3K2R w KQ - 0 1", true, false},
        // pawn on c2 attacks d1 (and b1)
        {"4k3/8/8/8/8/8/2p5/R3K2R w KQ - 0 1", false, true},
        // pawn on a2 attacks b1 only
        {"4k3/8/8/8/8/8/p7/R3K2R w KQ - 0 1", true, true},
        // b1 occupied
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", false, true},
        // g1 occupied
        {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        MoveList list;
        clearMoveList(list);
        genQuiet(list);
        const Mossa* begin = list.moves;
        const Mossa* end = list.moves + list.count;
        EXPECT_EQ(std::find(begin, end, MOVE_CASTLE_LONG) != end, c.longCastle);
        EXPECT_EQ(std::find(begin, end, MOVE_CASTLE_SHORT) != end, c.shortCastle);
    }
}

// Evasions in generation order: captures of the checker (queen, rook,
// bishop, knight, en passant, pawns, king), then blocks (pieces, pawn
// pushes onto the line), then king steps; promotions capture first and push
// second, whatever the order of the pawns. In double check only the king.
TEST(MoveGen, Evasions) {
    struct Case {
        const char* fen;
        int checkers;
        Names captures;
        Names quiets;
        std::vector<int> scores;  // empty: not checked
    };
    const Case cases[] = {
        // knight f3 and rook h1
        {"4k3/8/8/8/8/5n2/8/R3K2r w Q - 0 1", 2, {}, {"e1d1", "e1d2", "e1e2", "e1f2"}, {}},
        // e2 lies on the checking line; d1 and f1 are offered and the knight blocks
        {"4r1k1/8/8/8/8/8/3n1N2/4K3 w - - 0 1", 1, {"e1d2"}, {"f2e4", "e1d1", "e1f1"}, {}},
        {"K2r4/1PP1P3/8/8/8/8/8/7k w - - 0 1", 1,
         {"c7d8q", "c7d8r", "c7d8b", "c7d8n", "e7d8q", "e7d8r", "e7d8b", "e7d8n", "b7b8q", "b7b8r", "b7b8b",
          "b7b8n", "c7c8q", "c7c8r", "c7c8b", "c7c8n"},
         {"a8a7"}, {}},
        {"6k1/8/8/2pP4/Qb6/P7/N1P4R/4K3 w - c6 0 1", 1, {"a4b4", "a2b4", "d5c6", "a3b4"},
         {"h2d2", "a2c3", "c2c3", "e1d1", "e1f1", "e1e2", "e1f2"}, {49, 52, 21, 53}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        ASSERT_EQ(std::popcount(checkers()), c.checkers);
        CaptureList captures;
        MoveList quiets;
        genEvasions(checkers(), captures, quiets);
        EXPECT_EQ(names(captures), c.captures);
        EXPECT_EQ(names(quiets), c.quiets);
        if (!c.scores.empty()) {
            EXPECT_EQ(scores(captures), c.scores);
        }
    }
}

// Every legal move is among the evasions when in check.
TEST(MoveGen, EvasionsCoverTheLegalMoves) {
    for (const char* fen : vendolino::testing::seedPositions()) {
        loadPosition(fen);
        vendolino::testing::Random rng{0x51ED2701ULL};
        vendolino::testing::playRandomGame(rng, 200, [&](Mossa) {
            if (!checkers()) return;
            const Names legal = legalNames();
            CaptureList captures;
            MoveList quiets;
            genEvasions(checkers(), captures, quiets);
            Names offered = names(captures);
            for (const auto& n : names(quiets)) offered.push_back(n);
            for (const auto& n : legal)
                EXPECT_NE(std::find(offered.begin(), offered.end(), n), offered.end()) << fen << " " << n;
        });
    }
}

// Captures in pick order (highest score first, the first of equals), then
// the quiet moves from the last generated to the first.
TEST(MoveGen, AllMovesOrder) {
    loadPosition("4k3/8/8/3p4/4P3/8/8/R3K3 w Q - 0 1");
    Mossa moves[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genAllMoves(moves, count);
    const Names all = names(moves, count);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], "e4d5");
    EXPECT_EQ(all[1], "e4e5");
    EXPECT_EQ(all.back(), "e1c1");
    MoveList quiet;
    clearMoveList(quiet);
    genQuiet(quiet);
    Names reversed = names(quiet);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(Names(all.begin() + 1, all.end()), reversed);

    loadPosition("1r2k3/P7/8/3pP3/4n3/3Q1B2/8/3RK3 w - d6 0 1");
    genAllMoves(moves, count);
    // Each pick moves the last entry into the hole, which reorders equals.
    const Names picked = names(moves, 13);
    EXPECT_EQ(picked, (Names{"a7b8q", "a7a8q", "f3e4", "d3e4", "e5d6", "d3d5", "a7a8r", "a7b8r",
                             "a7a8b", "a7b8b", "a7b8n", "a7a8n", "e5e6"}));
}

TEST(MoveGen, LegalCapturesDropKingCaptures) {
    // White to move in check, flipped: black may take the king. Such a
    // position cannot be loaded, only reached by a bare flip.
    loadPosition("4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1");
    flipPosition(currentPosition);
    CaptureList out;
    clearCaptureList(out);
    genLegalCaptures(out);
    EXPECT_EQ(names(out), Names{});
    CaptureList pseudo;
    clearCaptureList(pseudo);
    genCaptures(pseudo);
    EXPECT_EQ(names(pseudo), (Names{"e2e1"}));

    loadPosition("4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1");
    clearCaptureList(out);
    genLegalCaptures(out);
    EXPECT_EQ(names(out), (Names{"e1e2"}));
    EXPECT_EQ(out.entries[0].score, 16 * ROOK);
}

TEST(MoveGen, RootMovesFollowLegalMoves) {
    loadPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    Mossa moves[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genLegalMoves(moves, count);
    EXPECT_EQ(count, 48);
    RootMove root[MAX_ROOT_MOVES];
    int rootCount = 0;
    genLegalRootMoves(root, rootCount);
    ASSERT_EQ(rootCount, count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(root[i].move, moves[i]);
}

// Quiet checks: every generated move is a quiet move of the position; and
// every legal quiet move that checks with the moved piece, or uncovers a
// check by moving a knight, pawn or king, is generated.
TEST(MoveGen, QuietChecks) {
    struct Case {
        const char* fen;
        Names checks;
    };
    const Case cases[] = {
        {"6k1/8/8/8/8/8/8/R3K3 w - - 0 1", {"a1a8"}},
        // the knight uncovers the rook
        {"6k1/8/8/8/8/8/6N1/4K1R1 w - - 0 1", {"g2e3", "g2f4", "g2h4"}},
        // only the double push reaches a checking square
        {"8/8/8/4k3/8/8/3P4/4K3 w - - 0 1", {"d2d4"}},
        // rook moves first, castling after them
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", {"h1f1", "h1h8", "e1g1"}},
        // direct checks by queen and pawn, then the uncovering pieces: the
        // king and the knight in front of a rook and a bishop; the second
        // own piece on each of those lines (knight e2, pawn b5) is not moved
        {"4k3/8/2NP4/1P6/B7/4K3/4N3/4R2Q w - - 0 1",
         {"h1e4", "h1h5", "h1h8", "d6d7", "e3d2", "e3f2", "e3d3", "e3f3", "e3d4", "e3e4", "e3f4",
          "c6b4", "c6d4", "c6a5", "c6e5", "c6a7", "c6e7", "c6b8", "c6d8"}},
        // a rook in front of the bishop moves everywhere, its direct checks
        // coming again among them; the pawn in front of the queen pushes
        {"7k/8/8/8/3R4/7P/8/B1K4Q w - - 0 1",
         {"h1a8", "d4h4", "d4d8", "d4d1", "d4d2", "d4d3", "d4a4", "d4b4", "d4c4", "d4e4", "d4f4",
          "d4g4", "d4h4", "d4d5", "d4d6", "d4d7", "d4d8", "h3h4"}},
    };
    MoveList checks;
    for (const auto& c : cases) {
        loadPosition(c.fen);
        clearMoveList(checks);
        genQuietChecks(checks);
        EXPECT_EQ(names(checks), c.checks) << c.fen;
    }

    for (const char* fen : vendolino::testing::seedPositions()) {
        loadPosition(fen);
        vendolino::testing::Random rng{0xC4EC4ULL};
        int ply = 0;
        vendolino::testing::playRandomGame(rng, 120, [&](Mossa next) {
            if (!next) return;
            Mossa moves[MAX_CAPTURES + MAX_QUIETS];
            int count = 0;
            genLegalMoves(moves, count);
            MoveList quiet;
            clearMoveList(quiet);
            genQuiet(quiet);
            clearMoveList(checks);
            genQuietChecks(checks);
            const Names quietNames = names(quiet), checkNames = names(checks);
            for (const auto& n : checkNames)
                ASSERT_NE(std::find(quietNames.begin(), quietNames.end(), n), quietNames.end()) << fen << " " << n;
            for (int i = 0; i < count; ++i) {
                const Mossa m = moves[i];
                const int type = moveType(m);
                if (type & 8 || type == MT_PROMOTION || type == MT_CASTLE_SHORT || type == MT_CASTLE_LONG) continue;
                const std::string name = moveName(m);
                makeMove(gameStack, m);
                const TBB by = checkers();
                takeBack(gameStack);
                if (!by) continue;
                // The moved piece now stands on the mirrored to-square.
                const bool direct = (by >> (moveTo(m) ^ 56)) & 1;
                const bool leaper = type == MT_KNIGHT || type == MT_PAWN || type == MT_KING;
                if (direct || leaper) {
                    EXPECT_NE(std::find(checkNames.begin(), checkNames.end(), name), checkNames.end())
                        << fen << " ply " << ply << " " << name;
                }
            }
            ++ply;
        });
    }
}

// Any material is accepted as long as each side has one king: the lists
// then hold what fits and nothing is written past their end.
TEST(MoveGen, CrowdedBoardsStayInsideTheLists) {
    const std::string crowded[] = {
        "6qk/6qq/qqqqqqqq/QQQQQQQQ/qqqqqqqq/QQQQQQQQ/qqqqqqqq/KQQQQQQQ w - - 0 1",
        vendolino::testing::mirrorFen("6qk/6qq/qqqqqqqq/QQQQQQQQ/qqqqqqqq/QQQQQQQQ/qqqqqqqq/KQQQQQQQ w - - 0 1"),
        "6bk/6pp/8/Q1Q1Q1Q1/1Q1Q1Q1Q/Q1Q1Q1Q1/1Q1Q1Q1Q/K7 w - - 0 1",
    };
    for (const auto& fen : crowded) {
        SCOPED_TRACE(fen);
        loadPosition(fen.c_str());
        CaptureList captures;
        MoveList quiets;
        clearCaptureList(captures);
        clearMoveList(quiets);
        genCaptures(captures);
        genQuiet(quiets);
        EXPECT_LE(captures.count, MAX_CAPTURES);
        EXPECT_LE(quiets.count, MAX_QUIETS);
        if (checkers()) genEvasions(checkers(), captures, quiets);
        clearMoveList(quiets);
        genQuietChecks(quiets);
        Mossa moves[MAX_CAPTURES + MAX_QUIETS];
        int count = 0;
        genLegalMoves(moves, count);
        RootMove root[MAX_ROOT_MOVES];
        genLegalRootMoves(root, count);
        EXPECT_LE(count, MAX_ROOT_MOVES);
        clearCaptureList(captures);
        genLegalCaptures(captures);
        EXPECT_LE(captures.count, MAX_CAPTURES);
    }
    loadPosition("6qk/6qq/qqqqqqqq/QQQQQQQQ/qqqqqqqq/QQQQQQQQ/qqqqqqqq/KQQQQQQQ w - - 0 1");
    CaptureList captures;
    clearCaptureList(captures);
    genCaptures(captures);
    EXPECT_EQ(captures.count, MAX_CAPTURES);  // more captures exist than fit
}
