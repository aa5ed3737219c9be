// Index coding: the square tables against their published grids, the
// king-pair numbering, the pawn tables and the coverage of the encodings.
#include "tablebase/tbindex.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vendolino {
namespace {

// Grids are written rank 8 first, files a to h.
void expectGrid(const std::array<std::uint8_t, 64>& table, const int grid[8][8], int firstRank = 0,
                int lastRank = 7) {
    for (int r = firstRank; r <= lastRank; ++r)
        for (int f = 0; f < 8; ++f) {
            SCOPED_TRACE(testing::Message() << "square " << char('a' + f) << r + 1);
            EXPECT_EQ(table[8 * r + f], grid[7 - r][f]);
        }
}

TEST(TbIndex, SquareTablesMatchTheirGrids) {
    const int triangle[8][8] = {
        {6, 0, 1, 2, 2, 1, 0, 6}, {0, 7, 3, 4, 4, 3, 7, 0}, {1, 3, 8, 5, 5, 8, 3, 1},
        {2, 4, 5, 9, 9, 5, 4, 2}, {2, 4, 5, 9, 9, 5, 4, 2}, {1, 3, 8, 5, 5, 8, 3, 1},
        {0, 7, 3, 4, 4, 3, 7, 0}, {6, 0, 1, 2, 2, 1, 0, 6}};
    expectGrid(Triangle, triangle);

    const int lower[8][8] = {
        {6, 12, 17, 21, 24, 26, 27, 35}, {5, 11, 16, 20, 23, 25, 34, 27}, {4, 10, 15, 19, 22, 33, 25, 26},
        {3, 9, 14, 18, 32, 22, 23, 24},  {2, 8, 13, 31, 18, 19, 20, 21},  {1, 7, 30, 13, 14, 15, 16, 17},
        {0, 29, 7, 8, 9, 10, 11, 12},    {28, 0, 1, 2, 3, 4, 5, 6}};
    expectGrid(LowerIndex, lower);

    // Ranks 7 to 2; the grid's first and last rows stand for ranks 8 and 1.
    const int twist[8][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},         {37, 25, 13, 1, 0, 12, 24, 36},   {39, 27, 15, 3, 2, 14, 26, 38},
        {41, 29, 17, 5, 4, 16, 28, 40},   {43, 31, 19, 7, 6, 18, 30, 42},   {45, 33, 21, 9, 8, 20, 32, 44},
        {47, 35, 23, 11, 10, 22, 34, 46}, {0, 0, 0, 0, 0, 0, 0, 0}};
    expectGrid(PawnTwist, twist);

    EXPECT_EQ(OffDiagonal[8], 1);   // a2
    EXPECT_EQ(OffDiagonal[1], -1);  // b1
    EXPECT_EQ(OffDiagonal[63], 0);  // h8
    EXPECT_EQ(FlipDiagonal[1], 8);
    EXPECT_EQ(DiagonalIndex[63], 7);
    EXPECT_EQ(DiagonalIndex[7], 8);   // h1
    EXPECT_EQ(DiagonalIndex[56], 15); // a8
    EXPECT_EQ(PawnFileIndex[8], 0);   // a2
    EXPECT_EQ(PawnFileIndex[51], 23); // d7
    EXPECT_EQ(PawnFileIndex[52], 23); // e7 mirrors d7
}

TEST(TbIndex, KingPairNumbering) {
    std::set<int> numbers;
    int cells = 0;
    for (const auto& row : KingPairIndex)
        for (int v : row)
            if (v >= 0) {
                numbers.insert(v);
                ++cells;
            }
    EXPECT_EQ(cells, PivotFactor[2]);
    EXPECT_EQ(int(numbers.size()), 462);
    EXPECT_EQ(*numbers.rbegin(), 461);

    // Row b1.
    const auto& b1 = KingPairIndex[Triangle[1]];
    EXPECT_EQ(b1[3], 0);   // d1
    EXPECT_EQ(b1[4], 1);   // e1
    EXPECT_EQ(b1[7], 4);   // h1
    EXPECT_EQ(b1[11], 5);  // d2
    EXPECT_EQ(b1[16], 10); // a3
    for (int sq : {0, 1, 2, 8, 9, 10}) EXPECT_EQ(b1[sq], -1) << sq;
    // Rows a1 and d4, with their second-pass diagonal squares.
    const auto& a1 = KingPairIndex[Triangle[0]];
    EXPECT_EQ(a1[2], 339);
    EXPECT_EQ(a1[7], 344);
    EXPECT_EQ(a1[10], 345);
    EXPECT_EQ(a1[18], 441);
    EXPECT_EQ(a1[63], 446);
    EXPECT_EQ(a1[8], -1);  // above the diagonal
    const auto& d4 = KingPairIndex[Triangle[27]];
    EXPECT_EQ(d4[0], 457);
    EXPECT_EQ(d4[9], 458);
    EXPECT_EQ(d4[45], 459);
    EXPECT_EQ(d4[54], 460);
    EXPECT_EQ(d4[63], 461);
}

TEST(TbIndex, CodingTables) {
    buildIndexTables();
    EXPECT_EQ(choose(3, 5), 0u);
    EXPECT_EQ(choose(62, 3), 37820u);
    for (int k = 0; k < 5; ++k)
        for (int n = 0; n <= k; ++n) EXPECT_EQ(Binomial[k][n], 0) << k << " " << n;
    EXPECT_EQ(Binomial[1][63], 63 * 62 / 2);
    for (int j = 0; j < 24; ++j) EXPECT_EQ(PawnIndex[0][j], j % 6);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(PawnFactor[0][f], 6);
    EXPECT_EQ(PawnIndex[1][1], 47);
    EXPECT_EQ(PawnFactor[1][0], 47 + 45 + 43 + 41 + 39 + 37);
}

