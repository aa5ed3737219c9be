// Material and placement values.
#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/values.h"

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

// Balances counted by hand, each side in its own view.
TEST(Values, EasyValFromScratch) {
    struct Case {
        const char* fen;
        std::int16_t value;
    };
    constexpr Case Cases[] = {
        // Black lacks 325 and the -5 of g8 (g1 in its own view).
        {"rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 320},
        {"rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -320},
        // Kings only: e4 is worth (-5 * 2 + 15 * 30) >> 5 = 13, a8 (a1 in
        // black's view) (-5 * 2 + 0 * 30) >> 5 = -1, shifted arithmetically.
        {"k7/8/8/8/4K3/8/8/8 w - - 0 1", 14},
        {"k7/8/8/8/4K3/8/8/8 b - - 0 1", -14},
        // Knight d5 and pawn e5; the kings on e1 and e8 are worth 0 in
        // both rows: 325 + 20 + 100 + 16.
        {"4k3/8/8/3NP3/8/8/8/4K3 w - - 0 1", 461},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.fen);
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), 1);
        const Scacchiera before = *currentPosition;
        EXPECT_EQ(easyVal(), c.value);
        EXPECT_EQ(std::memcmp(&before, currentPosition, sizeof(Scacchiera)), 0);
    }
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
    makeMove(gameStack, MOVE_CASTLE_SHORT);
    EXPECT_EQ(-currentPosition->score, before + ((30 * 30 - 5 * 2) >> 5));
    EXPECT_EQ(currentPosition->score, easyVal());
    EXPECT_EQ(currentPosition->castle, 0x03);
}
