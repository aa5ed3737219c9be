// Material and placement values, and the balance computed from scratch.
#include "eval/values.h"

#include <bit>

#include "board/position.h"

namespace vendolino {

const std::int32_t pieceValueTable[8] = {0, 100, 325, 325, 500, 950, 10000, 0};

// Square 0 is a1 of the side the row is read for; each row below starts
// with its first rank.
const std::int32_t pstTable[8][64] = {
    // empty squares
    {},
    // pawn, rank 1 first
    {  0,   0,   0,   0,   0,   0,   0,   0,
       0,   0,   0,  -2,  -2,   0,   0,   0,
       3,   3,   3,   4,   4,   1,   1,   1,
       6,   6,   6,  12,  12,   2,   2,   2,
      10,  10,  10,  16,  16,   6,   6,   6,
      25,  25,  25,  25,  25,  15,  15,  15,
      30,  30,  30,  30,  30,  30,  30,  30,
       0,   0,   0,   0,   0,   0,   0,   0},
    // knight, rank 1 first
    {-20,  -5,   0,   0,   0,   0,  -5, -20,
      -5,   0,  10,  10,  10,  10,   0,  -5,
       0,  10,  15,  15,  15,  15,  10,   0,
       0,  10,  15,  20,  20,  15,  10,   0,
       0,  10,  15,  20,  20,  15,  10,   0,
       0,  10,  15,  15,  15,  15,  10,   0,
      -5,   0,  10,  10,  10,  10,   0,  -5,
     -20,  -5,   0,   0,   0,   0,  -5, -20},
    // bishop, rank 1 first
    { -5,  -5,   0,   0,   0,   0,  -5,  -5,
      -5,   0,  10,  10,  10,  10,   0,  -5,
      -5,  10,  15,  15,  15,  15,  10,  -5,
      -5,  10,  15,  20,  20,  15,  10,  -5,
      -5,  10,  15,  20,  20,  15,  10,  -5,
      -5,  10,  15,  15,  15,  15,  10,  -5,
      -5,   0,  10,  10,  10,  10,   0,  -5,
      -5,  -5,   0,   0,   0,   0,  -5,  -5},
    // rook, rank 1 first
    {  0,  -5,  -5,   0,   0,   0,  -5,   0,
       0,   0,   0,   0,   0,   0,   0,   0,
       0,   0,   0,   0,   0,   0,   0,   0,
       0,   0,   0,  10,  10,   0,   0,   0,
       0,   0,   0,  10,  10,   0,   0,   0,
       0,   0,   0,   0,   0,   0,   0,   0,
      10,  10,  10,  10,  10,  10,  10,  10,
      10,  10,  10,  10,  10,  10,  10,  10},
    // queen, rank 1 first
    { -4,  -4,   0,   4,   0,   0,  -4,  -4,
      -4,   0,   0,   0,   0,   0,   0,  -4,
      -4,   0,   4,   4,   4,   4,   0,  -4,
      -4,   0,   4,   8,   8,   4,   0,  -4,
      -4,   0,   4,   8,   8,   4,   0,  -4,
      -4,   0,   4,   4,   4,   4,   0,  -4,
      -4,   0,   0,   0,   0,   0,   0,  -4,
      -4,  -4,  -4,  -4,  -4,  -4,  -4,  -4},
    // king (middlegame), rank 1 first
    { -5,  -5,  20, -10,   0, -10,  30,  -5,
      -5,  -5,  -5,  -5,  -5,  -5,  -5,  -5,
      -5,  -5,  -5,  -5,  -5,  -5,  -5,  -5,
      -5,  -5,  -5,  -5,  -5,  -5,  -5,  -5,
      -5,  -5,  -5,  -5,  -5,  -5,  -5,  -5,
      -5,  -5,  -5,  -5,  -5,  -5,  -5,  -5,
      -5,  -5,  -5,  -5,  -5,  -5,  -5,  -5,
      -5,  -5,  -5,  -5,  -5,  -5,  -5,  -5},
    // king (endgame), rank 1 first
    {  0,   0,  -5,   0,   0,   0,  -5,   0,
       0,   5,   5,   5,   5,   5,   5,   0,
       0,   5,  10,  10,  10,  10,   5,   0,
       0,   5,  10,  15,  15,  10,   5,   0,
       0,   5,  10,  15,  15,  10,   5,   0,
       0,   5,  10,  10,  10,  10,   5,   0,
       0,   5,   5,   5,   5,   5,   5,   0,
       0,   0,   0,   0,   0,   0,   0,   0},
};

namespace {

// Pieces of the side whose pieces are `mine`, on a board given by its three
// planes in that side's own view; n occupied squares on the board.
std::int32_t sideBalance(TBB mine, TBB p1, TBB p2, TBB p4, int n) {
    std::int32_t sum = 0;
    for (TBB b = mine; b; b &= b - 1) {
        const int s = std::countr_zero(b);
        const int code = int((p1 >> s) & 1) | int(((p2 >> s) & 1) << 1) | int(((p4 >> s) & 1) << 2);
        if (code == KING)
            sum += kingPlacement(s, n);
        else
            sum += pieceValueTable[code] + pstTable[code][s];
    }
    return sum;
}

}  // namespace

// The other side is read through the mirrored planes, which is what a flip
// of the record would show; the record itself is left alone.
std::int16_t easyVal() { return easyVal(currentPosition); }

std::int16_t easyVal(const Scacchiera* p) {
    const TBB occ = occupied(p);
    const int n = std::popcount(occ);
    const std::int32_t a = sideBalance(p->own, p->plane1, p->plane2, p->plane4, n);
    const std::int32_t b = sideBalance(__builtin_bswap64(occ ^ p->own), __builtin_bswap64(p->plane1),
                                       __builtin_bswap64(p->plane2), __builtin_bswap64(p->plane4), n);
    return std::int16_t(a - b);
}

}  // namespace vendolino
