// The xboard (WinBoard) protocol front end, version 2.
#pragma once

#include "board/movegen.h"

namespace vendolino {

// Coordinate text of a move of the current position, ranks as the side to
// move sees them mirrored back to the real board: "e2e4 " (a trailing
// blank) or "e7e8q" for a promotion. text needs room for 6 bytes.
void moveText(Mossa move, char* text);

// The command loop; returns on quit or at the end of input.
void xboardLoop();

}  // namespace vendolino
