// Copy-make on the position stack, the position keys and the material
// balance.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"

namespace vendolino {

// ZobristPiece[colour][piece][square], colour 0 white, 1 black; every piece
// keyed at its square seen from its own side. Row 7 of each colour is zero
// padding, so that a colour's rows are 512 entries apart.
extern const std::uint64_t ZobristPiece[2][8][64];
extern const std::uint64_t ZobristCastle[52];
extern const std::uint64_t ZobristEp[9];
extern const std::uint64_t ZobristSide;

// Make a move with key and score update.
void makeMove(Mossa m);
// Make a move for a short-lived probe: key and score of the new record are
// stale until it is taken back.
void makeMoveFast(Mossa m);
// Step back one record (nothing at record 0).
void takeBack();

// Full key of the current record.
std::uint64_t computeKey();

// Material and placement balance of currentPosition from scratch.
std::int16_t easyVal();

}  // namespace vendolino
