// Pawn structure: islands, shape, backward, passed, isolated and doubled
// pawns, cached in a table addressed by a 32-bit pawn key.
#include "eval/pawns.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "book/random64.h"
#include "config/params.h"
#include "config/runtime.h"

namespace vendolino {


namespace {


// Polyglot rows: black pawns 0-63, white pawns 64-127; 780 is the side term.
constexpr int BLACK_PAWN_ROW = 0;
constexpr int WHITE_PAWN_ROW = 64;
constexpr int SIDE_TERM = 780;

constexpr std::array<std::int32_t, 8> passedBonus = {0, 5, 10, 20, 35, 60, 100, 200};

constexpr std::array<TBB, 8> FileMask = [] {
    std::array<TBB, 8> t{};
    for (int f = 0; f < 8; ++f) t[f] = FILE_A << f;
    return t;
}();

constexpr std::array<TBB, 8> AdjacentFiles = [] {
    std::array<TBB, 8> t{};
    for (int f = 0; f < 8; ++f) {
        if (f > 0) t[f] |= FILE_A << (f - 1);
        if (f < 7) t[f] |= FILE_A << (f + 1);
    }
    return t;
}();

// Own file and the neighbouring files, ranks above s up to the seventh.
constexpr std::array<TBB, 64> PassedMask = [] {
    std::array<TBB, 64> t{};
    for (int s = 0; s < 64; ++s) {
        const int f = s & 7;
        for (int r = (s >> 3) + 1; r <= 6; ++r)
            for (int g = f - 1; g <= f + 1; ++g)
                if (g >= 0 && g < 8) t[s] |= TBB(1) << (8 * r + g);
    }
    return t;
}();


// Bit f set for every file holding a square of b.
inline unsigned filesOf(TBB b) {
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return unsigned(b & 0xFF);
}

inline std::int64_t shortKey(std::uint64_t key) {
    return std::int64_t(std::int32_t(std::uint32_t(key)));
}

inline hashPawn& slotOf(const SearchThread& t, std::int64_t key) {
    return t.pawnTable[std::uint64_t(key) % t.pawnCount];
}

}  // namespace

void pawnHashAlloc() {
    std::free(pawnHashTable);
    pawnHashTable = nullptr;
    pawnHashCount = 0;
    const std::uint64_t entries = engineParams.pawnHashEntries;
    if (entries != 0 && entries <= SIZE_MAX / sizeof(hashPawn))
        pawnHashTable = static_cast<hashPawn*>(std::calloc(entries, sizeof(hashPawn)));
    if (pawnHashTable == nullptr) {
        engineMessage("Pawn Hash Table Memory Allocation Failed!\n");
        return;
    }
    pawnHashCount = entries;
    engineMessage("Allocated %i MB for the Pawn Hash Table\n", engineParams.PawnHashSize);
}

std::uint64_t pawnKey() { return pawnKey(currentPosition); }

std::uint64_t pawnKey(const Scacchiera* p) {
    const TBB all = pawns(p);
    const bool black = blackToMove(p);
    const int ownBase = black ? BLACK_PAWN_ROW : WHITE_PAWN_ROW;
    const int enemyBase = black ? WHITE_PAWN_ROW : BLACK_PAWN_ROW;
    std::uint64_t key = black ? Random64[SIDE_TERM] : 0;
    for (TBB b = all & p->own; b; b &= b - 1) key ^= Random64[ownBase + std::countr_zero(b)];
    for (TBB b = all & ~p->own; b; b &= b - 1) key ^= Random64[enemyBase + std::countr_zero(b)];
    return key;
}

std::int16_t pawnHashProbe(const SearchThread& t, std::int64_t key, hashPawn& entry) {
    entry = slotOf(t, key);
    return entry.key == key ? entry.score : PAWN_MISS;
}

void pawnHashStore(const SearchThread& t, std::int64_t key, std::int32_t score, TBB passed,
                   std::int32_t count) {
    hashPawn& e = slotOf(t, key);
    e.key = key;
    e.passed = passed;
    e.score = std::int16_t(score);
    e.count = std::uint8_t(count);
}

PawnInfo evalPawns() { return evalPawns(currentPosition); }

PawnInfo evalPawns(const Scacchiera* p) {
    const TBB all = pawns(p);
    const TBB own = all & p->own;
    const TBB enemy = all & ~p->own;
    PawnInfo info{0, 0, 0};
    if (!own) return info;

    // Islands against the number of pawns.
    const unsigned files = filesOf(own);
    const int islands = popCount(files & ~(files << 1));
    const int n = popCount(own);
    int x1 = 3 * islands * islands - n;
    if (x1 < 0) x1 = -x1;

    // Shape: file boundaries of the pawn front, rank by rank from the top.
    // Byte r of the fill is the front at rank r (the files holding a pawn
    // on rank r or above); all eight ranks are counted at once.
    const TBB front = own | southFill(own);
    const int x2 = popCount((front ^ (front >> 1)) & 0x7F7F7F7F7F7F7F7FULL);

    // Backward pawns on the second and third ranks.
    const TBB enemyAttacks = ((enemy & ~FILE_A) >> 9) | ((enemy & ~FILE_H) >> 7);
    const TBB ownSpan = sideways(northFill(own));
    const TBB enemyAhead = enemy | southFill(enemy);
    const TBB stops = (own & 0x0000000000FFFF00ULL) << 8;
    const TBB backwardStops = stops & enemyAttacks & ~ownSpan & ~enemyAhead;
    const int backward = popCount(backwardStops);

    std::int32_t score = -(x1 + x2 + 10 * backward);
    TBB passed = 0;
    int count = 0;
    for (TBB v = own; v; v &= v - 1) {
        const int s = std::countr_zero(v);
        const int file = s & 7;
        const int rank = s >> 3;
        const int onFile = popCount(v & FileMask[file]);
        const bool neighbours = (v & AdjacentFiles[file]) != 0;
        if (!(PassedMask[s] & enemy) || rank >= 6) {
            passed |= TBB(1) << s;
            score += passedBonus[rank];
        }
        if (!neighbours) score -= 10;
        if (onFile >= 2) {
            score -= 10 * onFile;
            if (neighbours) ++count;
        } else {
            ++count;
        }
    }
    info.score = score;
    info.passed = passed;
    info.count = count;
    return info;
}

PawnInfo pawnStructure(const SearchThread& t) {
    if (t.pawnTable == nullptr) return evalPawns(t.pos);
    const std::int64_t key = shortKey(pawnKey(t.pos));
    hashPawn e;
    if (pawnHashProbe(t, key, e) != PAWN_MISS) return PawnInfo{e.score, e.passed, e.count};
    const PawnInfo info = evalPawns(t.pos);
    pawnHashStore(t, key, info.score, info.passed, info.count);
    return info;
}

}  // namespace vendolino
