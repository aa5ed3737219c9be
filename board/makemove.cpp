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

// Toggle the squares of mask in every plane of piece code `code`.
inline void togglePiece(Scacchiera* n, int code, TBB mask) {
    n->plane1 ^= mask & (TBB(0) - TBB(code & 1));
    n->plane2 ^= mask & (TBB(0) - TBB((code >> 1) & 1));
    n->plane4 ^= mask & (TBB(0) - TBB((code >> 2) & 1));
}

inline void clearSquare(Scacchiera* n, TBB mask) {
    n->plane1 &= ~mask;
    n->plane2 &= ~mask;
    n->plane4 &= ~mask;
}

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

// The key of the new (flipped) record from the old one: the piece keys the
// move changed, the side, and the castling and en-passant entries of both
// records.
inline void updateKey(const Scacchiera* before, Scacchiera* after, std::uint64_t pieceKeys) {
    after->key = before->key ^ pieceKeys ^ ZobristSide ^ ZobristCastle[before->castle] ^
                 ZobristCastle[after->castle] ^ ZobristEp[before->epFile] ^ ZobristEp[after->epFile];
}

// Copy, change by the move type, flip, count repetitions; with Full also
// the balance and the key.
template <bool Full>
inline void make(Mossa m) {
    ++searchInfo.nodes;
    const Scacchiera* p = currentPosition;
    Scacchiera* n = currentPosition + 1;
    *n = *p;
    currentPosition = n;

    const int type = moveType(m), from = moveFrom(m), to = moveTo(m);
    const TBB F = SQ(from), T = SQ(to), FT = F | T;
    const int mover = p->flags >> 7;
    const int them = mover ^ 1;
    std::int32_t delta = 0;
    std::uint64_t key = 0;
    bool reversible = false;

    // Tapered king values, with the piece count before the move and after
    // a capture.
    auto kingAt = [](int s, int count) { return kingPlacement(s, count); };
    auto captureKingTerms = [&](int count) {
        const int k = std::countr_zero(kings(p) & p->own);
        const int k2 = std::countr_zero(kings(p) & ~p->own) ^ 56;
        return (kingAt(k, count - 1) - kingAt(k, count)) - (kingAt(k2, count - 1) - kingAt(k2, count));
    };

    switch (type) {
    case MT_PAWN:
        n->own ^= FT;
        n->plane1 ^= FT;
        n->epFile = std::uint8_t(to - from == 16 ? (from & 7) : EP_NONE);
        n->fifty = 0;
        if constexpr (Full) {
            delta = pst(PAWN, to) - pst(PAWN, from);
            key = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][PAWN][to];
        }
        break;
    case MT_KNIGHT:
    case MT_BISHOP:
    case MT_ROOK:
    case MT_QUEEN:
        n->own ^= FT;
        togglePiece(n, type, FT);
        if (type == MT_ROOK) n->castle &= CastleFromMask[from];
        n->epFile = EP_NONE;
        ++n->fifty;
        reversible = true;
        if constexpr (Full) {
            delta = pst(type, to) - pst(type, from);
            key = ZobristPiece[mover][type][from] ^ ZobristPiece[mover][type][to];
        }
        break;
    case MT_KING:
        n->own ^= FT;
        n->plane2 ^= FT;
        n->plane4 ^= FT;
        n->castle &= NO_OWN_CASTLE;
        n->epFile = EP_NONE;
        ++n->fifty;
        reversible = true;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            delta = kingAt(to, count) - kingAt(from, count);
            key = ZobristPiece[mover][KING][from] ^ ZobristPiece[mover][KING][to];
        }
        break;
    case MT_PAWN_CAPTURE:
    case MT_KNIGHT_CAPTURE:
    case MT_BISHOP_CAPTURE:
    case MT_ROOK_CAPTURE:
    case MT_QUEEN_CAPTURE:
    case MT_KING_CAPTURE: {
        const int piece = type & 7;
        const int victim = pieceOn(p, to);
        n->own ^= FT;
        clearSquare(n, T);
        togglePiece(n, piece, FT);
        if (piece == ROOK) n->castle &= CastleFromMask[from];
        if (piece == KING) n->castle &= NO_OWN_CASTLE;
        n->castle &= CastleToMask[to];
        n->epFile = EP_NONE;
        n->fifty = 0;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            delta = pieceValue(victim) + pst(victim, to ^ 56);
            if (piece == KING) {
                const int k2 = std::countr_zero(kings(p) & ~p->own) ^ 56;
                delta += kingAt(to, count - 1) - kingAt(from, count) -
                         (kingAt(k2, count - 1) - kingAt(k2, count));
            } else {
                delta += pst(piece, to) - pst(piece, from) + captureKingTerms(count);
            }
            key = ZobristPiece[mover][piece][from] ^ ZobristPiece[mover][piece][to] ^
                  ZobristPiece[them][victim][to ^ 56];
        }
        break;
    }
    case MT_PROMOTION: {
        const int q = movePromotion(m) & 7;
        n->own ^= FT;
        n->plane1 &= ~F;
        togglePiece(n, q, T);
        n->epFile = EP_NONE;
        n->fifty = 0;
        if constexpr (Full) {
            delta = pieceValue(q) + pst(q, to) - pst(PAWN, from) - 100;
            key = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][q][to];
        }
        break;
    }
    case MT_PROMOTION_CAPTURE: {
        const int q = movePromotion(m) & 7;
        const int victim = pieceOn(p, to);
        n->own ^= FT;
        clearSquare(n, T);
        n->plane1 &= ~F;
        togglePiece(n, q, T);
        n->castle &= CastleToMask[to];
        n->epFile = EP_NONE;
        n->fifty = 0;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            delta = pieceValue(q) + pst(q, to) + pieceValue(victim) + pst(victim, to ^ 56) -
                    pst(PAWN, from) - 100 + captureKingTerms(count);
            key = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][q][to] ^
                  ZobristPiece[them][victim][to ^ 56];
        }
        break;
    }
    case MT_CASTLE_SHORT:
        // King e1-g1, rook h1-f1.
        n->own ^= 0xF0ULL;
        n->plane2 ^= 0x50ULL;
        n->plane4 ^= 0xF0ULL;
        n->castle &= NO_OWN_CASTLE;
        n->epFile = EP_NONE;
        ++n->fifty;
        reversible = true;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            delta = kingAt(6, count) - kingAt(4, count) + pst(ROOK, 5) - pst(ROOK, 7);
            key = ZobristPiece[mover][KING][4] ^ ZobristPiece[mover][KING][6] ^
                  ZobristPiece[mover][ROOK][7] ^ ZobristPiece[mover][ROOK][5];
        }
        break;
    case MT_CASTLE_LONG:
        // King e1-c1, rook a1-d1.
        n->own ^= 0x1DULL;
        n->plane2 ^= 0x14ULL;
        n->plane4 ^= 0x1DULL;
        n->castle &= NO_OWN_CASTLE;
        n->epFile = EP_NONE;
        ++n->fifty;
        reversible = true;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            delta = kingAt(2, count) - kingAt(4, count) + pst(ROOK, 3) - pst(ROOK, 0);
            key = ZobristPiece[mover][KING][4] ^ ZobristPiece[mover][KING][2] ^
                  ZobristPiece[mover][ROOK][0] ^ ZobristPiece[mover][ROOK][3];
        }
        break;
    case MT_EN_PASSANT:
        n->own ^= FT;
        n->plane1 ^= FT | (T >> 8);
        n->epFile = EP_NONE;
        n->fifty = 0;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            delta = 100 + pst(PAWN, (to - 8) ^ 56) + pst(PAWN, to) - pst(PAWN, from) +
                    captureKingTerms(count);
            key = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][PAWN][to] ^
                  ZobristPiece[them][PAWN][(to - 8) ^ 56];
        }
        break;
    default:
        // Not a move: the copy stays as it is.
        return;
    }

    // Flip for the other side.
    const TBB occ = n->plane1 | n->plane2 | n->plane4;
    n->own = __builtin_bswap64(occ ^ n->own);
    n->plane1 = __builtin_bswap64(n->plane1);
    n->plane2 = __builtin_bswap64(n->plane2);
    n->plane4 = __builtin_bswap64(n->plane4);
    const std::uint8_t castle = n->castle;
    n->castle = std::uint8_t((castle >> 4) | (castle << 4));
    n->score = std::int16_t(-std::int16_t(p->score + delta));
    n->flags = std::uint8_t((p->flags & FLAG_BLACK) ^ FLAG_BLACK);
    if (reversible) countRepetition(n);

    if constexpr (Full) updateKey(p, n, key);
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
