// Copy-make on the position stack with incremental key and balance, and
// the position keys and the balance from scratch.
#include "board/makemove.h"

#include <array>
#include <bit>
#include <cassert>

#include "board/splitmix.h"
#include "config/runtime.h"
#include "board/values.h"

namespace vendolino {

namespace {

// Number i + 1 of the splitmix64 sequence from state 0: a bijection of i,
// so distinct indices give distinct keys.
constexpr std::uint64_t keyAt(std::uint64_t i) { return splitMixFinal((i + 1) * SPLITMIX_GAMMA); }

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

constexpr std::uint8_t NO_OWN_CASTLE = std::uint8_t(~CASTLE_OWN);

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

// The planes of a piece code as masks: all ones where the code has the bit.
template <int Code>
constexpr TBB planeMask(int bit, TBB mask) {
    return (Code >> bit) & 1 ? mask : 0;
}

constexpr std::uint8_t swapNibbles(std::uint8_t c) { return std::uint8_t((c >> 4) | (c << 4)); }

// Key terms of the side, castling and en-passant entries for a move that
// leaves the castling rights as they were and sets no en-passant file:
// StateKey[castle][epFile] of the record before the move.
constexpr std::array<std::array<std::uint64_t, 9>, 52> StateKey = [] {
    std::array<std::array<std::uint64_t, 9>, 52> t{};
    for (int c = 0; c < 52; ++c)
        for (int e = 0; e < 9; ++e) {
            const int flipped = swapNibbles(std::uint8_t(c));
            t[c][e] = ZobristSide ^ ZobristCastle[c] ^ ZobristEp[e] ^
                      (flipped < 52 ? ZobristCastle[flipped] : 0);
        }
    return t;
}();

// Which parts of the record a move type can change.
enum : int {
    KEEPS_CASTLE = 1,  // castling rights stay as they were
    NO_EP = 2,         // no en-passant file afterwards
    REVERSIBLE = 4,    // fifty counts on; the caller runs the repetition walk
};

// Writes the flipped record for the side to move next from the changed
// bitboards and counters of the mover's view.
template <bool Full, int Kind>
__attribute__((always_inline)) inline void finish(const Scacchiera* p, Scacchiera* n, TBB own, TBB p1, TBB p2,
                                                  TBB p4, std::uint8_t castle, std::uint8_t epFile,
                                                  std::int32_t delta, std::uint64_t pieceKeys) {
    const TBB occ = p1 | p2 | p4;
    n->own = __builtin_bswap64(occ ^ own);
    n->plane1 = __builtin_bswap64(p1);
    n->plane2 = __builtin_bswap64(p2);
    n->plane4 = __builtin_bswap64(p4);
    const std::uint8_t flipped = swapNibbles(castle);
    n->castle = flipped;
    n->epFile = (Kind & NO_EP) ? EP_NONE : epFile;
    n->fifty = (Kind & REVERSIBLE) ? std::uint8_t(p->fifty + 1) : 0;
    n->flags = std::uint8_t((p->flags & FLAG_BLACK) ^ FLAG_BLACK);
    n->score = std::int16_t(-std::int16_t(p->score + delta));
    if constexpr (Full) {
        std::uint64_t key = p->key ^ pieceKeys;
        if constexpr ((Kind & KEEPS_CASTLE) && (Kind & NO_EP)) {
            key ^= StateKey[p->castle][p->epFile];
        } else if constexpr (Kind & NO_EP) {
            // Most captures, rook and king moves keep the rights too.
            if (castle == p->castle)
                key ^= StateKey[p->castle][p->epFile];
            else
                key ^= ZobristSide ^ ZobristCastle[p->castle] ^ ZobristCastle[flipped] ^ ZobristEp[p->epFile];
        } else
            key ^= ZobristSide ^ ZobristCastle[p->castle] ^ ZobristCastle[flipped] ^ ZobristEp[p->epFile] ^
                   ZobristEp[(Kind & NO_EP) ? EP_NONE : epFile];
        n->key = key;
    } else {
        n->key = p->key;
    }
}

// A quiet move of a knight, bishop, rook or queen, on the stack at base.
template <bool Full, int Piece>
inline void pieceMove(const Scacchiera* p, Scacchiera* n, int mover, int from, int to, TBB FT,
                      const Scacchiera* base) {
    std::int32_t delta = 0;
    std::uint64_t keys = 0;
    if constexpr (Full) {
        delta = pst(Piece, to) - pst(Piece, from);
        keys = ZobristPiece[mover][Piece][from] ^ ZobristPiece[mover][Piece][to];
    }
    const TBB p1 = p->plane1 ^ planeMask<Piece>(0, FT), p2 = p->plane2 ^ planeMask<Piece>(1, FT),
              p4 = p->plane4 ^ planeMask<Piece>(2, FT);
    if constexpr (Piece == ROOK)
        finish<Full, NO_EP | REVERSIBLE>(p, n, p->own ^ FT, p1, p2, p4, p->castle & CastleFromMask[from],
                                         EP_NONE, delta, keys);
    else
        finish<Full, KEEPS_CASTLE | NO_EP | REVERSIBLE>(p, n, p->own ^ FT, p1, p2, p4, p->castle, EP_NONE,
                                                        delta, keys);
    countRepetition(n, base);
}

// The king terms of a capture that does not move the king: both kings
// see one piece fewer.
inline std::int32_t captureKingTerms(const Scacchiera* p, int count) {
    const TBB kingSet = kings(p);
    const int k = std::countr_zero(kingSet & p->own);
    const int k2 = std::countr_zero(kingSet & ~p->own) ^ 56;
    return Kings.step[count][k] - Kings.step[count][k2];
}

// A capture by `Piece`; the victim is whatever stands on `to`.
template <bool Full, int Piece>
inline void capture(const Scacchiera* p, Scacchiera* n, int mover, int from, int to, TBB T, TBB FT) {
    const int victim = pieceOn(p, to);
    std::int32_t delta = 0;
    std::uint64_t keys = 0;
    if constexpr (Full) {
        const int count = popCount(occupied(p));
        delta = pieceValue(victim) + pst(victim, to ^ 56);
        if constexpr (Piece == KING) {
            const int k2 = std::countr_zero(kings(p) & ~p->own) ^ 56;
            delta += Kings.at[count - 1][to] - Kings.at[count][from] - Kings.step[count][k2];
        } else {
            delta += pst(Piece, to) - pst(Piece, from) + captureKingTerms(p, count);
        }
        keys = ZobristPiece[mover][Piece][from] ^ ZobristPiece[mover][Piece][to] ^
               ZobristPiece[mover ^ 1][victim][to ^ 56];
    }
    std::uint8_t castle = p->castle & CastleToMask[to];
    if constexpr (Piece == ROOK) castle &= CastleFromMask[from];
    if constexpr (Piece == KING) castle &= NO_OWN_CASTLE;
    finish<Full, NO_EP>(p, n, p->own ^ FT, (p->plane1 & ~T) ^ planeMask<Piece>(0, FT),
                        (p->plane2 & ~T) ^ planeMask<Piece>(1, FT), (p->plane4 & ~T) ^ planeMask<Piece>(2, FT),
                        castle, EP_NONE, delta, keys);
}

// Castling: the king and the rook squares of one side, from the mover's view.
template <bool Full, int KingTo, int RookFrom, int RookTo>
inline void castling(const Scacchiera* p, Scacchiera* n, int mover) {
    constexpr TBB kingMove = (TBB(1) << 4) | (TBB(1) << KingTo);
    constexpr TBB rookMove = (TBB(1) << RookFrom) | (TBB(1) << RookTo);
    std::int32_t delta = 0;
    std::uint64_t keys = 0;
    if constexpr (Full) {
        const int count = popCount(occupied(p));
        delta = Kings.at[count][KingTo] - Kings.at[count][4] + pst(ROOK, RookTo) - pst(ROOK, RookFrom);
        keys = ZobristPiece[mover][KING][4] ^ ZobristPiece[mover][KING][KingTo] ^
               ZobristPiece[mover][ROOK][RookFrom] ^ ZobristPiece[mover][ROOK][RookTo];
    }
    finish<Full, NO_EP | REVERSIBLE>(p, n, p->own ^ kingMove ^ rookMove, p->plane1, p->plane2 ^ kingMove,
                                     p->plane4 ^ kingMove ^ rookMove, p->castle & NO_OWN_CASTLE, EP_NONE, delta,
                                     keys);
}

// Copy-make: the new record is written from the old one changed by the
// move and flipped; the repetition count with it, and with Full also the
// balance and the key.
template <bool Full>
inline void make(MoveStack& t, Mossa m) {
    ++t.nodes;
    const Scacchiera* p = t.pos;
    Scacchiera* n = t.pos + 1;
    t.pos = n;

    const int type = moveType(m), from = moveFrom(m), to = moveTo(m);
    const TBB F = SQ(from), T = SQ(to), FT = F | T;
    const int mover = p->flags >> 7;

    switch (type) {
    case MT_PAWN: {
        std::int32_t delta = 0;
        std::uint64_t keys = 0;
        if constexpr (Full) {
            delta = pst(PAWN, to) - pst(PAWN, from);
            keys = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][PAWN][to];
        }
        if (to - from == 16)
            finish<Full, KEEPS_CASTLE>(p, n, p->own ^ FT, p->plane1 ^ FT, p->plane2, p->plane4, p->castle,
                                       std::uint8_t(from & 7), delta, keys);
        else
            finish<Full, KEEPS_CASTLE | NO_EP>(p, n, p->own ^ FT, p->plane1 ^ FT, p->plane2, p->plane4, p->castle,
                                               EP_NONE, delta, keys);
        break;
    }
    case MT_KNIGHT: pieceMove<Full, KNIGHT>(p, n, mover, from, to, FT, t.stack); break;
    case MT_BISHOP: pieceMove<Full, BISHOP>(p, n, mover, from, to, FT, t.stack); break;
    case MT_ROOK: pieceMove<Full, ROOK>(p, n, mover, from, to, FT, t.stack); break;
    case MT_QUEEN: pieceMove<Full, QUEEN>(p, n, mover, from, to, FT, t.stack); break;
    case MT_KING: {
        std::int32_t delta = 0;
        std::uint64_t keys = 0;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            delta = Kings.at[count][to] - Kings.at[count][from];
            keys = ZobristPiece[mover][KING][from] ^ ZobristPiece[mover][KING][to];
        }
        finish<Full, NO_EP | REVERSIBLE>(p, n, p->own ^ FT, p->plane1, p->plane2 ^ FT, p->plane4 ^ FT,
                                         p->castle & NO_OWN_CASTLE, EP_NONE, delta, keys);
        countRepetition(n, t.stack);
        break;
    }
    case MT_PAWN_CAPTURE: capture<Full, PAWN>(p, n, mover, from, to, T, FT); break;
    case MT_KNIGHT_CAPTURE: capture<Full, KNIGHT>(p, n, mover, from, to, T, FT); break;
    case MT_BISHOP_CAPTURE: capture<Full, BISHOP>(p, n, mover, from, to, T, FT); break;
    case MT_ROOK_CAPTURE: capture<Full, ROOK>(p, n, mover, from, to, T, FT); break;
    case MT_QUEEN_CAPTURE: capture<Full, QUEEN>(p, n, mover, from, to, T, FT); break;
    case MT_KING_CAPTURE: capture<Full, KING>(p, n, mover, from, to, T, FT); break;
    case MT_PROMOTION: {
        const int q = movePromotion(m) & 7;
        std::int32_t delta = 0;
        std::uint64_t keys = 0;
        if constexpr (Full) {
            delta = pieceValue(q) + pst(q, to) - pst(PAWN, from) - 100;
            keys = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][q][to];
        }
        finish<Full, KEEPS_CASTLE | NO_EP>(p, n, p->own ^ FT, (p->plane1 & ~F) ^ (T & (TBB(0) - TBB(q & 1))),
                                           p->plane2 ^ (T & (TBB(0) - TBB((q >> 1) & 1))),
                                           p->plane4 ^ (T & (TBB(0) - TBB((q >> 2) & 1))), p->castle, EP_NONE,
                                           delta, keys);
        break;
    }
    case MT_PROMOTION_CAPTURE: {
        const int q = movePromotion(m) & 7;
        const int victim = pieceOn(p, to);
        std::int32_t delta = 0;
        std::uint64_t keys = 0;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            delta = pieceValue(q) + pst(q, to) + pieceValue(victim) + pst(victim, to ^ 56) - pst(PAWN, from) - 100 +
                    captureKingTerms(p, count);
            keys = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][q][to] ^
                   ZobristPiece[mover ^ 1][victim][to ^ 56];
        }
        finish<Full, NO_EP>(p, n, p->own ^ FT, (p->plane1 & ~FT) ^ (T & (TBB(0) - TBB(q & 1))),
                            (p->plane2 & ~T) ^ (T & (TBB(0) - TBB((q >> 1) & 1))),
                            (p->plane4 & ~T) ^ (T & (TBB(0) - TBB((q >> 2) & 1))), p->castle & CastleToMask[to],
                            EP_NONE, delta, keys);
        break;
    }
    case MT_CASTLE_SHORT:  // king e1-g1, rook h1-f1
        castling<Full, 6, 7, 5>(p, n, mover);
        countRepetition(n, t.stack);
        break;
    case MT_CASTLE_LONG:  // king e1-c1, rook a1-d1
        castling<Full, 2, 0, 3>(p, n, mover);
        countRepetition(n, t.stack);
        break;
    case MT_EN_PASSANT: {
        std::int32_t delta = 0;
        std::uint64_t keys = 0;
        if constexpr (Full) {
            const int count = popCount(occupied(p));
            delta = 100 + pst(PAWN, (to - 8) ^ 56) + pst(PAWN, to) - pst(PAWN, from) + captureKingTerms(p, count);
            keys = ZobristPiece[mover][PAWN][from] ^ ZobristPiece[mover][PAWN][to] ^
                   ZobristPiece[mover ^ 1][PAWN][(to - 8) ^ 56];
        }
        finish<Full, KEEPS_CASTLE | NO_EP>(p, n, p->own ^ FT, p->plane1 ^ FT ^ (T >> 8), p->plane2, p->plane4,
                                           p->castle, EP_NONE, delta, keys);
        break;
    }
    default:
        // Not a move: an unchanged copy.
        *n = *p;
        break;
    }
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

