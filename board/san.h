// Moves in standard algebraic notation (Nf3, exd6, O-O, e8=Q+), read and
// written for the current position, as game scores are kept.
#pragma once

#include "board/movegen.h"

namespace vendolino {

// What reading a move text found.
enum SanResult : int {
    SAN_OK = 0,
    SAN_MALFORMED,   // not a move text at all
    SAN_ILLEGAL,     // no legal move of the position fits it
    SAN_AMBIGUOUS,   // more than one legal move fits it
};

// Reads text as a move of the current position into move. Accepts what real
// game files hold: O-O and 0-0, a promotion with or without '=', check and
// mate marks and the move's own ?! or ! suffixes (ignored), a capture mark
// that may be left out, a square given in full where a file or rank would
// do, and a pawn capture with the target's rank left out (exd). The position
// is not changed.
SanResult readSan(const char* text, Mossa& move);

// The move text of legal move m of the current position, check ('+') or
// mate ('#') mark included, into text (room for 10 bytes). The position is
// unchanged afterwards.
void writeSan(Mossa m, char* text);

}  // namespace vendolino
