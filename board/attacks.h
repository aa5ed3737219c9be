// Constant attack tables: leapers, pawns, squares between two squares, and
// magic-bitboard lookups for the sliders. All in the side-to-move view.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"

namespace vendolino {

struct MagicEntry {
    TBB mask;
    std::uint64_t magic;
    std::uint32_t shift;
    const TBB* attacks;
};

extern const std::array<TBB, 64> KnightAttacks;
extern const std::array<TBB, 64> KingAttacks;
extern const std::array<TBB, 64> PawnAttacks;
extern const std::array<TBB, 64> PawnPushes;
extern const std::array<TBB, 64> PawnDoublePushes;
extern const std::array<TBB, 64> PawnCheckSquares;
extern const std::array<std::array<TBB, 64>, 64> BetweenSquares;
extern const std::array<std::uint8_t, 64> EdgeSquares;

extern MagicEntry BishopMagic[64];
extern MagicEntry RookMagic[64];

// Fills the slider tables; called once at the top of main and of the test
// runner, before anything else.
void initAttackTables();

inline TBB bishopAttacks(int sq, TBB occ) {
    const MagicEntry& m = BishopMagic[sq];
    return m.attacks[((occ & m.mask) * m.magic) >> m.shift];
}

inline TBB rookAttacks(int sq, TBB occ) {
    const MagicEntry& m = RookMagic[sq];
    return m.attacks[((occ & m.mask) * m.magic) >> m.shift];
}

inline TBB queenAttacks(int sq, TBB occ) { return bishopAttacks(sq, occ) | rookAttacks(sq, occ); }

}  // namespace vendolino
