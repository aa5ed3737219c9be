// Copy-make on the position stack with incremental key and balance, and
// the position keys.
#include "board/makemove.h"

#include <array>
#include <bit>
#include <cassert>

#include "eval/values.h"
#include "search/think.h"

namespace vendolino {

namespace {

// splitmix64 finaliser of i + 1: a bijection, so distinct indices give
// distinct keys.
constexpr std::uint64_t keyAt(std::uint64_t i) {
    std::uint64_t z = (i + 1) * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

#define VENDOLINO_K4(i) keyAt(i), keyAt((i) + 1), keyAt((i) + 2), keyAt((i) + 3)
#define VENDOLINO_K16(i) \
    VENDOLINO_K4(i), VENDOLINO_K4((i) + 4), VENDOLINO_K4((i) + 8), VENDOLINO_K4((i) + 12)
#define VENDOLINO_K64(i) \
    VENDOLINO_K16(i), VENDOLINO_K16((i) + 16), VENDOLINO_K16((i) + 32), VENDOLINO_K16((i) + 48)
#define VENDOLINO_SIDE_KEYS(i)                                                                \
    {{VENDOLINO_K64(i)}, {VENDOLINO_K64((i) + 64)}, {VENDOLINO_K64((i) + 128)},               \
     {VENDOLINO_K64((i) + 192)}, {VENDOLINO_K64((i) + 256)}, {VENDOLINO_K64((i) + 320)},       \
     {VENDOLINO_K64((i) + 384)}, {}}

// Index ranges: pieces 0-895 (row 0 of each colour unused), castling
// 896-947, en passant 948-955, side 956.
constexpr std::uint64_t ZobristPiece[2][8][64] = {VENDOLINO_SIDE_KEYS(0), VENDOLINO_SIDE_KEYS(448)};
constexpr std::uint64_t ZobristCastle[52] = {VENDOLINO_K16(896), VENDOLINO_K16(912), VENDOLINO_K16(928),
                                             VENDOLINO_K4(944)};
constexpr std::uint64_t ZobristEp[9] = {VENDOLINO_K4(948), VENDOLINO_K4(952), 0};
constexpr std::uint64_t ZobristSide = keyAt(956);

#undef VENDOLINO_SIDE_KEYS
#undef VENDOLINO_K64
#undef VENDOLINO_K16
#undef VENDOLINO_K4

static_assert(ZobristEp[8] == 0 && ZobristEp[7] != 0 && ZobristCastle[51] != 0);

namespace {

constexpr TBB SQ(int s) { return TBB(1) << s; }


// castle &= CastleFromMask[from] for rook and king moves, &= CastleToMask[to]
// for captures: a rook leaving its corner, or taken in the opponent's corner.
constexpr std::array<std::uint8_t, 64> CastleFromMask = [] {
    std::array<std::uint8_t, 64> t{};
    for (auto& v : t) v = 0xFF;
    t[0] = std::uint8_t(~CASTLE_OWN_LONG);
    t[7] = std::uint8_t(~CASTLE_OWN_SHORT);
    return t;
}();

constexpr std::array<std::uint8_t, 64> CastleToMask = [] {
    std::array<std::uint8_t, 64> t{};
    for (auto& v : t) v = 0xFF;
    t[56] = std::uint8_t(~CASTLE_OPP_LONG);
    t[63] = std::uint8_t(~CASTLE_OPP_SHORT);
    return t;
}();

constexpr std::uint8_t NO_OWN_CASTLE = std::uint8_t(~(CASTLE_OWN_LONG | CASTLE_OWN_SHORT));

// King placement by the number of occupied squares (0..64) and the change
// of it when one piece leaves the board: the same values kingPlacement
// computes, looked up.
struct KingTables {
    std::int16_t at[65][64];    // kingPlacement(s, n)
    std::int16_t step[65][64];  // kingPlacement(s, n - 1) - kingPlacement(s, n), n >= 1
};

KingTables buildKingTables() {
    KingTables t{};
    for (int n = 0; n <= 64; ++n)
        for (int s = 0; s < 64; ++s) {
            t.at[n][s] = std::int16_t(kingPlacement(s, n));
            if (n > 0) t.step[n][s] = std::int16_t(kingPlacement(s, n - 1) - kingPlacement(s, n));
        }
    return t;
}

const KingTables Kings = buildKingTables();

inline std::int32_t pst(int code, int s) { return pstTable[code][s]; }

// Repetition count of the new record: the nearest earlier record with the
// same side to move and the same pieces, no further back than `fifty`.
inline void countRepetition(Scacchiera* n) {
    const long below = n - PositionStack;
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

// The planes of a piece code as masks: all ones where the code has the bit.
template <int Code>
constexpr TBB planeMask(int bit, TBB mask) {
    return (Code >> bit) & 1 ? mask : 0;
}

// The bitboards, counters and (with Full) balance and key changes of one
// move, worked out in registers before the new record is written.
struct MoveEffect {
    TBB own, p1, p2, p4;
    std::int32_t delta;
    std::uint64_t key;
    std::uint8_t castle, epFile, fifty;
    bool reversible;
};

// A quiet move of a knight, bishop, rook or queen.
template <bool Full, int Piece>
inline void pieceMove(MoveEffect& e, int mover, int from, int to, TBB FT) {
    e.p1 ^= planeMask<Piece>(0, FT);
    e.p2 ^= planeMask<Piece>(1, FT);
    e.p4 ^= planeMask<Piece>(2, FT);
    if (Piece == ROOK) e.castle &= CastleFromMask[from];
    ++e.fifty;
    e.reversible = true;
    if constexpr (Full) {
        e.delta = pst(Piece, to) - pst(Piece, from);
        e.key = ZobristPiece[mover][Piece][from] ^ ZobristPiece[mover][Piece][to];
    }
}

// A capture by `Piece`; the victim is whatever stands on `to`.
template <bool Full, int Piece>
inline void capture(MoveEffect& e, const Scacchiera* p, int mover, int from, int to, TBB T, TBB FT) {
    const int victim = pieceOn(p, to);
    e.p1 = (e.p1 & ~T) ^ planeMask<Piece>(0, FT);
    e.p2 = (e.p2 & ~T) ^ planeMask<Piece>(1, FT);
    e.p4 = (e.p4 & ~T) ^ planeMask<Piece>(2, FT);
    if (Piece == ROOK) e.castle &= CastleFromMask[from];
    if (Piece == KING) e.castle &= NO_OWN_CASTLE;
    e.castle &= CastleToMask[to];
    e.fifty = 0;
    if constexpr (Full) {
        const int count = popCount(occupied(p));
        const TBB kingSet = kings(p);
        const int k2 = std::countr_zero(kingSet & ~p->own) ^ 56;
        std::int32_t delta = pieceValue(victim) + pst(victim, to ^ 56) - Kings.step[count][k2];
        if (Piece == KING) {
            delta += Kings.at[count - 1][to] - Kings.at[count][from];
        } else {
            const int k = std::countr_zero(kingSet & p->own);
            delta += pst(Piece, to) - pst(Piece, from) + Kings.step[count][k];
        }
        e.delta = delta;
        e.key = ZobristPiece[mover][Piece][from] ^ ZobristPiece[mover][Piece][to] ^
                ZobristPiece[mover ^ 1][victim][to ^ 56];
    }
}

// The king terms of a capture that does not move the king: both kings
// see one piece fewer.
inline std::int32_t captureKingTerms(const Scacchiera* p, int count) {
    const TBB kingSet = kings(p);
    const int k = std::countr_zero(kingSet & p->own);
    const int k2 = std::countr_zero(kingSet & ~p->own) ^ 56;
    return Kings.step[count][k] - Kings.step[count][k2];
}

// Copy, change by the move type, flip, count repetitions; with Full also
// the balance and the key.
template <bool Full>
inline void make(Mossa m) {
    ++searchInfo.nodes;
    const Scacchiera* p = currentPosition;
    Scacchiera* n = currentPosition + 1;
    currentPosition = n;

    const int type = moveType(m), from = moveFrom(m), to = moveTo(m);
    const TBB F = SQ(from), T = SQ(to), FT = F | T;
    const int mover = p->flags >> 7;
    MoveEffect e{p->own ^ FT, p->plane1, p->plane2, p->plane4, 0, 0, p->castle, EP_NONE, p->fifty, false};

    switch (type) {
    case MT_PAWN:
        e.p1 ^= FT;
        if (to - from == 16) e.epFile = std::uint8_t(from & 7);
        e.fifty = 0;
        if constexpr (Full) {
            e.delta = pst(PAWN, to) - pst(PAWN, from);
            e.key = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][PAWN][to];
        }
        break;
    case MT_KNIGHT: pieceMove<Full, KNIGHT>(e, mover, from, to, FT); break;
    case MT_BISHOP: pieceMove<Full, BISHOP>(e, mover, from, to, FT); break;
    case MT_ROOK: pieceMove<Full, ROOK>(e, mover, from, to, FT); break;
    case MT_QUEEN: pieceMove<Full, QUEEN>(e, mover, from, to, FT); break;
    case MT_KING:
        e.p2 ^= FT;
        e.p4 ^= FT;
        e.castle &= NO_OWN_CASTLE;
        ++e.fifty;
        e.reversible = true;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            e.delta = Kings.at[count][to] - Kings.at[count][from];
            e.key = ZobristPiece[mover][KING][from] ^ ZobristPiece[mover][KING][to];
        }
        break;
    case MT_PAWN_CAPTURE: capture<Full, PAWN>(e, p, mover, from, to, T, FT); break;
    case MT_KNIGHT_CAPTURE: capture<Full, KNIGHT>(e, p, mover, from, to, T, FT); break;
    case MT_BISHOP_CAPTURE: capture<Full, BISHOP>(e, p, mover, from, to, T, FT); break;
    case MT_ROOK_CAPTURE: capture<Full, ROOK>(e, p, mover, from, to, T, FT); break;
    case MT_QUEEN_CAPTURE: capture<Full, QUEEN>(e, p, mover, from, to, T, FT); break;
    case MT_KING_CAPTURE: capture<Full, KING>(e, p, mover, from, to, T, FT); break;
    case MT_PROMOTION: {
        const int q = movePromotion(m) & 7;
        e.p1 = (e.p1 & ~F) ^ (T & (TBB(0) - TBB(q & 1)));
        e.p2 ^= T & (TBB(0) - TBB((q >> 1) & 1));
        e.p4 ^= T & (TBB(0) - TBB((q >> 2) & 1));
        e.fifty = 0;
        if constexpr (Full) {
            e.delta = pieceValue(q) + pst(q, to) - pst(PAWN, from) - 100;
            e.key = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][q][to];
        }
        break;
    }
    case MT_PROMOTION_CAPTURE: {
        const int q = movePromotion(m) & 7;
        const int victim = pieceOn(p, to);
        e.p1 = (e.p1 & ~FT) ^ (T & (TBB(0) - TBB(q & 1)));
        e.p2 = (e.p2 & ~T) ^ (T & (TBB(0) - TBB((q >> 1) & 1)));
        e.p4 = (e.p4 & ~T) ^ (T & (TBB(0) - TBB((q >> 2) & 1)));
        e.castle &= CastleToMask[to];
        e.fifty = 0;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            e.delta = pieceValue(q) + pst(q, to) + pieceValue(victim) + pst(victim, to ^ 56) -
                      pst(PAWN, from) - 100 + captureKingTerms(p, count);
            e.key = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][q][to] ^
                    ZobristPiece[mover ^ 1][victim][to ^ 56];
        }
        break;
    }
    case MT_CASTLE_SHORT:
        // King e1-g1, rook h1-f1.
        e.own = p->own ^ 0xF0ULL;
        e.p2 ^= 0x50ULL;
        e.p4 ^= 0xF0ULL;
        e.castle &= NO_OWN_CASTLE;
        ++e.fifty;
        e.reversible = true;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            e.delta = Kings.at[count][6] - Kings.at[count][4] + pst(ROOK, 5) - pst(ROOK, 7);
            e.key = ZobristPiece[mover][KING][4] ^ ZobristPiece[mover][KING][6] ^
                    ZobristPiece[mover][ROOK][7] ^ ZobristPiece[mover][ROOK][5];
        }
        break;
    case MT_CASTLE_LONG:
        // King e1-c1, rook a1-d1.
        e.own = p->own ^ 0x1DULL;
        e.p2 ^= 0x14ULL;
        e.p4 ^= 0x1DULL;
        e.castle &= NO_OWN_CASTLE;
        ++e.fifty;
        e.reversible = true;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            e.delta = Kings.at[count][2] - Kings.at[count][4] + pst(ROOK, 3) - pst(ROOK, 0);
            e.key = ZobristPiece[mover][KING][4] ^ ZobristPiece[mover][KING][2] ^
                    ZobristPiece[mover][ROOK][0] ^ ZobristPiece[mover][ROOK][3];
        }
        break;
    case MT_EN_PASSANT:
        e.p1 ^= FT | (T >> 8);
        e.fifty = 0;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            e.delta = 100 + pst(PAWN, (to - 8) ^ 56) + pst(PAWN, to) - pst(PAWN, from) +
                      captureKingTerms(p, count);
            e.key = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][PAWN][to] ^
                    ZobristPiece[mover ^ 1][PAWN][(to - 8) ^ 56];
        }
        break;
    default:
        // Not a move: an unchanged copy.
        *n = *p;
        return;
    }

    // Flip for the other side.
    const TBB occ = e.p1 | e.p2 | e.p4;
    n->own = __builtin_bswap64(occ ^ e.own);
    n->plane1 = __builtin_bswap64(e.p1);
    n->plane2 = __builtin_bswap64(e.p2);
    n->plane4 = __builtin_bswap64(e.p4);
    const std::uint8_t castle = std::uint8_t((e.castle >> 4) | (e.castle << 4));
    n->castle = castle;
    n->epFile = e.epFile;
    n->fifty = e.fifty;
    n->score = std::int16_t(-std::int16_t(p->score + e.delta));
    n->flags = std::uint8_t((p->flags & FLAG_BLACK) ^ FLAG_BLACK);
    if (e.reversible) countRepetition(n);

    if constexpr (Full)
        n->key = p->key ^ e.key ^ ZobristSide ^ ZobristCastle[p->castle] ^ ZobristCastle[castle] ^
                 ZobristEp[p->epFile] ^ ZobristEp[e.epFile];
    else
        n->key = p->key;
}

