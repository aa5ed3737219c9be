// Pawn structure terms, the pawn key and the pawn hash.
#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "book/random64.h"
#include "eval/eval.h"
#include "eval/eval_support.h"
#include "support/engine_process.h"

namespace vendolino {
namespace {

using testing::loadPosition;
using testing::usePawnTable;

constexpr TBB sq(int file, int rank) { return TBB(1) << (8 * (rank - 1) + file); }
enum { a, b, c, d, e, f, g, h };

struct PawnCase {
    const char* fen;
    std::int32_t score;
    TBB passed;
    std::int32_t count;
};

// Hand-counted: islands |3I^2 - N|, shape boundaries, backward pawns,
// then the visit of each pawn with the pawns not yet visited.
constexpr PawnCase PawnCases[] = {
    // a2 b2 c2 blocked: x1 0, x2 2, c2 isolated once b2 is visited.
    {"4k3/ppp5/8/8/8/8/PPP5/4K3 w - - 0 1", -12, 0, 3},
    // x1 5, h2 isolated.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -15, 0, 8},
    // d2 sees e2 and is not isolated; e2 is; both passed.
    {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", -5, sq(d, 2) | sq(e, 2), 2},
    // A seventh-rank pawn is passed beside enemy pawns: 100.
    {"4k3/pPp5/8/8/8/8/8/4K3 w - - 0 1", 74, sq(b, 7), 1},
    // Doubled: the lower pawn pays 20, and is not counted.
    {"4k3/8/8/8/8/2P5/2P5/4K3 w - - 0 1", -32, sq(c, 2) | sq(c, 3), 1},
    // c2 backward (c3 hit by b4, d4 too far up), d4 passed and isolated.
    {"4k3/8/8/8/1p1P4/8/2P5/4K3 w - - 0 1", -9, sq(d, 4), 2},
    // The same seen from black: its own pawns are the record's.
    {"4k3/2p5/8/1P1p4/8/8/8/4K3 b - - 0 1", -9, sq(d, 4), 2},
    // No own pawns.
    {"4k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0},
};

TEST(Pawns, HandCountedStructures) {
    for (const auto& pc : PawnCases) {
        SCOPED_TRACE(pc.fen);
        loadPosition(pc.fen);
        const PawnInfo info = evalPawns();
        EXPECT_EQ(info.score, pc.score);
        EXPECT_EQ(info.passed, pc.passed);
        EXPECT_EQ(info.count, pc.count);
    }
}

TEST(Pawns, BitCountMatchesTheLibrary) {
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    constexpr TBB Edges[] = {0, ~TBB(0), TBB(1) << 63, 1, 0x8000000000000001ULL};
    for (TBB b : Edges) EXPECT_EQ(popCount(b), std::popcount(b));
    for (int i = 0; i < 1000; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const TBB b = x & (x >> 7) & (x << 3);
        ASSERT_EQ(popCount(b), std::popcount(b)) << b;
    }
}

TEST(Pawns, KeyWithWhiteToMoveIsThePolyglotPawnPart) {
    loadPosition("4k3/1p3pp1/p7/3pP3/8/2P5/PP3PPP/4K3 w - - 0 1");
    std::uint64_t expected = 0;
    for (TBB bb = pawns(currentPosition); bb; bb &= bb - 1) {
        const int s = std::countr_zero(bb);
        const bool white = (currentPosition->own >> s) & 1;
        expected ^= Random64[(white ? 64 : 0) + s];
    }
    EXPECT_EQ(pawnKey(), expected);
}

// The published numbers behind Random64, read from the shared data file.
TEST(Pawns, KeyNumbersMatchThePublishedTable) {
    const std::string dir = testing::sharedDir();
    if (dir.empty()) GTEST_SKIP() << "no shared data folder";
    std::ifstream in(dir + "/data/polyglot_random64.txt");
    if (!in) GTEST_SKIP() << "polyglot_random64.txt missing";
    std::string word;
    int i = 0;
    while (in >> word && i < 781) {
        const std::size_t x = word.find("0x");
        if (x == std::string::npos) continue;
        EXPECT_EQ(std::strtoull(word.c_str() + x, nullptr, 16), Random64[i]) << i;
        ++i;
    }
    EXPECT_EQ(i, 781);
}

// A structure with white to move and its vertical mirror with black to
// move must not share a key: their entries are not the same.
TEST(Pawns, MirroredStructureWithOtherSideToMoveHasOtherKey) {
    loadPosition("4k3/8/8/3P4/3P4/8/8/4K3 w - - 0 1");
    const std::uint64_t first = pawnKey();
    flipPosition(currentPosition);
    EXPECT_NE(std::uint32_t(pawnKey()), std::uint32_t(first));
    EXPECT_EQ(pawnKey(), first ^ Random64[780]);
    flipPosition(currentPosition);
}

TEST(Pawns, SymmetricFilesOfEachColourEvaluateAlikeWithAndWithoutTable) {
    // Doubled passers d4 d5 against nothing: 228 EasyVal + 4 structure
    // + 50 king distance for white, 0 for black.
    constexpr const char* Fens[] = {
        "4k3/8/8/3P4/3P4/8/8/4K3 w - - 0 1",
        "4k3/8/8/3p4/3p4/8/8/4K3 b - - 0 1",
    };
    for (const char* fen : Fens) {
        SCOPED_TRACE(fen);
        usePawnTable(0);
        loadPosition(fen);
        EXPECT_EQ(evaluate(mainEval), 282);
        usePawnTable(43690);
        loadPosition(fen);
        EXPECT_EQ(evaluate(mainEval), 282);
        EXPECT_EQ(evaluate(mainEval), 282);  // now from the table
    }
}

TEST(Pawns, TableNeverChangesAResult) {
    // Fill a small table along random games, then compare every position
    // with a computation from scratch; the twin of each position is also
    // evaluated, so that a structure and its mirror meet in the table.
    std::vector<std::int16_t> withTable, twinWithTable;
    usePawnTable(1000);
    testing::forRandomPositions(7, 40, 160, [&] {
        withTable.push_back(evaluate(mainEval));
        currentPosition->flags ^= FLAG_BLACK;
        twinWithTable.push_back(evaluate(mainEval));
        currentPosition->flags ^= FLAG_BLACK;
    });
    usePawnTable(0);
    std::size_t i = 0;
    testing::forRandomPositions(7, 40, 160, [&] {
        ASSERT_LT(i, withTable.size());
        EXPECT_EQ(evaluate(mainEval), withTable[i]) << i;
        EXPECT_EQ(withTable[i], twinWithTable[i]) << i;
        ++i;
    });
    EXPECT_EQ(i, withTable.size());
}

TEST(Pawns, AllocationReportsItsSizeOrItsFailure) {
    engineParams.PawnHashSize = 1;
    engineParams.pawnHashEntries = 43690;
    ::testing::internal::CaptureStdout();
    pawnHashAlloc();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Allocated 1 MB for the Pawn Hash Table\n");
    EXPECT_NE(pawnHashTable, nullptr);
    EXPECT_EQ(pawnHashCount, 43690u);

    constexpr std::uint64_t Impossible[] = {0, std::uint64_t(1) << 62};
    for (std::uint64_t entries : Impossible) {
        engineParams.pawnHashEntries = entries;
        ::testing::internal::CaptureStdout();
        pawnHashAlloc();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Pawn Hash Table Memory Allocation Failed!\n");
        EXPECT_EQ(pawnHashTable, nullptr);
        // Without a table every call computes the structure.
        loadPosition("4k3/ppp5/8/8/8/8/PPP5/4K3 w - - 0 1");
        EXPECT_EQ(pawnStructure(mainEval).score, -12);
    }
}

// Re-reading the settings changes pawnHashEntries but not the table; the
// index must stay inside what was allocated.
TEST(Pawns, TableKeepsItsSizeUntilAllocatedAgain) {
    usePawnTable(1000);
    engineParams.pawnHashEntries = 50000000;
    testing::forRandomPositions(9, 5, 120, [] { evaluate(mainEval); });
    EXPECT_EQ(pawnHashCount, 1000u);
    loadPosition("4k3/ppp5/8/8/8/8/PPP5/4K3 w - - 0 1");
    EXPECT_EQ(pawnStructure(mainEval).score, -12);
    EXPECT_EQ(pawnStructure(mainEval).score, -12);
}

TEST(Pawns, ProbeAndStoreUseOneSlotPerKey) {
    usePawnTable(43690);
    const std::int64_t key = -5;  // a sign-extended key indexes as unsigned
    const std::int64_t sameSlot = std::int64_t(std::uint64_t(key) % 43690);
    hashPawn entry;
    EXPECT_EQ(pawnHashProbe(mainEval, key, entry), PAWN_MISS);
    pawnHashStore(mainEval, key, -37, 0x1000, 3);
    EXPECT_EQ(pawnHashProbe(mainEval, key, entry), -37);
    EXPECT_EQ(entry.passed, 0x1000u);
    EXPECT_EQ(entry.count, 3);
    // Another key on the same slot replaces it.
    pawnHashStore(mainEval, sameSlot, 11, 0, 1);
    EXPECT_EQ(pawnHashProbe(mainEval, key, entry), PAWN_MISS);
    EXPECT_EQ(pawnHashProbe(mainEval, sameSlot, entry), 11);
}

}  // namespace
}  // namespace vendolino
