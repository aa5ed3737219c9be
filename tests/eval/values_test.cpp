// Material and placement values.
#include <gtest/gtest.h>

#include "board/makemove.h"
#include "eval/values.h"

using namespace vendolino;

TEST(Values, PieceValuesAndKingTaper) {
    const int expected[8] = {0, 100, 325, 325, 500, 950, 10000, 0};
    for (int code = 0; code < 8; ++code) EXPECT_EQ(pieceValue(code), expected[code]);
    // Codes outside 1 to 6 are worth nothing, also those whose low bits
    // spell a piece.
    for (int code : {-7, -1, 8, 9, 14, 255}) EXPECT_EQ(pieceValue(code), 0) << code;
    EXPECT_EQ(kingPlacement(6, 32), 30);   // g1, full board
    EXPECT_EQ(kingPlacement(4, 32), 0);    // e1
    EXPECT_EQ(kingPlacement(28, 2), 13);   // e4, kings only
    EXPECT_EQ(pstTable[1][11], -2);        // pawn d2
    EXPECT_EQ(pstTable[2][62], -5);        // knight g8
    EXPECT_EQ(pstTable[4][1], -5);         // rook b1
    EXPECT_EQ(pstTable[5][3], 4);          // queen d1
    EXPECT_EQ(pstTable[7][2], -5);         // king endgame c1
}

TEST(Values, StartPositionIsBalanced) {
    setStartPosition();
    EXPECT_EQ(easyVal(), 0);
}

// Short castling with 30 pieces on the board (f1 and g1 cleared): the
// king's taper moves it from e1 to g1, the rook h1-f1 is worth 0.
TEST(Values, CastlingShortChangesTheBalance) {
    setStartPosition();
    Scacchiera* p = currentPosition;
    p->plane1 &= ~0x60ULL;
    p->plane2 &= ~0x60ULL;
    p->own &= ~0x60ULL;
    p->score = easyVal();
    p->key = computeKey();
    const std::int16_t before = p->score;
    makeMove(MOVE_CASTLE_SHORT);
    EXPECT_EQ(-currentPosition->score, before + ((30 * 30 - 5 * 2) >> 5));
    EXPECT_EQ(currentPosition->score, easyVal());
    EXPECT_EQ(currentPosition->castle, 0x03);
}
