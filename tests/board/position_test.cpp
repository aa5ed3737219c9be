// The position record: flip, repetition walk, mating material and the
// slide of the game history at the stack bound.
#include "board/position.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vendolino {
namespace {

// Spreads the three bits of a piece code over the planes, so code 5 sets plane1 and plane4. An
// opponent piece is in the planes but not in own. Bits are only ORed in, so the square must be
// empty beforehand or two codes would merge.
void put(Scacchiera& p, int sq, int code, bool mine) {
    const TBB b = TBB(1) << sq;
    if (code & 1) p.plane1 |= b;
    if (code & 2) p.plane2 |= b;
    if (code & 4) p.plane4 |= b;
    if (mine) p.own |= b;
}

// The start position with the side to move on the two lowest ranks. Each plane reads the same with
// its bytes reversed, so a flip must leave planes and own unchanged.
Scacchiera startRecord() {
    Scacchiera p{};
    p.own = 0x000000000000FFFFULL;
    p.plane1 = 0x2CFF00000000FF2CULL;
    p.plane2 = 0x7600000000000076ULL;
    p.plane4 = 0x9900000000000099ULL;
    p.castle = 0x33;
    p.epFile = EP_NONE;
    return p;
}

// A flip toggles the top bit of flags (5 becomes 0x85) and negates the score, while key, epFile
// and fifty stay. A second flip restores the record.
TEST(Position, FlipMirrorsTheBoard) {
    Scacchiera p = startRecord();
    p.key = 0x1234;
    p.epFile = 3;
    p.fifty = 7;
    p.score = 25;
    p.flags = 5;
    flipPosition(&p);
    EXPECT_EQ(p.own, 0x000000000000FFFFULL);
    EXPECT_EQ(p.plane1, 0x2CFF00000000FF2CULL);
    EXPECT_EQ(p.plane2, 0x7600000000000076ULL);
    EXPECT_EQ(p.plane4, 0x9900000000000099ULL);
    EXPECT_EQ(p.flags, 0x85);
    EXPECT_EQ(p.score, -25);
    EXPECT_EQ(p.key, 0x1234u);
    EXPECT_EQ(p.epFile, 3);
    EXPECT_EQ(p.fifty, 7);
    flipPosition(&p);
    const Scacchiera q = startRecord();
    EXPECT_EQ(p.own, q.own);
    EXPECT_EQ(p.castle, 0x33);
    EXPECT_EQ(p.flags, 5);
    EXPECT_EQ(p.score, 25);

    // an own knight on b1 becomes an opponent knight on b8
    Scacchiera k{};
    // Asymmetric data shows what the start position hides: square 1 goes to 57, the king on 60
    // goes to 4 and becomes the sole own piece, and the castle nibbles swap from 0x21 to 0x12.
    put(k, 1, KNIGHT, true);
    put(k, 60, KING, false);
    k.castle = 0x21;
    flipPosition(&k);
    EXPECT_EQ(pieceOn(&k, 57), KNIGHT);
    EXPECT_EQ(k.own, TBB(1) << 4);
    EXPECT_EQ(k.castle, 0x12);
}

// The tests write the global stack directly. TearDown resets the pointer but leaves the records,
// so each test fills what it needs.
class Repetition : public ::testing::Test {
protected:
    // Records 0..n-1 cycle through four placements (A B C D A ...), the
    // last irreversible move at record `reset`.
    void fill(int n, int reset) {
        for (int i = 0; i < n; ++i) {
            Scacchiera& p = PositionStack[i];
            p = Scacchiera{};
            put(p, 4, KING, true);
            put(p, 60, KING, false);
            // The rook's square, 8 to 11, tells the placements apart. The cycle length is even, so
            // equal placements have the same side to move.
            put(p, 8 + (i % 4), ROOK, true);
            p.fifty = std::uint8_t(i < reset ? i : i - reset);
            p.flags = std::uint8_t((i & 1) ? FLAG_BLACK : 0);
        }
    }
    // Has checkRepetition store the count in the record's flags, then masks out the other bits.
    // The tests visit records in ascending order first, so earlier ones already carry their
    // counts.
    int countAt(int i) {
        currentPosition = PositionStack + i;
        checkRepetition();
        return currentPosition->flags & REP_MASK;
    }
    void TearDown() override { currentPosition = PositionStack; }
};

// Record 12 shares its placement with 8, 4 and 0, hence a count of 3.
TEST_F(Repetition, CountsEarlierOccurrencesOfTheSameSide) {
    fill(13, 0);
    for (int i = 0; i < 13; ++i) countAt(i);
    EXPECT_EQ(countAt(3), 0);
    EXPECT_EQ(countAt(4), 1);
    EXPECT_EQ(countAt(8), 2);
    EXPECT_EQ(countAt(12), 3);
    EXPECT_EQ(PositionStack[12].flags & FLAG_BLACK, 0);

    // the same pieces with the other side to move are never compared
    PositionStack[5] = PositionStack[4];
    // A clock of 5 reaches back to record 0, so the matching records 4 and 0 are in range and
    // differ just in the side to move.
    PositionStack[5].fifty = 5;
    PositionStack[5].flags = FLAG_BLACK;
    EXPECT_EQ(countAt(5) & REP_MASK, 0);

    // the walk stops at the last irreversible move
    fill(13, 6);
    // Record 8 has clock 2 and cannot reach its twin at 4. Record 12 has clock 6, so it finds 8
    // but not 4 or 0.
    for (int i = 6; i < 13; ++i) countAt(i);
    EXPECT_EQ(countAt(8), 0);
    EXPECT_EQ(countAt(10), 1);
    EXPECT_EQ(countAt(12), 1);
}

TEST_F(Repetition, LargeClockNeverWalksBelowTheFirstRecord) {
    fill(3, 0);
    // A clock of 200 at index 2 points far below the array; the copy in record 0 must still be
    // found.
    PositionStack[2].fifty = 200;
    PositionStack[0] = PositionStack[2];
    EXPECT_EQ(countAt(2), 1);
    PositionStack[0].fifty = 250;
    EXPECT_EQ(countAt(0), 0);
}

TEST(Position, MatingMaterial) {
    struct Case {
        const char* name;
        int ownKing, oppKing;
        int ownPiece, ownSq, oppPiece, oppSq;
        int expected;
    };
    // With bishop against knight the result turns on a king standing on the edge: squares 0 and 63
    // give 1, the central 27 and 36 give 0.
    const Case cases[] = {
        {"K v K", 27, 36, EMPTY, 0, EMPTY, 0, 0},
        {"K+N v K", 27, 36, KNIGHT, 20, EMPTY, 0, 0},
        {"K+N v K, king on the edge", 0, 36, KNIGHT, 20, EMPTY, 0, 0},
        {"K+R v K", 27, 36, ROOK, 20, EMPTY, 0, 1},
        {"K+B v K+N centre", 27, 36, BISHOP, 20, KNIGHT, 45, 0},
        {"K+B v K+N own king on edge", 0, 36, BISHOP, 20, KNIGHT, 45, 1},
        {"K+B v K+N opponent king on edge", 27, 63, BISHOP, 20, KNIGHT, 45, 1},
        {"K v K+P", 27, 36, EMPTY, 0, PAWN, 45, 1},
        {"K v K+Q", 27, 36, EMPTY, 0, QUEEN, 45, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scacchiera p{};
        put(p, c.ownKing, KING, true);
        put(p, c.oppKing, KING, false);
        if (c.ownPiece) put(p, c.ownSq, c.ownPiece, true);
        if (c.oppPiece) put(p, c.oppSq, c.oppPiece, false);
        PositionStack[0] = p;
        currentPosition = PositionStack;
        EXPECT_EQ(hasMatingMaterial(), c.expected);
    }
    // two minor pieces on one side are enough
    Scacchiera p{};
    put(p, 27, KING, true);
    put(p, 36, KING, false);
    put(p, 20, KNIGHT, true);
    put(p, 21, BISHOP, true);
    // currentPosition still points at this record from the loop above.
    PositionStack[0] = p;
    EXPECT_EQ(hasMatingMaterial(), 1);
}

TEST_F(Repetition, HistorySlidesDownAtTheBound) {
    // the last irreversible move at 300, then a cycle of four placements
    fill(GAME_STACK_LIMIT + 1, 300);
    // Each key holds its record's index, which shows later where a record came from.
    for (int i = 0; i <= GAME_STACK_LIMIT; ++i) PositionStack[i].key = std::uint64_t(i);

    // One record below the bound nothing may move.
    currentPosition = PositionStack + GAME_STACK_LIMIT - 1;
    makeRoomForGameMove();
    EXPECT_EQ(currentPosition, PositionStack + GAME_STACK_LIMIT - 1);

    for (int i = 300; i < GAME_STACK_LIMIT; ++i) countAt(i);
    const int before = countAt(GAME_STACK_LIMIT);
    EXPECT_EQ(before, (GAME_STACK_LIMIT - 300) / 4);
    currentPosition = PositionStack + GAME_STACK_LIMIT;
    makeRoomForGameMove();
    // The newest KEPT_HISTORY records move to the bottom, so the current one lands at index
    // KEPT_HISTORY - 1 and the oldest kept one at 0.
    ASSERT_EQ(currentPosition, PositionStack + KEPT_HISTORY - 1);
    EXPECT_EQ(currentPosition->key, std::uint64_t(GAME_STACK_LIMIT));
    EXPECT_EQ(PositionStack[0].key, std::uint64_t(GAME_STACK_LIMIT - KEPT_HISTORY + 1));
    // Counting again after the slide must give the same number, so the kept records have to
    // include the repeats.
    EXPECT_EQ(countAt(KEPT_HISTORY - 1), before);
}

}  // namespace
}  // namespace vendolino
