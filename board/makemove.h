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

// Make a move on stack t with key and score update.
void makeMove(MoveStack& t, Mossa m);
// Make a move for a short-lived probe: key and score of the new record are
// stale until it is taken back.
void makeMoveFast(MoveStack& t, Mossa m);
// Step back one record (nothing at record 0).
inline void takeBack(MoveStack& t) {
    if (t.pos > t.stack) --t.pos;
}

// Full key of the current record (of p).
std::uint64_t computeKey();
std::uint64_t computeKey(const Scacchiera* p);

// Material and placement balance of currentPosition (of p) from scratch.
std::int16_t easyVal();
std::int16_t easyVal(const Scacchiera* p);

}  // namespace vendolino
