// Attack tables: the fixed cases, and every slider slice against a plain
// ray walk.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "board/attacks.h"

using namespace vendolino;

namespace {

// Checks the attack tables in three ways: hand-worked squares, the layout of the slider slices,
// and a comparison of the slider lookups with walk, which steps along the rays without any table.
// Squares count from a1 = 0 to h8 = 63, eight to a rank. The random occupancies come from a
// generator with a fixed seed, so runs repeat.
constexpr TBB sq(int s) { return TBB(1) << s; }
constexpr int A1 = 0, A2 = 8, A4 = 24, B1 = 1, B3 = 17, C3 = 18, C5 = 34, D4 = 27, D7 = 51,
              E1 = 4, E2 = 12, E3 = 20, E4 = 28, E5 = 36, E8 = 60, F3 = 21, F7 = 53, G3 = 22,
              H2 = 15, H8 = 63;

// The blocker's square is added before the ray stops, so a blocked ray ends on the blocker
// whatever its colour. The square s itself is never looked at.
TBB walk(int s, TBB occ, bool rook) {
    static const int rd[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int bd[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const int(*d)[2] = rook ? rd : bd;
    TBB t = 0;
    for (int i = 0; i < 4; ++i) {
        for (int f = s % 8 + d[i][0], r = s / 8 + d[i][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += d[i][0], r += d[i][1]) {
            t |= sq(r * 8 + f);
            if (occ & sq(r * 8 + f)) break;
        }
    }
    return t;
}

std::uint64_t rng = 0x1234567887654321ULL;
// An xorshift step: a state of 0 would stay 0 forever, so the seed must be nonzero.
std::uint64_t next() {
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return rng;
}

}  // namespace

TEST(Attacks, FixedCases) {
    EXPECT_EQ(std::popcount(rookAttacks(A1, 0)), 14);
    EXPECT_EQ(rookAttacks(A1, 0), (0x0101010101010101ULL | 0xFFULL) & ~sq(A1));
    // The file mask drops the first rank, leaving a2, a3 and the blocker a4.
    EXPECT_EQ(rookAttacks(A1, sq(A4)) & 0x0101010101010101ULL, sq(A2) | sq(A2 + 8) | sq(A4));
    EXPECT_EQ(bishopAttacks(D4, ~TBB(0)), sq(C3) | sq(E3) | sq(C5) | sq(E5));
    EXPECT_EQ(std::popcount(RookMagic[A1].mask), 12);
    // The mask leaves out a8 and h1: a piece on the last square of a ray cannot shorten it, so 12
    // of the 14 squares matter.
    EXPECT_EQ(RookMagic[A1].mask, 0x000101010101017EULL);
    EXPECT_EQ(std::popcount(BishopMagic[D4].mask), 9);
    EXPECT_EQ(BetweenSquares[E1][E8], 0x0010101010101000ULL);
    EXPECT_EQ(BetweenSquares[A1][H8], 0x0040201008040200ULL);
    // Squares on no common line have nothing between them, and neither have neighbours or a square
    // and itself.
    EXPECT_EQ(BetweenSquares[E1][F3], 0u);
    EXPECT_EQ(BetweenSquares[E1][E2], 0u);
    EXPECT_EQ(BetweenSquares[E4][E4], 0u);
    EXPECT_EQ(PawnAttacks[A2], sq(B3));
    EXPECT_EQ(PawnAttacks[H2], sq(G3));
    // b2 would be the geometric target, but no pawn stands on the first rank.
    EXPECT_EQ(PawnAttacks[A1], 0u);
    EXPECT_EQ(PawnAttacks[H8], 0u);
    EXPECT_EQ(PawnDoublePushes[E2], sq(E4));
    EXPECT_EQ(PawnDoublePushes[E3], 0u);
    EXPECT_EQ(PawnPushes[E2], sq(E3));
    EXPECT_EQ(PawnPushes[E8], 0u);
    EXPECT_EQ(PawnPushes[E1], 0u);
    EXPECT_EQ(PawnCheckSquares[E8], sq(D7) | sq(F7));
    EXPECT_EQ(PawnCheckSquares[E2], 0u);
    EXPECT_EQ(KnightAttacks[B1], sq(16) | sq(C3) | sq(11));  // a3, c3, d2
    EXPECT_EQ(KingAttacks[A1], sq(B1) | sq(A2) | sq(A2 + 1));
    EXPECT_EQ(EdgeSquares[A1] + EdgeSquares[H8] + EdgeSquares[E1] + EdgeSquares[D4], 3);
}

// Slices lie one after another in square order and sum to the table sizes.
TEST(Attacks, SliceLayout) {
    // The start of the last slice plus its length, 2 to the power 64 - shift, less the start of
    // the first.
    EXPECT_EQ(BishopMagic[63].attacks + (TBB(1) << (64 - BishopMagic[63].shift)) - BishopMagic[0].attacks, 5248);
    EXPECT_EQ(RookMagic[63].attacks + (TBB(1) << (64 - RookMagic[63].shift)) - RookMagic[0].attacks, 102400);
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(BishopMagic[s].shift, 64u - std::popcount(BishopMagic[s].mask));
        EXPECT_EQ(RookMagic[s].shift, 64u - std::popcount(RookMagic[s].mask));
    }
}

// Every subset of every mask, plus random full occupancies.
TEST(Attacks, SlidersMatchRayWalk) {
    for (int s = 0; s < 64; ++s) {
        for (int rook = 0; rook < 2; ++rook) {
            const TBB mask = rook ? RookMagic[s].mask : BishopMagic[s].mask;
            TBB sub = 0;
            do {
                const TBB got = rook ? rookAttacks(s, sub) : bishopAttacks(s, sub);
                ASSERT_EQ(got, walk(s, sub, rook)) << "square " << s << " rook " << rook;
                // Steps through the subsets of mask in rising order and wraps to 0 after the full
                // mask: for mask 5 they are 0, 1, 4, 5. The empty set comes first, hence the
                // do-while.
                sub = (sub - mask) & mask;
            } while (sub);
        }
        for (int i = 0; i < 64; ++i) {
            // Unlike the subsets, these occupancies also have bits outside the mask, which the
            // lookup must ignore. Combining two draws leaves about a quarter of the squares
            // occupied.
            const TBB occ = next() & next();
            ASSERT_EQ(rookAttacks(s, occ), walk(s, occ, true));
            ASSERT_EQ(bishopAttacks(s, occ), walk(s, occ, false));
            ASSERT_EQ(queenAttacks(s, occ), walk(s, occ, true) | walk(s, occ, false));
        }
    }
}