void makeMove(MoveStack& t, Mossa m) {
    make<true>(t, m);
#ifndef NDEBUG
    // Taking a king (only possible from an illegal position) leaves the
    // balance off by the king; every other move keeps both exact.
    const bool kingTaken = (moveType(m) & 8) && pieceOn(t.pos - 1, moveTo(m)) == KING;
    assert(t.pos->key == computeKey(t.pos));
    assert(kingTaken || t.pos->score == easyVal(t.pos));
#endif
}

void makeMoveFast(MoveStack& t, Mossa m) { make<false>(t, m); }

std::uint64_t computeKey() { return computeKey(currentPosition); }

// The opponent is read through the mirrored planes, which is what a flip
// of the record shows; the record itself stays untouched.
std::uint64_t computeKey(const Scacchiera* p) {
    const int c = p->flags >> 7;
    const TBB occ = occupied(p);
    std::uint64_t key = sideKey(p->own, p->plane1, p->plane2, p->plane4, c);
    key ^= sideKey(__builtin_bswap64(occ ^ p->own), __builtin_bswap64(p->plane1), __builtin_bswap64(p->plane2),
                   __builtin_bswap64(p->plane4), c ^ 1);
    key ^= ZobristCastle[p->castle] ^ ZobristEp[p->epFile];
    if (!blackToMove(p)) key ^= ZobristSide;
    return key;
}

