// Position indexing: the board is folded by its symmetries (pieces-only
// tables into the a1-d1-d4 triangle, pawn tables onto files a-d) and the
// groups of like pieces are coded as combinations.
#include "tablebase/tbindex.h"

#include <utility>

namespace vendolino {

namespace {

// Turns a placement of pieces into a table index by mixed radix: each group of like pieces yields
// a combination number, which is multiplied by the group's factor and summed. pieceGroups or
// pawnGroups first splits the order into groups, pieceFactors or pawnFactors then derives the
// factors, and encodePieces or encodePawns applies both. buildIndexTables has to run before the
// pawn factors or any encoding, since these read the tables it fills. For pawn tables
// leadingPawnFile comes before encodePawns, because it picks the file block and puts the leading
// pawn at p[0].
constexpr int fileOf(int s) { return s & 7; }
constexpr int rankOf(int s) { return s >> 3; }
constexpr int fold4(int x) { return x < 4 ? x : 7 - x; }
constexpr bool onDiagonal(int s) { return fileOf(s) == rankOf(s); }
constexpr bool aboveDiagonal(int s) { return rankOf(s) > fileOf(s); }

constexpr bool touching(int a, int b) {
    int df = fileOf(a) - fileOf(b), dr = rankOf(a) - rankOf(b);
    return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

// The ten squares of the triangle in their numbering order.
constexpr int TriangleSquares[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};

}  // namespace

// The sign tells encodePieces whether to mirror: 1 above the a1-h8 diagonal, 0 on it, -1 below, so
// a2 gives 1 and b1 gives -1.
const std::array<std::int8_t, 64> OffDiagonal = [] {
    std::array<std::int8_t, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = std::int8_t(aboveDiagonal(s) ? 1 : onDiagonal(s) ? 0 : -1);
    return t;
}();

const std::array<std::uint8_t, 64> FlipDiagonal = [] {
    std::array<std::uint8_t, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = std::uint8_t(8 * fileOf(s) + rankOf(s));
    return t;
}();

// Folds a square by all eight symmetries: a2 becomes file 0, rank 1, is swapped to b1 and gets 0.
// Off-diagonal squares get 0-5 and diagonal ones 6-9, so encodePieces can multiply the former
// straight from zero.
const std::array<std::uint8_t, 64> Triangle = [] {
    std::array<std::uint8_t, 64> t{};
    for (int s = 0; s < 64; ++s) {
        int f = fold4(fileOf(s)), r = fold4(rankOf(s));
        if (r > f) std::swap(f, r);
        for (int i = 0; i < 10; ++i)
            if (TriangleSquares[i] == 8 * r + f) t[s] = std::uint8_t(i);
    }
    return t;
}();

// Squares below the diagonal get 0-27 and the diagonal 28-35. The last loop copies from below to
// above, so it must follow the first.
const std::array<std::uint8_t, 64> LowerIndex = [] {
    std::array<std::uint8_t, 64> t{};
    int n = 0;
    for (int s = 0; s < 64; ++s)
        if (fileOf(s) > rankOf(s)) t[s] = std::uint8_t(n++);
    for (int i = 0; i < 8; ++i) t[9 * i] = std::uint8_t(28 + i);
    for (int s = 0; s < 64; ++s)
        if (aboveDiagonal(s)) t[s] = t[8 * fileOf(s) + rankOf(s)];
    return t;
}();

// Only squares on the two long diagonals get a number of their own; elsewhere the entry stays 0
// and means nothing.
const std::array<std::uint8_t, 64> DiagonalIndex = [] {
    std::array<std::uint8_t, 64> t{};
    for (int i = 0; i < 8; ++i) {
        t[9 * i] = std::uint8_t(i);
        t[7 * (i + 1)] = std::uint8_t(8 + i);
    }
    return t;
}();

const std::array<std::uint8_t, 64> PawnFileIndex = [] {
    std::array<std::uint8_t, 64> t{};
    for (int s = 8; s < 56; ++s) t[s] = std::uint8_t(6 * fold4(fileOf(s)) + rankOf(s) - 1);
    return t;
}();

// Equals 47 - 2 * PawnFileIndex, less one more on files e-h, so the 48 pawn squares get distinct
// values: a2 47, h2 46, e7 0. The pawn with the smallest PawnFileIndex, once mirrored onto files
// a-d, therefore has the highest twist of its group.
const std::array<std::uint8_t, 64> PawnTwist = [] {
    std::array<std::uint8_t, 64> t{};
    for (int s = 8; s < 56; ++s)
        t[s] = std::uint8_t(47 - 2 * (rankOf(s) - 1) - 12 * fold4(fileOf(s)) - (fileOf(s) > 3 ? 1 : 0));
    return t;
}();

const std::array<std::uint8_t, 8> FileFold = {0, 1, 2, 3, 3, 2, 1, 0};

// Two passes with one counter: first every legal second king (only those
// below the diagonal when the first king is on it), then the diagonal
// second squares of the diagonal rows.
const std::array<std::array<std::int16_t, 64>, 10> KingPairIndex = [] {
    std::array<std::array<std::int16_t, 64>, 10> t{};
    int n = 0;
    for (int row = 0; row < 10; ++row) {
        int a = TriangleSquares[row];
        for (int b = 0; b < 64; ++b) {
            t[row][b] = -1;
            if (touching(a, b)) continue;
            if (onDiagonal(a) && (aboveDiagonal(b) || onDiagonal(b))) continue;
            t[row][b] = std::int16_t(n++);
        }
    }
    // The first pass hands out 0-440 and this one 441-461. encodePieces tells the two kinds of
    // pair apart by idx < 441, so the passes must stay separate.
    for (int row = 0; row < 10; ++row) {
        int a = TriangleSquares[row];
        if (!onDiagonal(a)) continue;
        for (int b = 0; b < 64; ++b)
            if (onDiagonal(b) && !touching(a, b)) t[row][b] = std::int16_t(n++);
    }
    return t;
}();

// Placements of the leading pieces by encoding. 462 is 441 + 21 king pairs; 28056 is 441 * 62 + 21
// * 34; 31332 is the sum of the four cases of encoding 0.
const std::array<std::int32_t, 3> PivotFactor = {31332, 28056, 462};

// Row k holds C(n, k + 1), so the first piece of a group uses row 0, where the entry is n itself.
std::int32_t Binomial[5][64];
std::int32_t PawnIndex[5][24];
std::int32_t PawnFactor[5][4];

// Divides once at the end, so the result is exact as long as the product fits in 64 bits; with n
// up to 64 that surely holds for k up to 10.
std::uint64_t choose(int n, int k) {
    if (k < 0 || n < k) return 0;
    std::uint64_t f = 1, l = 1;
    for (int i = 0; i < k; ++i) {
        f *= std::uint64_t(n - i);
        l *= std::uint64_t(i + 1);
    }
    return f / l;
}

void buildIndexTables() {
    for (int k = 0; k < 5; ++k)
        for (int n = 0; n < 64; ++n) Binomial[k][n] = std::int32_t(choose(n, k + 1));
    for (int t = 0; t < 5; ++t)
        for (int f = 0; f < 4; ++f) {
            // Restarts for each file, as each file block is indexed on its own. With two leading
            // pawns, file a sums 47 + 45 + 43 + 41 + 39 + 37 = 252.
            std::int32_t sum = 0;
            for (int r = 0; r < 6; ++r) {
                PawnIndex[t][6 * f + r] = sum;
                int sq = 8 * (r + 1) + f;
                // The remaining t leading pawns can only stand on squares of lower twist than the
                // first, hence C(twist, t).
                sum += t == 0 ? 1 : std::int32_t(choose(PawnTwist[sq], t));
            }
            PawnFactor[t][f] = sum;
        }
}

// A size is stored at the position where its group starts and the other entries stay 0. With
// encoding 2 and the order {6, 14, 4, 4, 3} the groups are {2, 0, 2, 1, 0, 0}. The array needs six
// entries.
void pieceGroups(int pieceCount, int encoding, const std::uint8_t* order, std::uint8_t* groups) {
    for (int i = 0; i < 6; ++i) groups[i] = 0;
    groups[0] = std::uint8_t(encoding == 0 ? 3 : encoding == 2 ? 2 : encoding - 1);
    for (int i = groups[0]; i < pieceCount; i += groups[i]) {
        int j = i + 1;
        while (j < pieceCount && order[j] == order[i]) ++j;
        groups[i] = std::uint8_t(j - i);
    }
}

void pawnGroups(int pieceCount, const std::uint8_t pawnCount[2], const std::uint8_t* order,
                std::uint8_t* groups) {
    for (int i = 0; i < 6; ++i) groups[i] = 0;
    groups[0] = pawnCount[0];
    if (pawnCount[1] > 0) groups[pawnCount[0]] = pawnCount[1];
    for (int i = pawnCount[0] + pawnCount[1]; i < pieceCount; i += groups[i]) {
        int j = i + 1;
        while (j < pieceCount && order[j] == order[i]) ++j;
        groups[i] = std::uint8_t(j - i);
    }
}

namespace {

// Factors from index position i on: the leading group takes its factor at
// step orderValue over leadPlaces placements, the other colour's pawns (if
// any) at step order2 over otherPlaces, and every later group in index
// order over the squares still free. Returns the number of indices.
std::uint64_t groupFactors(const std::uint8_t* groups, int pieceCount, int i, int orderValue,
                           std::uint64_t leadPlaces, int order2, std::uint64_t otherPlaces,
                           std::int32_t* factor) {
    // The first i pieces are already accounted for by leadPlaces and otherPlaces, so later groups
    // choose from what they leave.
    int free = 64 - i;
    std::uint64_t f = 1;
    // Each factor is the product of the sizes placed before it. Groups {2, 0, 2, 1} with
    // orderValue 0 give factor[0] = 1, factor[2] = 462 and factor[4] = 462 * C(62, 2) = 873642.
    // orderValue may come at the latest directly after the last group, or the loop ends before
    // factor[0] is set.
    for (int k = 0; i < pieceCount || k == orderValue || k == order2; ++k) {
        if (k == orderValue) {
            factor[0] = std::int32_t(f);
            f *= leadPlaces;
        } else if (k == order2) {
            factor[groups[0]] = std::int32_t(f);
            f *= otherPlaces;
        } else {
            factor[i] = std::int32_t(f);
            f *= choose(free, groups[i]);
            free -= groups[i];
            i += groups[i];
        }
    }
    return f;
}

}  // namespace

std::uint64_t pieceFactors(const std::uint8_t* groups, int pieceCount, int orderValue, int encoding,
                           std::int32_t* factor) {
    return groupFactors(groups, pieceCount, groups[0], orderValue, std::uint64_t(PivotFactor[encoding]),
                        -1, 0, factor);
}

std::uint64_t pawnFactors(const std::uint8_t* groups, int pieceCount, int orderValue, int order2,
                          int file, std::int32_t* factor) {
    const int leading = groups[0];
    // An order2 of 15 or more means no second pawn group; the step passed on is then -1, which k
    // never reaches.
    const bool other = order2 < 15;
    return groupFactors(groups, pieceCount, other ? leading + groups[leading] : leading, orderValue,
                        std::uint64_t(PawnFactor[leading - 1][file]), other ? order2 : -1,
                        other ? choose(48 - leading, groups[leading]) : 0, factor);
}

namespace {

// Groups after the first ones: each sorted group is a combination of the
// squares not taken by the pieces indexed before it.
std::uint64_t encodeRest(int pieceCount, const std::uint8_t* groups, int* p, const std::int32_t* factor,
                         int i, std::uint64_t idx) {
    while (i < pieceCount) {
        int t = groups[i];
        // A zero size would leave i where it is and loop forever.
        if (t == 0) break;
        for (int m = i; m < i + t; ++m)
            for (int l = m + 1; l < i + t; ++l)
                if (p[m] > p[l]) std::swap(p[m], p[l]);
        std::uint64_t s = 0;
        for (int m = i; m < i + t; ++m) {
            int c = 0;
            // Squares held by earlier groups are skipped by counting those below. With 1 and 27
            // taken, the pair 5, 30 becomes 4, 28 and gives C(4, 1) + C(28, 2) = 382.
            for (int l = 0; l < i; ++l) c += p[m] > p[l];
            s += std::uint64_t(Binomial[m - i][p[m] - c]);
        }
        idx += s * std::uint64_t(std::int64_t(factor[i]));
        i += t;
    }
    return idx;
}

}  // namespace

std::uint64_t encodePieces(int pieceCount, int encoding, const std::uint8_t* groups, int* p,
                           const std::int32_t* factor) {
    const int n = pieceCount;
    // The mirrors move every piece, so the placement stays equivalent while p[0] ends up on files
    // a-d and ranks 1-4.
    if (p[0] & 4)
        for (int i = 0; i < n; ++i) p[i] ^= 7;
    if (p[0] & 32)
        for (int i = 0; i < n; ++i) p[i] ^= 56;
    // While pieces stand on the diagonal, mirroring across it does not move them, so the first one
    // off it decides. Only the leading pieces count here.
    int i = 0;
    while (i < n && OffDiagonal[p[i]] == 0) ++i;
    if (i < (encoding == 0 ? 3 : 2) && i < n && OffDiagonal[p[i]] > 0)
        for (int j = 0; j < n; ++j) p[j] = FlipDiagonal[p[j]];

    std::int64_t idx;
    int lead;
    if (encoding == 0) {
        // a and b close the gaps left by earlier pieces: squares 1, 3, 9 give a = 1, b = 2 and idx
        // = 0 + 2 * 62 + 7 = 131. The bases 23436, 30380 and 31164 are where the previous case
        // ends, such as 6 * 3906.
        int a = p[1] > p[0] ? 1 : 0;
        int b = (p[2] > p[0] ? 1 : 0) + (p[2] > p[1] ? 1 : 0);
        if (OffDiagonal[p[0]])
            idx = Triangle[p[0]] * 3906 + (p[1] - a) * 62 + (p[2] - b);
        else if (OffDiagonal[p[1]])
            idx = 23436 + DiagonalIndex[p[0]] * 1736 + LowerIndex[p[1]] * 62 + (p[2] - b);
        else if (OffDiagonal[p[2]])
            idx = 30380 + DiagonalIndex[p[0]] * 196 + (DiagonalIndex[p[1]] - a) * 28 + LowerIndex[p[2]];
        else
            idx = 31164 + DiagonalIndex[p[0]] * 42 + (DiagonalIndex[p[1]] - a) * 6 +
                  (DiagonalIndex[p[2]] - b);
        lead = 3;
    } else if (encoding == 1) {
        int b = (p[2] > p[0] ? 1 : 0) + (p[2] > p[1] ? 1 : 0);
        // The first two pieces must not stand on touching squares, whose entry is -1.
        idx = KingPairIndex[Triangle[p[0]]][p[1]];
        if (idx < 441)
            idx = idx + 441 * (p[2] - b);
        else
            idx = 26901 + idx + 21 * LowerIndex[p[2]] - (OffDiagonal[p[2]] == 0 ? 21 * b : 0);
        lead = 3;
    } else {
        idx = KingPairIndex[Triangle[p[0]]][p[1]];
        lead = 2;
    }
    std::uint64_t result = std::uint64_t(idx) * std::uint64_t(std::int64_t(factor[0]));
    return encodeRest(n, groups, p, factor, lead, result);
}

// On a tie the earlier pawn stays in front. This does no harm, as a2 and h2 give the same index
// whichever leads.
int leadingPawnFile(int leadingPawns, int* p) {
    for (int i = 1; i < leadingPawns; ++i)
        if (PawnFileIndex[p[0]] > PawnFileIndex[p[i]]) std::swap(p[0], p[i]);
    return FileFold[fileOf(p[0])];
}

std::uint64_t encodePawns(int pieceCount, const std::uint8_t pawnCount[2], const std::uint8_t* groups,
                          int* p, const std::int32_t* factor) {
    const int n = pieceCount;
    if (p[0] & 4)
        for (int i = 0; i < n; ++i) p[i] ^= 7;
    // Sorted by falling twist, the last pawn takes the lowest binomial row. For a2 and c3 the sum
    // is PawnIndex 0 + C(21, 1) = 21.
    for (int i = 1; i < pawnCount[0]; ++i)
        for (int j = i + 1; j < pawnCount[0]; ++j)
            if (PawnTwist[p[i]] < PawnTwist[p[j]]) std::swap(p[i], p[j]);

    int t = pawnCount[0] - 1;
    std::uint64_t idx = std::uint64_t(PawnIndex[t][PawnFileIndex[p[0]]]);
    for (int i = t; i > 0; --i) idx += std::uint64_t(Binomial[t - i][PawnTwist[p[i]]]);
    idx *= std::uint64_t(std::int64_t(factor[0]));

    int i = pawnCount[0];
    int e = i + pawnCount[1];
    if (e > i) {
        for (int m = i; m < e; ++m)
            for (int l = m + 1; l < e; ++l)
                if (p[m] > p[l]) std::swap(p[m], p[l]);
        std::uint64_t s = 0;
        for (int m = i; m < e; ++m) {
            int c = 0;
            for (int l = 0; l < i; ++l) c += p[m] > p[l];
            // The extra 8 removes the first rank, where no pawn stands: with a leading pawn on a2,
            // e5 is 36 - 1 - 8 = 27. This matches the 48 - leading squares counted in pawnFactors.
            s += std::uint64_t(Binomial[m - i][p[m] - c - 8]);
        }
        idx += s * std::uint64_t(std::int64_t(factor[i]));
        i = e;
    }
    return encodeRest(n, groups, p, factor, i, idx);
}

}  // namespace vendolino
