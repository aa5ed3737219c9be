// Position record helpers: flip, initial position, repetition count,
// insufficient material, and the stack bound.
#include "board/position.h"

#include <cstring>

#include "board/makemove.h"
#include "config/runtime.h"

namespace vendolino {

// The game's records live in one fixed array, and currentPosition points at the one in play. The
// functions below mirror a record, reset the array to the initial position, recount repetitions,
// and slide history down before it outgrows its room.
Scacchiera PositionStack[STACK_SIZE];

void flipPosition(Scacchiera* p) {
    // Must come first: occupied() reads the planes before their ranks are mirrored.
    p->own = __builtin_bswap64(occupied(p) ^ p->own);
    p->plane1 = __builtin_bswap64(p->plane1);
    p->plane2 = __builtin_bswap64(p->plane2);
    p->plane4 = __builtin_bswap64(p->plane4);
    // Swapping nibbles trades the sides' rights: 0x03 becomes 0x30.
    p->castle = std::uint8_t((p->castle >> 4) | (p->castle << 4));
    p->score = std::int16_t(-p->score);
    p->flags ^= FLAG_BLACK;
}

void setStartPosition() {
    currentPosition = PositionStack;
    Scacchiera* p = currentPosition;
    p->own = 0x000000000000FFFFULL;
    // On d1 planes 1 and 4 are set, giving 1 + 4 = QUEEN.
    p->plane1 = 0x2CFF00000000FF2CULL;
    p->plane2 = 0x7600000000000076ULL;
    p->plane4 = 0x9900000000000099ULL;
    p->castle = CASTLE_ALL;
    p->epFile = EP_NONE;
    p->fifty = 0;
    p->flags = 0;
    p->score = 0;
    timeControl.movesPlayed = 0;
    setCastlingSetup(STANDARD_CASTLING);
    p->key = computeKey();
}

void checkRepetition() {
    // countRepetition ORs its count in, so the old one is cleared first.
    currentPosition->flags &= FLAG_BLACK;
    countRepetition(currentPosition, PositionStack);
}

void makeRoomForGameMove() {
    const long index = currentPosition - PositionStack;
    if (index < GAME_STACK_LIMIT) return;
    // At index 400, first is 145: records 145 to 400 land on 0 to 255, overlapping, hence memmove.
    const long first = index - (KEPT_HISTORY - 1);
    std::memmove(PositionStack, PositionStack + first, sizeof(Scacchiera) * KEPT_HISTORY);
    currentPosition = PositionStack + (KEPT_HISTORY - 1);
}

}  // namespace vendolino
