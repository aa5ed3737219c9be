// Attack maps of both sides, hanging pieces and king safety.
#include "eval/attackmaps.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/attacks.h"
#include "config/params.h"
#include "eval/pawns.h"

namespace vendolino {


namespace {

// The squares of a file range on one rank, absent when off the board.
constexpr TBB rankSpan(int rank, int file) {
    TBB b = 0;
    if (rank < 0 || rank > 7) return 0;
    for (int f = file - 1; f <= file + 1; ++f)
        if (f >= 0 && f < 8) b |= TBB(1) << (8 * rank + f);
    return b;
}

// Three squares one rank above the king.
constexpr std::array<TBB, 64> kingFront = [] {
    std::array<TBB, 64> t{};
    for (int k = 0; k < 64; ++k) t[k] = rankSpan((k >> 3) + 1, k & 7);
    return t;
}();

// Three squares two ranks above the king.
constexpr std::array<TBB, 64> kingFront2 = [] {
    std::array<TBB, 64> t{};
    for (int k = 0; k < 64; ++k) t[k] = rankSpan((k >> 3) + 2, k & 7);
    return t;
}();

// The king's other neighbours: its own rank and the rank below.
constexpr std::array<TBB, 64> kingAround = [] {
    std::array<TBB, 64> t{};
    for (int k = 0; k < 64; ++k) {
        const int r = k >> 3, f = k & 7;
        t[k] = (rankSpan(r, f) & ~(TBB(1) << k)) | rankSpan(r - 1, f);
    }
    return t;
}();

constexpr std::array<std::int16_t, 64> kingZoneBase = {
    2, 0, 0, 0, 0, 0, 0, 2,
    2, 1, 1, 1, 1, 1, 1, 2,
    4, 3, 3, 3, 3, 3, 3, 3,
    4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4,
};

// Indexed by the attacker kinds: bit 0 pawn, 1 knight or bishop, 2 rook,
// 3 queen, 4 king.
constexpr std::array<std::int16_t, 32> attackerTypeWeight = {
    0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 2, 3, 3, 3,
    0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3,
};

constexpr std::array<std::uint16_t, 40> kingSafetyTable = {
    0,   2,   3,   6,   12,  18,  25,  37,  50,  75,  100, 125, 150, 175,
    200, 225, 250, 275, 300, 325, 350, 375, 400, 425, 450, 475, 500, 525,
    550, 575, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600,
};

// Penalties above this raise the king danger flag.
constexpr int KING_DANGER_LIMIT = 12;

inline void mark(std::uint8_t* map, TBB targets, int flip, std::uint8_t bit) {
    for (; targets; targets &= targets - 1) {
        std::uint8_t& b = map[std::countr_zero(targets) ^ flip];
        b = std::uint8_t((b + 1) | bit);
    }
}

// Attacks of the side to move into map, one target at a time. Only needed
// when some square has eight attackers, whose count carries into bit 3.
void fillMapByTargets(const Scacchiera* p, std::uint8_t* map) {
    const TBB occ = occupied(p);
    const TBB own = p->own;
    const int flip = blackToMove(p) ? 56 : 0;
    std::memset(map, 0, 64);
    for (TBB b = pawns(p) & own; b; b &= b - 1)
        mark(map, PawnAttacks[std::countr_zero(b)], flip, ATT_PAWN);
    for (TBB b = knights(p) & own; b; b &= b - 1)
        mark(map, KnightAttacks[std::countr_zero(b)], flip, ATT_MINOR);
    for (TBB b = bishops(p) & own; b; b &= b - 1)
        mark(map, bishopAttacks(std::countr_zero(b), occ), flip, ATT_MINOR);
    for (TBB b = rooks(p) & own; b; b &= b - 1)
        mark(map, rookAttacks(std::countr_zero(b), occ), flip, ATT_ROOK);
    for (TBB b = queens(p) & own; b; b &= b - 1)
        mark(map, queenAttacks(std::countr_zero(b), occ), flip, ATT_QUEEN);
    for (TBB b = kings(p) & own; b; b &= b - 1)
        mark(map, KingAttacks[std::countr_zero(b)], flip, ATT_KING);
}

#if !defined(__SSE2__)
// SpreadBits[x]: byte i is bit i of x.
constexpr std::array<std::uint64_t, 256> SpreadBits = [] {
    std::array<std::uint64_t, 256> t{};
    for (int x = 0; x < 256; ++x)
        for (int i = 0; i < 8; ++i)
            if ((x >> i) & 1) t[x] |= std::uint64_t(1) << (8 * i);
    return t;
}();
#endif

// Attacker counts kept bit-sliced: c0, c1, c2 the three count bits of every
// square, over the squares that reached eight.
struct Counter {
    TBB c0 = 0, c1 = 0, c2 = 0, over = 0;
    void add(TBB a) {
        const TBB k0 = c0 & a;
        c0 ^= a;
        const TBB k1 = c1 & k0;
        c1 ^= k0;
        over |= c2 & k1;
        c2 ^= k1;
    }
};

constexpr TBB RANK_1 = 0xFF;

// map[s] := the byte whose bit j is bit s of planes[j].
inline void transposePlanes(const TBB* planes, std::uint8_t* map) {
#if defined(__SSE2__)
    // Gather byte r of every plane into eight bytes (two ranks to a
    // register), then peel off one bit of every byte at a time: the sign
    // bits of sixteen bytes are the map bytes of one file on two ranks.
    auto plane = [&](int j) { return _mm_cvtsi64_si128(static_cast<long long>(planes[j])); };
    const __m128i u0 = _mm_unpacklo_epi8(plane(0), plane(1)), u1 = _mm_unpacklo_epi8(plane(2), plane(3));
    const __m128i u2 = _mm_unpacklo_epi8(plane(4), plane(5)), u3 = _mm_unpacklo_epi8(plane(6), plane(7));
    const __m128i v0 = _mm_unpacklo_epi16(u0, u1), v1 = _mm_unpackhi_epi16(u0, u1);
    const __m128i v2 = _mm_unpacklo_epi16(u2, u3), v3 = _mm_unpackhi_epi16(u2, u3);
    const __m128i ranks[4] = {_mm_unpacklo_epi32(v0, v2), _mm_unpackhi_epi32(v0, v2),
                              _mm_unpacklo_epi32(v1, v3), _mm_unpackhi_epi32(v1, v3)};
    for (int k = 0; k < 4; ++k) {
        __m128i x = ranks[k];
        for (int i = 7; i >= 0; --i) {
            const int m = _mm_movemask_epi8(x);
            map[16 * k + i] = std::uint8_t(m);
            map[16 * k + 8 + i] = std::uint8_t(m >> 8);
            x = _mm_add_epi8(x, x);
        }
    }
#else
    for (int r = 0; r < 8; ++r) {
        std::uint64_t word = 0;
        for (int j = 0; j < 8; ++j) word |= SpreadBits[(planes[j] >> (8 * r)) & 0xFF] << j;
        for (int i = 0; i < 8; ++i) map[8 * r + i] = std::uint8_t(word >> (8 * i));
    }
#endif
}

// Attacks of the side to move into map. Below eight attackers a byte is
// the count ORed with the kinds, whatever the order of the pieces, so the
// map is assembled from eight bit planes.
void fillMap(const Scacchiera* p, std::uint8_t* map) {
    const TBB occ = occupied(p);
    const TBB own = p->own;
    Counter n;
    // The pawn table has nothing for the first rank.
    const TBB ownPawns = pawns(p) & own & ~RANK_1;
    const TBB left = (ownPawns & ~FILE_A) << 7;
    const TBB right = (ownPawns & ~FILE_H) << 9;
    n.add(left);
    n.add(right);
    TBB minor = 0, rook = 0, queen = 0;
    for (TBB b = knights(p) & own; b; b &= b - 1) {
        const TBB a = KnightAttacks[std::countr_zero(b)];
        n.add(a);
        minor |= a;
    }
    for (TBB b = bishops(p) & own; b; b &= b - 1) {
        const TBB a = bishopAttacks(std::countr_zero(b), occ);
        n.add(a);
        minor |= a;
    }
    for (TBB b = rooks(p) & own; b; b &= b - 1) {
        const TBB a = rookAttacks(std::countr_zero(b), occ);
        n.add(a);
        rook |= a;
    }
    for (TBB b = queens(p) & own; b; b &= b - 1) {
        const TBB a = queenAttacks(std::countr_zero(b), occ);
        n.add(a);
        queen |= a;
    }
    TBB king = 0;
    for (TBB b = kings(p) & own; b; b &= b - 1) {
        const TBB a = KingAttacks[std::countr_zero(b)];
        n.add(a);
        king |= a;
    }
    if (n.over) {
        fillMapByTargets(p, map);
        return;
    }
    TBB planes[8] = {n.c0, n.c1, n.c2, left | right, minor, rook, queen, king};
    if (blackToMove(p))
        for (TBB& plane : planes) plane = __builtin_bswap64(plane);
    transposePlanes(planes, map);
}

// Own pieces of set that the enemy attacks and nothing of ours defends.
inline int hangingCount(const EvalThread& t, TBB set, int flip) {
    int n = 0;
    for (; set; set &= set - 1) {
        const int r = std::countr_zero(set) ^ flip;
        n += t.attTratto[r] == 0 && t.attAvv[r] != 0;
    }
    return n;
}

template <bool Record>
std::int32_t threats(EvalThread& t, std::int32_t passSum, int k, EvalTerms* rec) {
    const Scacchiera* p = t.pos;
    const std::uint8_t* ownMap = t.attTratto;
    const std::uint8_t* enemyMap = t.attAvv;
    const TBB own = p->own;
    const TBB enemy = occupied(p) ^ own;
    const int flip = blackToMove(p) ? 56 : 0;

    const int hn = -20 * hangingCount(t, knights(p) & own, flip);
    const int hb = -20 * hangingCount(t, bishops(p) & own, flip);
    const int hr = -10 * hangingCount(t, rooks(p) & own, flip);
    const int hq = -10 * hangingCount(t, queens(p) & own, flip);
    passSum += hn + hb + hr + hq;
    if constexpr (Record) {
        rec->hangingKnight += hn;
        rec->hangingBishop += hb;
        rec->hangingRook += hr;
        rec->hangingQueen += hq;
    }
    if (!(queens(p) & enemy)) return passSum;

    // Pawn cover in front of the king.
    const TBB ownPawns = pawns(p) & own;
    int safety = -4 * (3 - popCount(ownPawns & kingFront[k])) -
                 2 * (3 - popCount(ownPawns & kingFront2[k]));

    // Pressure on the squares around the king.
    const TBB enemyPieces = (knights(p) | bishops(p) | rooks(p)) & enemy;
    int c = popCount(enemyPieces) >= 2 ? kingZoneBase[k] : 0;
    unsigned kinds = 0;
    for (TBB b = kingFront2[k]; b; b &= b - 1) kinds |= enemyMap[std::countr_zero(b) ^ flip];
    for (TBB b = kingAround[k]; b; b &= b - 1) {
        const int r = std::countr_zero(b) ^ flip;
        if (enemyMap[r]) {
            kinds |= enemyMap[r];
            c += ownMap[r] == (ATT_KING | 1) ? 2 : 1;
        }
    }
    for (TBB b = kingFront[k]; b; b &= b - 1) {
        const int r = std::countr_zero(b) ^ flip;
        if (enemyMap[r]) {
            kinds |= enemyMap[r];
            c += ownMap[r] == (ATT_KING | 1) ? 2 : 1;
        }
    }
    const int d = kingSafetyTable[attackerTypeWeight[(kinds >> 3) & 31] + c];
    if (d > KING_DANGER_LIMIT) t.kingDanger = 1;
    safety -= d;
    if constexpr (Record) rec->kingSafety += safety;
    return passSum + safety;
}

}  // namespace

void buildAttackMaps(EvalThread& t) {
    fillMap(t.pos, t.attTratto);
    flipPosition(t.pos);
    fillMap(t.pos, t.attAvv);
    flipPosition(t.pos);
}

void swapAttackMaps(EvalThread& t) {
    std::uint8_t b[64];
    std::memcpy(b, t.attTratto, 64);
    std::memcpy(t.attTratto, t.attAvv, 64);
    std::memcpy(t.attAvv, b, 64);
}

std::int32_t threatTerms(EvalThread& t, std::int32_t passSum, int ownKingSquare) {
    return threats<false>(t, passSum, ownKingSquare, nullptr);
}

std::int32_t threatTermsRecorded(EvalThread& t, std::int32_t passSum, int ownKingSquare,
                                 EvalTerms& rec) {
    return threats<true>(t, passSum, ownKingSquare, &rec);
}

}  // namespace vendolino
