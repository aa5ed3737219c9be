// Material and placement values. Depends on nothing, so that make-move
// can keep the balance with the same tables the evaluation reads.
#pragma once

#include <cstdint>

namespace vendolino {

// pieceValueTable[code]: 0 for EMPTY and codes 7, 100 ... 10000 for pawn .. king.
extern const std::int32_t pieceValueTable[8];
// Any code outside the table is worth 0, like an empty square.
inline std::int32_t pieceValue(int code) { return unsigned(code) < 8 ? pieceValueTable[code] : 0; }

// Rows by piece code; row 6 king middlegame, row 7 king endgame.
extern const std::int32_t pstTable[8][64];

// King on square k with n occupied squares on the board.
inline std::int32_t kingPlacement(int k, int n) {
    return (pstTable[6][k] * n + pstTable[7][k] * (32 - n)) >> 5;
}

}  // namespace vendolino
