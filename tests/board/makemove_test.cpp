// Copy-make: incremental key and balance against the from-scratch
// computations over random games, take-back, the flip, and the fixed
// cases of single moves.
#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/values.h"
#include "support/board_util.h"

using namespace vendolino;

namespace {

vendolino::testing::Random rng{0x9E3779B97F4A7C15ULL};

bool sameRecord(const Scacchiera& a, const Scacchiera& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Plays random legal moves from the current position, checking every
// record on the way; stops at mate, stalemate or after maxPlies.
void randomGame(int maxPlies) {
    vendolino::testing::playRandomGame(rng, maxPlies, [](Mossa m) {
        if (!m) return;
        const Scacchiera before = *currentPosition;
        makeMove(gameStack, m);
        ASSERT_EQ(currentPosition->key, computeKey()) << "move " << std::hex << m;
        ASSERT_EQ(currentPosition->score, easyVal()) << "move " << std::hex << m;
        ASSERT_EQ(oppKingAttacked(), 0u);
        Scacchiera flipped = *currentPosition;
        flipPosition(&flipped);
        flipPosition(&flipped);
        ASSERT_TRUE(sameRecord(flipped, *currentPosition));
        // The fast variant changes the same bitboards and counters.
        takeBack(gameStack);
        ASSERT_TRUE(sameRecord(before, *currentPosition));
        makeMoveFast(gameStack, m);
        const Scacchiera fast = *currentPosition;
        takeBack(gameStack);
        makeMove(gameStack, m);
        const Scacchiera full = *currentPosition;
        takeBack(gameStack);
        ASSERT_EQ(fast.own, full.own);
        ASSERT_EQ(fast.plane1, full.plane1);
        ASSERT_EQ(fast.plane2, full.plane2);
        ASSERT_EQ(fast.plane4, full.plane4);
        ASSERT_EQ(fast.castle, full.castle);
        ASSERT_EQ(fast.epFile, full.epFile);
        ASSERT_EQ(fast.fifty, full.fifty);
        ASSERT_EQ(fast.flags, full.flags);
        ASSERT_EQ(fast.key, before.key);
        ASSERT_EQ(fast.score, -before.score);
    });
}

}  // namespace

TEST(MakeMove, RandomGamesFromTheStart) {
    for (int game = 0; game < 300; ++game) {
        setStartPosition();
        randomGame(200);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Games from the console's test positions, colour-mirrored twins
// included: thousands of games through every move type.
TEST(MakeMove, RandomGamesFromVariedStarts) {
    for (const char* fen : vendolino::testing::seedPositions()) {
        for (int game = 0; game < 80; ++game) {
            setStartPosition();
            ASSERT_EQ(loadFen(fen), 1) << fen;
            if (game % 2) {
                // A bare flip hands the move to the other side; the key is
                // then computed afresh.
                flipPosition(currentPosition);
                if (oppKingAttacked()) continue;
                currentPosition->epFile = EP_NONE;
                currentPosition->key = computeKey();
            }
            randomGame(150);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(MakeMove, DoublePushSetsEnPassantFileAndKey) {
    setStartPosition();
    makeMove(gameStack, makeMossa(MT_PAWN, sq("e2"), sq("e4")));
    EXPECT_EQ(currentPosition->epFile, 4);
    EXPECT_EQ(currentPosition->fifty, 0);
    EXPECT_EQ(currentPosition->flags, 0x80);
    EXPECT_EQ(currentPosition->key, computeKey());
    EXPECT_EQ(currentPosition - PositionStack, 1);
}

TEST(MakeMove, TakeBackAtRecordZeroStays) {
    setStartPosition();
    takeBack(gameStack);
    EXPECT_EQ(currentPosition, PositionStack);
}

// Knights out and back: the record repeats every four plies.
TEST(MakeMove, RepetitionCount) {
    setStartPosition();
    const Mossa cycle[4] = {makeMossa(MT_KNIGHT, sq("g1"), sq("f3")), makeMossa(MT_KNIGHT, sq("g1"), sq("f3")),
                            makeMossa(MT_KNIGHT, sq("f3"), sq("g1")), makeMossa(MT_KNIGHT, sq("f3"), sq("g1"))};
    for (const Mossa m : cycle) makeMove(gameStack, m);
    EXPECT_EQ(currentPosition->flags & REP_MASK, 1);
    for (const Mossa m : cycle) makeMove(gameStack, m);
    EXPECT_EQ(currentPosition->flags & REP_MASK, 2);
    EXPECT_EQ(currentPosition->key, PositionStack[0].key);
}

TEST(MakeMove, InvalidTypePushesUnchangedCopy) {
    setStartPosition();
    makeMoveFast(gameStack, makeMossa(7, sq("e2"), sq("e4")));
    EXPECT_EQ(currentPosition - PositionStack, 1);
    EXPECT_TRUE(sameRecord(PositionStack[0], PositionStack[1]));
}

TEST(MakeMove, RepetitionWithBishops) {
    setStartPosition();
    ASSERT_EQ(loadFen("2b1k3/3p4/8/8/8/8/3P4/2B1K3 w - - 0 1"), 1);
    // Out and back, twice.
    const Mossa moves[4] = {makeMossa(MT_BISHOP, sq("c1"), sq("a3")), makeMossa(MT_BISHOP, sq("c1"), sq("a3")),
                            makeMossa(MT_BISHOP, sq("a3"), sq("c1")), makeMossa(MT_BISHOP, sq("a3"), sq("c1"))};
    for (const Mossa m : moves) makeMove(gameStack, m);
    EXPECT_EQ(currentPosition->flags & REP_MASK, 1);
    for (const Mossa m : moves) makeMove(gameStack, m);
    EXPECT_EQ(currentPosition->flags & REP_MASK, 2);
    // A pawn move is irreversible: the count starts again.
    makeMove(gameStack, makeMossa(MT_PAWN, sq("d2"), sq("d3")));
    EXPECT_EQ(currentPosition->flags & REP_MASK, 0);
    EXPECT_EQ(currentPosition->fifty, 0);
}

struct RightsCase {
    const char* fen;
    Mossa move;
    std::uint8_t castle;  // in the new record, the opponent's view
};

TEST(MakeMove, CastlingRights) {
    const RightsCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", makeMossa(MT_ROOK, 7, 15), 0x13},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", makeMossa(MT_ROOK, 0, 8), 0x23},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", makeMossa(MT_KING, 4, 12), 0x03},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", MOVE_CASTLE_SHORT, 0x03},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", MOVE_CASTLE_LONG, 0x03},
        // the rook on h1 takes the rook on h8: both short rights go
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", makeMossa(MT_ROOK_CAPTURE, 7, 63), 0x11},
        // promotion with capture on a8 clears the opponent's long right
        {"r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", makeMossa(MT_PROMOTION_CAPTURE, 49, 56, QUEEN), 0x00},
        {"r3k2r/1P6/8/8/8/8/8/4K3 w kq - 0 1", makeMossa(MT_PROMOTION_CAPTURE, 49, 56, KNIGHT), 0x02},
        // black to move: its own view
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", makeMossa(MT_ROOK, 7, 15), 0x13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), 1);
        makeMove(gameStack, c.move);
        EXPECT_EQ(currentPosition->castle, c.castle);
        EXPECT_EQ(currentPosition->key, computeKey());
        EXPECT_EQ(currentPosition->score, easyVal());
    }
}

TEST(MakeMove, CastlingMovesKingAndRook) {
    setStartPosition();
    ASSERT_EQ(loadFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1"), 1);
    makeMove(gameStack, MOVE_CASTLE_SHORT);
    // Black to move: white's king and rook are the opponent's, mirrored.
    const Scacchiera* p = currentPosition;
    EXPECT_EQ(pieceOn(p, sq("g8")), KING);
    EXPECT_EQ(pieceOn(p, sq("f8")), ROOK);
    EXPECT_EQ(pieceOn(p, sq("e8")), EMPTY);
    EXPECT_EQ(pieceOn(p, sq("h8")), EMPTY);
    EXPECT_EQ(p->fifty, 6);
    EXPECT_EQ(p->castle, 0x03);
}

TEST(MakeMove, EnPassantRemovesThePawn) {
    setStartPosition();
    ASSERT_EQ(loadFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 7 1"), 1);
    makeMove(gameStack, makeMossa(MT_EN_PASSANT, sq("e5"), sq("d6")));
    const Scacchiera* p = currentPosition;
    EXPECT_EQ(p->fifty, 0);
    EXPECT_EQ(p->epFile, EP_NONE);
    EXPECT_EQ(std::popcount(pawns(p)), 1);
    EXPECT_EQ(pieceOn(p, sq("d6") ^ 56), PAWN);
    EXPECT_EQ(pieceOn(p, sq("d5") ^ 56), EMPTY);
    EXPECT_EQ(p->score, easyVal());
    EXPECT_EQ(p->key, computeKey());
}

TEST(MakeMove, QuietMovesCountTheFiftyRule) {
    setStartPosition();
    ASSERT_EQ(loadFen("4k3/8/8/8/8/8/4P3/4K1N1 w - - 255 1"), 1);
    makeMove(gameStack, makeMossa(MT_KNIGHT, sq("g1"), sq("f3")));
    EXPECT_EQ(currentPosition->fifty, 0);  // 8-bit counter wraps
    takeBack(gameStack);
    currentPosition->fifty = 10;
    makeMove(gameStack, makeMossa(MT_KNIGHT, sq("g1"), sq("f3")));
    EXPECT_EQ(currentPosition->fifty, 11);
}