// Key share of the side to move's pieces, keyed with colour c.
std::uint64_t sideKey(TBB mine, TBB p1, TBB p2, TBB p4, int c) {
    std::uint64_t key = 0;
    for (TBB b = mine; b; b &= b - 1) {
        const int s = std::countr_zero(b);
        const int code = int((p1 >> s) & 1) | int(((p2 >> s) & 1) << 1) | int(((p4 >> s) & 1) << 2);
        key ^= ZobristPiece[c][code][s];
    }
    return key;
}

}  // namespace

void makeMove(Mossa m) {
    make<true>(m);
#ifndef NDEBUG
    // Taking a king (only possible from an illegal position) leaves the
    // balance off by the king; every other move keeps both exact.
    const bool kingTaken = (moveType(m) & 8) && pieceOn(currentPosition - 1, moveTo(m)) == KING;
    assert(currentPosition->key == computeKey());
    assert(kingTaken || currentPosition->score == easyVal());
#endif
}

void makeMoveFast(Mossa m) { make<false>(m); }

void takeBack() {
    if (currentPosition > PositionStack) --currentPosition;
}

// The opponent is read through the mirrored planes, which is what a flip
// of the record shows; the record itself stays untouched.
std::uint64_t computeKey() {
    const Scacchiera* p = currentPosition;
    const int c = p->flags >> 7;
    const TBB occ = occupied(p);
    std::uint64_t key = sideKey(p->own, p->plane1, p->plane2, p->plane4, c);
    key ^= sideKey(__builtin_bswap64(occ ^ p->own), __builtin_bswap64(p->plane1), __builtin_bswap64(p->plane2),
                   __builtin_bswap64(p->plane4), c ^ 1);
    key ^= ZobristCastle[p->castle] ^ ZobristEp[p->epFile];
    if (!blackToMove(p)) key ^= ZobristSide;
    return key;
}

}  // namespace vendolino