namespace {

// Pieces of the side whose pieces are `mine`, on a board given by its three
// planes in that side's own view; n occupied squares on the board.
std::int32_t sideBalance(TBB mine, TBB p1, TBB p2, TBB p4, int n) {
    std::int32_t sum = 0;
    for (TBB b = mine; b; b &= b - 1) {
        const int s = std::countr_zero(b);
        const int code = int((p1 >> s) & 1) | int(((p2 >> s) & 1) << 1) | int(((p4 >> s) & 1) << 2);
        if (code == KING)
            sum += kingPlacement(s, n);
        else
            sum += pieceValueTable[code] + pstTable[code][s];
    }
    return sum;
}

}  // namespace

// The other side is read through the mirrored planes, which is what a flip
// of the record would show; the record itself is left alone.
std::int16_t easyVal() { return easyVal(currentPosition); }

std::int16_t easyVal(const Scacchiera* p) {
    const TBB occ = occupied(p);
    const int n = std::popcount(occ);
    const std::int32_t a = sideBalance(p->own, p->plane1, p->plane2, p->plane4, n);
    const std::int32_t b = sideBalance(__builtin_bswap64(occ ^ p->own), __builtin_bswap64(p->plane1),
                                       __builtin_bswap64(p->plane2), __builtin_bswap64(p->plane4), n);
    return std::int16_t(a - b);
}

}  // namespace vendolino
