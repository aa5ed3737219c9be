// Transposition table: probe results, replacement rules, clearing.
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "search/tt.h"

namespace vendolino {
namespace {

constexpr std::uint64_t Entries = 1024;
constexpr std::uint64_t KeyA = 0x123456789ABCDEF0ULL;
constexpr std::uint64_t KeyB = KeyA + Entries;  // same slot as KeyA
constexpr std::uint32_t MoveA = 0x000C0401;      // e2e4 push
constexpr std::uint32_t MoveB = 0x00150602;      // g1f3

class HashTable : public ::testing::Test {
protected:
    void SetUp() override {
        currentPosition = PositionStack;
        ::testing::internal::CaptureStdout();
        hashAlloc(Entries, 1);
        ::testing::internal::GetCapturedStdout();
    }
    static void at(std::uint64_t key) { currentPosition->key = key; }
};

TEST_F(HashTable, AllocationMessages) {
    ::testing::internal::CaptureStdout();
    hashAlloc(262144, 4);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Allocated 4 MB for the Hash Table\nHash Record allocated: 262144\n");
    EXPECT_EQ(hashTableEntries(), 262144u);
}

TEST_F(HashTable, ProbeResultsAreBoundsNotScores) {
    struct Case {
        std::uint8_t flag;
        std::int16_t stored;
        int storedDepth, probeDepth;
        std::int16_t alpha, beta, expected;
    };
    const Case cases[] = {
        {TT_EXACT, 77, 4, 4, -100, 100, 77},
        {TT_EXACT, 500, 4, 2, -100, 100, 500},     // exact scores are returned as stored
        {TT_UPPER, -300, 4, 4, -100, 100, -100},   // upper at or below alpha: alpha
        {TT_UPPER, -50, 4, 4, -100, 100, TT_NOCUT},
        {TT_LOWER, 300, 4, 4, -100, 100, 100},     // lower at or above beta: beta
        {TT_LOWER, 99, 4, 4, -100, 100, TT_NOCUT},
        {TT_LOWER, -20000, 4, 4, -100, 100, TT_NOCUT},
        {TT_EXACT, 77, 3, 4, -100, 100, TT_NOCUT}, // too shallow, whatever the flag
        {TT_LOWER, 300, 3, 4, -100, 100, TT_NOCUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag) + " " + std::to_string(c.stored));
        hashClear(Entries);
        at(KeyA);
        hashStore(std::int16_t(c.storedDepth), c.stored, c.flag, MoveA);
        ys_hash out{};
        EXPECT_EQ(hashProbe(out, std::int16_t(c.probeDepth), c.alpha, c.beta), c.expected);
        EXPECT_EQ(out.move, MoveA);
        EXPECT_EQ(out.flag, c.flag);
    }
}

TEST_F(HashTable, MissHandsOverTheOtherPositionsEntry) {
    at(KeyA);
    hashStore(6, 42, TT_LOWER, MoveA);
    at(KeyB);
    ys_hash out{};
    EXPECT_EQ(hashProbe(out, 1, -10, 10), TT_MISS);
    EXPECT_EQ(out.key, KeyA);
    EXPECT_EQ(out.flag, TT_LOWER);
    EXPECT_EQ(out.move, MoveA);
    EXPECT_EQ(out.depth, 6);
}

TEST_F(HashTable, ReplacementRules) {
    ys_hash out{};
    // A deeper exact entry survives a shallower exact store of any position.
    at(KeyA);
    hashStore(5, 10, TT_EXACT, MoveA);
    at(KeyB);
    hashStore(4, 20, TT_EXACT, MoveB);
    EXPECT_EQ(hashProbe(out, 0, -100, 100), TT_MISS);
    EXPECT_EQ(out.key, KeyA);
    // An exact store of equal depth replaces it.
    hashStore(5, 20, TT_EXACT, MoveB);
    EXPECT_EQ(hashProbe(out, 0, -100, 100), 20);
    // A bound of depth 1 replaces anything.
    at(KeyA);
    hashStore(1, -30, TT_UPPER, MoveA);
    EXPECT_EQ(hashProbe(out, 1, -10, 10), -10);
    EXPECT_EQ(out.depth, 1);
}

TEST_F(HashTable, StoreWithoutMoveKeepsTheMoveOfTheSamePosition) {
    ys_hash out{};
    at(KeyA);
    hashStore(3, 5, TT_LOWER, MoveA);
    hashStore(4, 6, TT_UPPER, 0);
    hashProbe(out, 0, -100, 100);
    EXPECT_EQ(out.move, MoveA);
    EXPECT_EQ(out.depth, 4);
    at(KeyB);
    hashStore(4, 6, TT_UPPER, 0);
    hashProbe(out, 0, -100, 100);
    EXPECT_EQ(out.key, KeyB);
    EXPECT_EQ(out.move, 0u);
}

// A cleared slot reads as all zeros: key 0, depth 0, flag exact, move 0.
void expectEmptySlot(std::uint64_t key) {
    currentPosition->key = key;
    ys_hash out;
    out.key = 1;
    out.flag = TT_LOWER;
    out.move = 99;
    EXPECT_EQ(hashProbe(out, 0, -100, 100), TT_MISS);
    EXPECT_EQ(out.key, 0u);
    EXPECT_EQ(out.depth, 0);
    EXPECT_EQ(out.flag, TT_EXACT);
    EXPECT_EQ(out.score, 0);
    EXPECT_EQ(out.move, 0u);
}

TEST_F(HashTable, ClearedTableReadsEmptyAndTakesShallowStores) {
    at(KeyA);
    hashStore(9, 10, TT_EXACT, MoveA);
    hashClear(Entries);
    expectEmptySlot(KeyA);
    // The old depth 9 no longer protects the slot, and no old move leaks.
    at(KeyB);
    hashStore(0, 7, TT_EXACT, 0);
    ys_hash out{};
    EXPECT_EQ(hashProbe(out, 0, -100, 100), 7);
    EXPECT_EQ(out.move, 0u);
}

TEST_F(HashTable, EntriesNeverComeBackAfterManyClears) {
    at(KeyA);
    hashStore(3, 10, TT_EXACT, MoveA);
    // Enough clears for any generation counter to come round again.
    for (int i = 0; i < 5000; ++i) {
        hashClear(Entries);
        expectEmptySlot(KeyA);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST_F(HashTable, EveryMoveCodeSurvivesStorage) {
    const std::uint32_t moves[] = {0x05383019u /* promotion capture to queen */, 0x02393111u,
                                   0x00060416u, 0x00020426u, 0x00282129u /* en passant */,
                                   0x003F000Du};
    for (std::uint32_t m : moves) {
        hashClear(Entries);
        at(KeyA);
        hashStore(2, 1, TT_LOWER, m);
        ys_hash out{};
        hashProbe(out, 0, -100, 100);
        EXPECT_EQ(out.move, m);
    }
}

TEST_F(HashTable, FailedAllocationLeavesASearchWithoutTable) {
    ::testing::internal::CaptureStdout();
    hashAlloc(std::uint64_t(1) << 60, 4096);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Hash Table Memory Allocation Failed!\n");
    EXPECT_EQ(hashTableEntries(), 0u);
    at(KeyA);
    hashStore(3, 10, TT_EXACT, MoveA);
    hashClear(Entries);
    expectEmptySlot(KeyA);
}

TEST_F(HashTable, HashfullCountsTheSampledSlotsOfThisSearch) {
    // Entries is 1024: the sample is the first thousand slots, keys 0 ... 999.
    EXPECT_EQ(hashFull(), 0);
    for (std::uint64_t key = 1; key <= 250; ++key) {
        at(key);
        hashStore(1, 0, TT_UPPER, MoveA);
    }
    at(1000 + 5);  // slot 1005 lies outside the sample
    hashStore(1, 0, TT_UPPER, MoveA);
    EXPECT_EQ(hashFull(), 250);
    hashClear(Entries);
    EXPECT_EQ(hashFull(), 0);  // the last search's slots no longer count
    at(7);
    hashStore(1, 0, TT_LOWER, 0);
    EXPECT_EQ(hashFull(), 1);

    // A table smaller than the sample is counted whole.
    ::testing::internal::CaptureStdout();
    hashAlloc(8, 1);
    ::testing::internal::GetCapturedStdout();
    for (std::uint64_t key = 0; key < 4; ++key) {
        at(key + 100);
        hashStore(1, 0, TT_UPPER, MoveA);
    }
    EXPECT_EQ(hashFull(), 500);
}

}  // namespace
}  // namespace vendolino
