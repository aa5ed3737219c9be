// Copy-make: incremental key and balance against the from-scratch
// computations over random games, take-back, the flip, and the fixed
// cases of single moves.
#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "eval/values.h"

using namespace vendolino;

namespace {

std::uint64_t rng = 0x9E3779B97F4A7C15ULL;
std::uint32_t nextRandom() {
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return std::uint32_t(rng >> 16);
}

bool sameRecord(const Scacchiera& a, const Scacchiera& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Plays random legal moves from the current position, checking every
// record on the way; stops at mate, stalemate or after maxPlies.
void randomGame(int maxPlies) {
    for (int ply = 0; ply < maxPlies; ++ply) {
        Mossa moves[MAX_CAPTURES + MAX_QUIETS];
        int count = 0;
        genLegalMoves(moves, count);
        if (count == 0) return;
        const Mossa m = moves[nextRandom() % count];
        const Scacchiera before = *currentPosition;
        makeMove(m);
        ASSERT_EQ(currentPosition->key, computeKey()) << "move " << std::hex << m;
        ASSERT_EQ(currentPosition->score, easyVal()) << "move " << std::hex << m;
        ASSERT_EQ(oppKingAttacked(), 0u);
        Scacchiera flipped = *currentPosition;
        flipPosition(&flipped);
        flipPosition(&flipped);
        ASSERT_TRUE(sameRecord(flipped, *currentPosition));
        // The fast variant changes the same bitboards and counters.
        takeBack();
        ASSERT_TRUE(sameRecord(before, *currentPosition));
        makeMoveFast(m);
        const Scacchiera fast = *currentPosition;
        takeBack();
        makeMove(m);
        const Scacchiera& full = *currentPosition;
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
    }
}

}  // namespace

TEST(MakeMove, RandomGamesFromTheStart) {
    for (int game = 0; game < 300; ++game) {
        setStartPosition();
        randomGame(200);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(MakeMove, DoublePushSetsEnPassantFileAndKey) {
    setStartPosition();
    makeMove(makeMossa(MT_PAWN, sq("e2"), sq("e4")));
    EXPECT_EQ(currentPosition->epFile, 4);
    EXPECT_EQ(currentPosition->fifty, 0);
    EXPECT_EQ(currentPosition->flags, 0x80);
    EXPECT_EQ(currentPosition->key, computeKey());
    EXPECT_EQ(currentPosition - PositionStack, 1);
}

TEST(MakeMove, TakeBackAtRecordZeroStays) {
    setStartPosition();
    takeBack();
    EXPECT_EQ(currentPosition, PositionStack);
}

// Knights out and back: the record repeats every four plies.
TEST(MakeMove, RepetitionCount) {
    setStartPosition();
    const Mossa cycle[4] = {makeMossa(MT_KNIGHT, sq("g1"), sq("f3")), makeMossa(MT_KNIGHT, sq("g1"), sq("f3")),
                            makeMossa(MT_KNIGHT, sq("f3"), sq("g1")), makeMossa(MT_KNIGHT, sq("f3"), sq("g1"))};
    for (const Mossa m : cycle) makeMove(m);
    EXPECT_EQ(currentPosition->flags & REP_MASK, 1);
    for (const Mossa m : cycle) makeMove(m);
    EXPECT_EQ(currentPosition->flags & REP_MASK, 2);
    EXPECT_EQ(currentPosition->key, PositionStack[0].key);
}

TEST(MakeMove, InvalidTypePushesUnchangedCopy) {
    setStartPosition();
    makeMoveFast(makeMossa(7, sq("e2"), sq("e4")));
    EXPECT_EQ(currentPosition - PositionStack, 1);
    EXPECT_TRUE(sameRecord(PositionStack[0], PositionStack[1]));
}
