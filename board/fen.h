// FEN input, the board diagram and coordinate move input.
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

}  // namespace vendolino
