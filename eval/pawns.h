// Pawn structure of the side to move and the pawn hash that caches it.
#pragma once

#include <bit>
#include <cstdint>

#include "board/position.h"
#include "eval/evalthread.h"

namespace vendolino {

constexpr TBB FILE_A = 0x0101010101010101ULL;
constexpr TBB FILE_H = FILE_A << 7;

// Every square above (below) some square of b on its file.
inline TBB northFill(TBB b) {
    b <<= 8;
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b;
}

inline TBB southFill(TBB b) {
    b >>= 8;
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b;
}

// The files beside those of b.
inline TBB sideways(TBB b) { return ((b << 1) & ~FILE_A) | ((b >> 1) & ~FILE_H); }

// One cached pawn structure: key is the 32-bit pawn key sign-extended,
// passed the own passed pawns (record coordinates), score the structure
// score, count the pawns that are not both doubled and isolated.
struct hashPawn {
    std::int64_t key;
    TBB passed;
    std::int16_t score;
    std::uint8_t count;
};
static_assert(sizeof(hashPawn) == 24);

constexpr std::int16_t PAWN_MISS = 32002;

// The main thread's table and its entry count as allocated; the count is
// kept here because the settings may change before the table is allocated
// again. Helper threads of a parallel search have tables of their own.
inline hashPawn*& pawnHashTable = mainEval.pawnTable;
inline std::uint64_t& pawnHashCount = mainEval.pawnCount;

// What one pass of the evaluation needs about the pawns.
struct PawnInfo {
    std::int32_t score;
    TBB passed;
    std::int32_t count;
};

// Free the old table, allocate pawnHashEntries zero-filled entries and say so.
void pawnHashAlloc();

// Pawn part of the Polyglot key of currentPosition, read in record
// coordinates, with the side term added when black is to move (so that a
// structure and its mirror with the other side to move differ).
std::uint64_t pawnKey();
std::uint64_t pawnKey(const Scacchiera* p);

// Copy the slot of the key into entry; PAWN_MISS unless the slot holds the
// key, else its score. Key is pawnKey() cut to 32 bits, sign-extended.
// Both work on the table of thread t.
std::int16_t pawnHashProbe(const EvalThread& t, std::int64_t key, hashPawn& entry);
// Overwrite the slot of the key.
void pawnHashStore(const EvalThread& t, std::int64_t key, std::int32_t score, TBB passed,
                   std::int32_t count);

// Pawn structure of the side to move, from scratch.
PawnInfo evalPawns();
PawnInfo evalPawns(const Scacchiera* p);

// Pawn structure of the side to move from the table, computed and stored on
// a miss; computed on every call when there is no table.
PawnInfo pawnStructure(const EvalThread& t);

}  // namespace vendolino
