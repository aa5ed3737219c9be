// Move codes, move lists and the pseudo-legal generators.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace vendolino {

// Mossa, by bytes from the least significant: move type, from-square,
// to-square, promotion piece (types 17 and 25 only). Squares in the
// mover's view. The type's low three bits are the moving piece, bit 3 a
// capture, bits 4-5 the special moves.
using Mossa = std::uint32_t;

enum : int {
    MT_PAWN = 1, MT_KNIGHT = 2, MT_BISHOP = 3, MT_ROOK = 4, MT_QUEEN = 5, MT_KING = 6,
    MT_PAWN_CAPTURE = 9, MT_KNIGHT_CAPTURE = 10, MT_BISHOP_CAPTURE = 11,
    MT_ROOK_CAPTURE = 12, MT_QUEEN_CAPTURE = 13, MT_KING_CAPTURE = 14,
    MT_PROMOTION = 17, MT_CASTLE_SHORT = 22, MT_PROMOTION_CAPTURE = 25,
    MT_CASTLE_LONG = 38, MT_EN_PASSANT = 41,
};

constexpr Mossa MOVE_CASTLE_SHORT = 0x00060416;
constexpr Mossa MOVE_CASTLE_LONG = 0x00020426;

inline int moveType(Mossa m) { return int(m & 0xFF); }
inline int moveFrom(Mossa m) { return int((m >> 8) & 0xFF); }
inline int moveTo(Mossa m) { return int((m >> 16) & 0xFF); }
inline int movePromotion(Mossa m) { return int(m >> 24); }
inline Mossa makeMossa(int type, int from, int to, int promotion = 0) {
    return Mossa(type) | Mossa(from) << 8 | Mossa(to) << 16 | Mossa(promotion) << 24;
}

// Capture lists hold at most MAX_CAPTURES scored entries and quiet lists
// MAX_QUIETS codes.
constexpr int MAX_CAPTURES = 100;
constexpr int MAX_QUIETS = 300;

struct CaptureEntry {
    Mossa move;
    std::int32_t score;
};

struct CaptureList {
    std::int32_t count;
    CaptureEntry entries[MAX_CAPTURES];
};

struct MoveList {
    std::int32_t count;
    Mossa moves[MAX_QUIETS];
};

// Root move record: move, tablebase value, search score.
struct RootMove {
    Mossa move;
    std::int32_t tbValue;
    std::int32_t score;
};
static_assert(sizeof(RootMove) == 12);

constexpr int MAX_ROOT_MOVES = 256;

void clearCaptureList(CaptureList& list);
// The move of the highest-scored entry (the earliest of equals); the last
// entry takes its place and the caller then decrements the count.
Mossa pickCapture(CaptureList& list);
void clearMoveList(MoveList& list);

// The generators of the search read the record they are given; the forms
// without one read currentPosition.
void genQuiet(const Scacchiera* p, MoveList& list);
void genCaptures(const Scacchiera* p, CaptureList& list);
void genEvasions(const Scacchiera* p, TBB checkersSet, CaptureList& captures, MoveList& quiets);
void genQuietChecks(const Scacchiera* p, MoveList& list);
inline void genQuiet(MoveList& list) { genQuiet(currentPosition, list); }
inline void genCaptures(CaptureList& list) { genCaptures(currentPosition, list); }
inline void genEvasions(TBB checkersSet, CaptureList& captures, MoveList& quiets) {
    genEvasions(currentPosition, checkersSet, captures, quiets);
}
inline void genQuietChecks(MoveList& list) { genQuietChecks(currentPosition, list); }
void genCapturesNoEp(CaptureList& list);
void genPawnQuiet(CaptureList& list);
void genPieceQuiet(MoveList& list);
// Flat arrays must have room for MAX_CAPTURES + MAX_QUIETS codes.
void genAllMoves(Mossa* out, int& count);
void genLegalMoves(Mossa* out, int& count);
// Whether m is one of the legal moves of currentPosition.
bool isLegalMove(Mossa m);
void genLegalRootMoves(RootMove* out, int& count);
void genLegalCaptures(CaptureList& out);

// Opponent pieces attacking the side to move's king.
TBB checkers(const Scacchiera* p);
// Pieces of the side to move that attack the opponent king. Right after a
// move, a non-empty set means the mover left its own king in check.
TBB oppKingAttacked(const Scacchiera* p);
inline TBB checkers() { return checkers(currentPosition); }
inline TBB oppKingAttacked() { return oppKingAttacked(currentPosition); }

}  // namespace vendolino