// Every placement of three distinct leading pieces lands in 0..31331, and
// every index of the range is used; with the diagonal block last.
TEST(TbIndex, ThreeLeadingPiecesCoverTheirRange) {
    buildIndexTables();
    const std::uint8_t groups[6] = {3, 0, 0, 0, 0, 0};
    const std::int32_t factor[6] = {1, 0, 0, 0, 0, 0};
    std::vector<char> used(PivotFactor[0], 0);
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            for (int c = 0; c < 64; ++c) {
                if (a == b || a == c || b == c) continue;
                int p[3] = {a, b, c};
                std::uint64_t idx = encodePieces(3, 0, groups, p, factor);
                ASSERT_LT(idx, std::uint64_t(PivotFactor[0])) << a << " " << b << " " << c;
                used[idx] = 1;
                bool diagonal = a % 9 == 0 && b % 9 == 0 && c % 9 == 0;
                if (diagonal) {
                    EXPECT_GE(idx, 31164u);
                }
            }
    for (int i = 0; i < PivotFactor[0]; ++i) ASSERT_TRUE(used[i]) << i;
}

// Two kings apart cover the 462 king-pair indices; a further pair of like
// pieces takes a combination of the free squares.
TEST(TbIndex, KingPairAndGroupCoding) {
    buildIndexTables();
    std::uint8_t order[4] = {6, 14, 1 + 4, 1 + 4};  // two kings, two rooks of one side
    std::uint8_t groups[6];
    pieceGroups(4, 2, order, groups);
    EXPECT_EQ(groups[0], 2);
    EXPECT_EQ(groups[2], 2);
    std::int32_t factor[6] = {};
    std::uint64_t S = pieceFactors(groups, 4, 0, 2, factor);
    EXPECT_EQ(factor[0], 1);
    EXPECT_EQ(factor[2], 462);
    EXPECT_EQ(S, 462u * choose(62, 2));

    for (int k1 = 0; k1 < 64; ++k1)
        for (int k2 = 0; k2 < 64; ++k2) {
            int df = k1 % 8 - k2 % 8, dr = k1 / 8 - k2 / 8;
            if (df >= -1 && df <= 1 && dr >= -1 && dr <= 1) continue;
            for (int r1 = 0; r1 < 64; ++r1)
                for (int r2 = r1 + 1; r2 < 64; ++r2) {
                    if (r1 == k1 || r1 == k2 || r2 == k1 || r2 == k2) continue;
                    int p[4] = {k1, k2, r1, r2};
                    std::uint64_t idx = encodePieces(4, 2, groups, p, factor);
                    ASSERT_LT(idx, S);
                }
        }

    // h8 is folded to a1 before coding.
    int atH8[4] = {63, 0, 20, 30}, atA1[4] = {0, 63, 63 - 20, 63 - 30};
    EXPECT_EQ(encodePieces(4, 2, groups, atH8, factor), encodePieces(4, 2, groups, atA1, factor));
}

TEST(TbIndex, LeadingPawnChoice) {
    // The pawn with the smallest file index leads; among equals the first.
    int p[3] = {8 * 4 + 3, 8 * 5 + 1, 8 * 1 + 1};  // d5, b6, b2
    EXPECT_EQ(leadingPawnFile(3, p), 1);
    EXPECT_EQ(p[0], 9);
    int q[2] = {8 * 2 + 6, 8 * 2 + 1};  // g3, b3: equal index, g3 stays
    EXPECT_EQ(leadingPawnFile(2, q), 1);
    EXPECT_EQ(q[0], 8 * 2 + 6);
    int h[1] = {8 * 3 + 7};  // h4 folds to file a
    EXPECT_EQ(leadingPawnFile(1, h), 0);
}

// One leading pawn and a king pair: every placement maps inside the file
// block's range and all of it is used.
TEST(TbIndex, PawnCodingCoversTheFileBlock) {
    buildIndexTables();
    const std::uint8_t pawnCount[2] = {1, 0};
    const std::uint8_t order[3] = {1, 6, 14};
    std::uint8_t groups[6];
    pawnGroups(3, pawnCount, order, groups);
    EXPECT_EQ(groups[0], 1);
    EXPECT_EQ(groups[1], 1);
    EXPECT_EQ(groups[2], 1);
    for (int file = 0; file < 4; ++file) {
        std::int32_t factor[6] = {};
        std::uint64_t S = pawnFactors(groups, 3, 0, 15, file, factor);
        EXPECT_EQ(S, 6u * 63 * 62);
        std::vector<char> used(S, 0);
        for (int pawn = 8; pawn < 56; ++pawn) {
            if (FileFold[pawn % 8] != file) continue;
            for (int a = 0; a < 64; ++a)
                for (int b = 0; b < 64; ++b) {
                    if (a == pawn || b == pawn || a == b) continue;
                    int p[3] = {pawn, a, b};
                    ASSERT_EQ(leadingPawnFile(1, p), file);
                    std::uint64_t idx = encodePawns(3, pawnCount, groups, p, factor);
                    ASSERT_LT(idx, S);
                    used[idx] = 1;
                }
        }
        for (std::uint64_t i = 0; i < S; ++i) ASSERT_TRUE(used[i]) << file << " " << i;
    }
}

}  // namespace
}  // namespace vendolino
