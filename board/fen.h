// FEN input, the board diagram, and coordinate move input and text.
#pragma once

#include "board/movegen.h"

namespace vendolino {

// How castling is written and read. In standard chess a castling move is
// the king's two-square move (e1g1) and KQkq name the rooks in the corners
// beside a king on e; a right whose king or rook is not there is dropped.
// In Chess960 a castling move is written as the king taking its own rook
// (e1h1) or as O-O and O-O-O, KQkq name the outermost rook on that side of
// the king, and a right whose king or rook is missing refuses the FEN. A
// file letter (X-FEN's inner rook, Shredder-FEN's HAha) names the rook on
// that file in both.
enum CastlingText : int { CASTLING_STANDARD, CASTLING_KING_TAKES_ROOK, CASTLING_O_O };
extern CastlingText castlingText;
inline bool chess960() { return castlingText != CASTLING_STANDARD; }

// 1 and the current record set to the position, or 0 and nothing changed.
int loadFen(const char* fen);

// The FEN of the current position into out (room bytes, 100 are enough):
// castling rights in X-FEN (KQkq, a file letter where the castling rook is
// not the outermost one) or in Shredder-FEN (the rooks' files, HAha). The
// fullmove number is not kept and is written as 1.
void writeFen(char* out, int room, bool shredder);

// Print the diagram of the current position, white at the bottom.
void showBoard();

// 1 when text is a legal move of the current position and it has been
// made, else 0 with the position unchanged.
int parseAndMakeMove(const char* text);
// The same, with the move code built from text in code: set also when the
// move then proves illegal (the mover's king left in check), left as it was
// when text names no move of the position.
int parseAndMakeMove(const char* text, Mossa& code);

// Coordinate text of move m made by black (ranks mirrored) or white:
// four characters and the promotion letter, or a blank without one.
void formatMove(Mossa m, bool black, char text[6]);

// Coordinate text of a move of the current position, ranks as the side to
// move sees them mirrored back to the real board: "e2e4 " (a trailing
// blank) or "e7e8q" for a promotion. text needs room for 6 bytes.
void moveText(Mossa move, char* text);

}  // namespace vendolino
