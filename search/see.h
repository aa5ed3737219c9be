// Static exchange evaluation: the material outcome of the capture sequence
// a move starts on its destination square.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "search/searchthread.h"

namespace vendolino {

// Exchange value of move for the side to move, in centipawns. Both sides
// recapture with their least valuable attacker and may stop at any point.
// The position is unchanged on return. Played on thread t's stack.
std::int32_t see(SearchThread& t, Mossa move);

// -1 when move loses material by exchange, else 0. A move onto a piece
// worth at least the mover is never losing.
std::int32_t seeLosing(SearchThread& t, Mossa move);

}  // namespace vendolino
