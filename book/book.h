// Polyglot opening book: the book key of a position, the lookup of its
// entries in a book file, the console listing and the choice of a move.
#pragma once

#include <cstdint>

namespace vendolino {

// Most entries one position may have in the book; more and it is refused.
constexpr int MAX_BOOK_MOVES = 100;

// One 16-byte book entry, decoded from big-endian.
struct BookEntry {
    std::uint64_t key;
    std::uint16_t move;
    std::uint16_t weight;
    std::uint32_t learn;
};

// Read the entries of key from a book file, in file order, into list (room
// for MAX_BOOK_MOVES). count is the number found, MAX_BOOK_MOVES + 1 when the
// position has too many. 0 when the file cannot be opened (the reason is
// printed on standard error), else 1.
int bookLookup(const char* fileName, std::uint64_t key, BookEntry* list, int& count);

// Polyglot key of currentPosition (not the transposition-table key).
std::uint64_t polyglotKey();

// Coordinate text of a book move in the current position: four characters,
// plus the promotion letter; king-onto-rook castling entries are rewritten
// to the king's real destination when a king stands on e1/e8. text needs
// room for 6 bytes. Returns 0 when the promotion field is not a piece.
int bookMoveText(std::uint16_t move, char* text);

// Print every book move of the current position with its share of the
// total weight. 0 when moves were listed, 1 otherwise.
int bookShow(const char* fileName);

// Choose a book move for the current position (the first entry, or a random
// one with RandBook) and write its text into moveText (room for 6 bytes).
// A move that is not legal in the position is never given. 0 when a move
// was chosen, 1 otherwise.
int bookMove(const char* fileName, char* moveText);

}  // namespace vendolino
