// Position indexing of the tables: square tables, the king-pair and pawn
// coding, group sizes and factors, and the index of a placement.
#pragma once

#include <array>
#include <cstdint>

namespace vendolino {

struct WdlPieceTable;
struct WdlPawnTable;

extern const std::array<std::int8_t, 64> OffDiagonal;
extern const std::array<std::uint8_t, 64> FlipDiagonal;
extern const std::array<std::uint8_t, 64> Triangle;
extern const std::array<std::uint8_t, 64> LowerIndex;
extern const std::array<std::uint8_t, 64> DiagonalIndex;
extern const std::array<std::uint8_t, 64> PawnFileIndex;
extern const std::array<std::uint8_t, 64> PawnTwist;
extern const std::array<std::uint8_t, 8> FileFold;
extern const std::array<std::array<std::int16_t, 64>, 10> KingPairIndex;
extern const std::array<std::int32_t, 3> PivotFactor;

// Filled by buildIndexTables.
extern std::int32_t Binomial[5][64];
extern std::int32_t PawnIndex[5][24];
extern std::int32_t PawnFactor[5][4];

void buildIndexTables();

// Exact C(n, k); 0 when n < k.
std::uint64_t choose(int n, int k);

// Group sizes of a section's order (pieces-only tables use encoding, pawn
// tables the pawn counts).
void pieceGroups(int pieceCount, int encoding, const std::uint8_t* order, std::uint8_t* groups);
void pawnGroups(int pieceCount, const std::uint8_t pawnCount[2], const std::uint8_t* order,
                std::uint8_t* groups);

// Factors and the number of indices of a section.
std::uint64_t pieceFactors(const std::uint8_t* groups, int pieceCount, int orderValue, int encoding,
                           std::int32_t* factor);
std::uint64_t pawnFactors(const std::uint8_t* groups, int pieceCount, int orderValue, int order2,
                          int file, std::int32_t* factor);

// Index of the placement p[] (real squares in the section's order); p[]
// is rearranged.
std::uint64_t encodePieces(int pieceCount, int encoding, const std::uint8_t* groups, int* p,
                           const std::int32_t* factor);
// File block 0-3 of the leading pawn, which is moved to p[0].
int leadingPawnFile(int leadingPawns, int* p);
std::uint64_t encodePawns(int pieceCount, const std::uint8_t pawnCount[2], const std::uint8_t* groups,
                          int* p, const std::int32_t* factor);

}  // namespace vendolino
