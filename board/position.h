// The position record, always seen from the side to move, and the stack of
// records that copy-make runs on.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

#include "config/params.h"

namespace vendolino {

using TBB = std::uint64_t;

enum : int { EMPTY = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// castle byte: bit 0 own long, bit 1 own short, bit 4 opponent long,
// bit 5 opponent short. A flip swaps the nibbles.
constexpr std::uint8_t CASTLE_OWN_LONG = 1;
constexpr std::uint8_t CASTLE_OWN_SHORT = 2;
constexpr std::uint8_t CASTLE_OPP_LONG = 16;
constexpr std::uint8_t CASTLE_OPP_SHORT = 32;
constexpr std::uint8_t CASTLE_OWN = CASTLE_OWN_LONG | CASTLE_OWN_SHORT;
constexpr std::uint8_t CASTLE_ALL = CASTLE_OWN | CASTLE_OPP_LONG | CASTLE_OPP_SHORT;

constexpr std::uint8_t EP_NONE = 8;

// flags: bit 7 black to move, bits 0-6 repetition count.
constexpr std::uint8_t FLAG_BLACK = 0x80;
constexpr std::uint8_t REP_MASK = 0x7F;

// One position. Square s is the real square s with white to move and the
// real square s ^ 56 with black to move; the piece code on a square is
// plane1 + 2 * plane2 + 4 * plane4.
struct Scacchiera {
    TBB own, plane1, plane2, plane4;
    std::uint64_t key;
    std::uint8_t castle, epFile, fifty, flags;
    std::int16_t score;
};
static_assert(sizeof(Scacchiera) == 48);

// Records kept for a game plus its deepest search line. The game history
// is slid down when a game outgrows GAME_STACK_LIMIT (see makeRoomForGameMove).
constexpr int STACK_SIZE = 600;

extern Scacchiera PositionStack[STACK_SIZE];

// The stack one thread makes its moves on: record 0 of its stack, the record
// it stands on, and its node counter (+1 per move made). The evaluation adds
// what it keeps per thread (eval/evalthread.h), the search what it does
// (SearchThread, search/searchthread.h).
struct MoveStack {
    Scacchiera* stack;
    Scacchiera* pos;
    std::uint32_t nodes;
};

// The game's stack, PositionStack: the main search thread's record is built
// on it (search/searchthread.h), and the front ends, move input, the book and
// the tablebase probes make their moves on it.
extern MoveStack& gameStack;

// The game's current record.
inline Scacchiera*& currentPosition = gameStack.pos;

// Bits set in b. Without a population-count instruction in the build the
// library call costs more than this inline arithmetic.
inline int popCount(TBB b) {
#if defined(__POPCNT__)
    return std::popcount(b);
#else
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
#endif
}

inline TBB occupied(const Scacchiera* p) { return p->plane1 | p->plane2 | p->plane4; }
inline TBB opponent(const Scacchiera* p) { return occupied(p) ^ p->own; }
inline TBB pawns(const Scacchiera* p) { return p->plane1 & ~p->plane2 & ~p->plane4; }
inline TBB knights(const Scacchiera* p) { return p->plane2 & ~p->plane1 & ~p->plane4; }
inline TBB bishops(const Scacchiera* p) { return p->plane1 & p->plane2; }
inline TBB rooks(const Scacchiera* p) { return p->plane4 & ~p->plane1 & ~p->plane2; }
inline TBB queens(const Scacchiera* p) { return p->plane1 & p->plane4; }
inline TBB kings(const Scacchiera* p) { return p->plane2 & p->plane4; }
inline TBB rooksQueens(const Scacchiera* p) { return p->plane4 & (p->plane1 | ~p->plane2); }
inline TBB bishopsQueens(const Scacchiera* p) { return p->plane1 & (p->plane2 | p->plane4); }

inline int pieceOn(const Scacchiera* p, int sq) {
    return int((p->plane1 >> sq) & 1) | int(((p->plane2 >> sq) & 1) << 1) |
           int(((p->plane4 >> sq) & 1) << 2);
}

inline bool blackToMove(const Scacchiera* p) { return (p->flags & FLAG_BLACK) != 0; }

// Mirror the record so that the other side is to move. key, epFile and
// fifty stay as they are.
void flipPosition(Scacchiera* p);

// currentPosition := record 0 holding the initial position with its key.
void setStartPosition();

// Adds to n's flags its repetition count: one more than that of the
// nearest earlier record with the same side to move and the same pieces,
// no further back than `fifty` (and never below record 0 of the stack that
// starts at base). Called for every reversible move made, so kept inline.
inline void countRepetition(Scacchiera* n, const Scacchiera* base) {
    if (n->fifty < 2) return;  // no earlier record with the same side to move
    const long below = n - base;
    const long back = n->fifty < below ? long(n->fifty) : below;
    for (long k = 2; k <= back; k += 2) {
        const Scacchiera* c = n - k;
        if (c->own == n->own && c->plane1 == n->plane1 && c->plane2 == n->plane2 &&
            c->plane4 == n->plane4) {
            n->flags |= std::uint8_t(((c->flags & REP_MASK) + 1) & REP_MASK);
            return;
        }
    }
}

// Recompute the repetition count of the current record.
void checkRepetition();

// 0 for a dead draw by material (K v K, K+minor v K, K+minor v K+minor with
// no king on the edge next to an opposing minor), else 1.
// The evaluation asks this of every position it scores, so it is inline.
inline int hasMatingMaterial(const Scacchiera* p) {
    constexpr TBB EDGE = 0xFF818181818181FFULL;
    auto material = [p](TBB side) {
        return 325 * std::popcount(side & (knights(p) | bishops(p))) +
               500 * std::popcount(side & rooks(p)) + 950 * std::popcount(side & queens(p));
    };
    if (pawns(p)) return 1;
    const int ownSum = material(p->own);
    const int oppSum = material(opponent(p));
    if (ownSum > 399 || oppSum > 399) return 1;
    if ((kings(p) & p->own & EDGE) && oppSum != 0) return 1;
    if ((kings(p) & opponent(p) & EDGE) && ownSum != 0) return 1;
    return 0;
}
inline int hasMatingMaterial() { return hasMatingMaterial(currentPosition); }

// Highest record a game position may occupy; the records above it are kept
// for the deepest search line (64 plies of full-width search plus the
// quiescence captures below them).
constexpr int GAME_STACK_LIMIT = 400;
// Records kept when the game history is slid down.
constexpr int KEPT_HISTORY = 256;

// Called before a game move is pushed (by parseAndMakeMove) and before a
// search starts (by think): when the game has reached GAME_STACK_LIMIT, the
// last KEPT_HISTORY records slide down to the bottom of the stack. The
// repetition walk never looks back more than `fifty` (< 256) plies, so
// repetition counts stay right; undo reaches back KEPT_HISTORY moves.
void makeRoomForGameMove();

}  // namespace vendolino
