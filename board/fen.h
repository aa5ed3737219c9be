// FEN input, the board diagram, and coordinate move input and text.
#pragma once

#include "board/movegen.h"

namespace vendolino {

// 1 and the current record set to the position, or 0 and nothing changed.
int loadFen(const char* fen);

// Print the diagram of the current position, white at the bottom.
void showBoard();

// 1 when text is a legal move of the current position and it has been
// made, else 0 with the position unchanged. Stores the code built in
// engineParams.lastParsedMove.
int parseAndMakeMove(const char* text);

// Coordinate text of move m made by black (ranks mirrored) or white:
// four characters and the promotion letter, or a blank without one.
void formatMove(Mossa m, bool black, char text[6]);

// Coordinate text of a move of the current position, ranks as the side to
// move sees them mirrored back to the real board: "e2e4 " (a trailing
// blank) or "e7e8q" for a promotion. text needs room for 6 bytes.
void moveText(Mossa move, char* text);

}  // namespace vendolino
