// The transposition table: one flat array of 16-byte entries addressed by
// the position key modulo the number of entries, one entry per slot.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "config/params.h"

namespace vendolino {

// Bound types of an entry.
enum : std::uint8_t { TT_EXACT = 0, TT_UPPER = 1, TT_LOWER = 2 };

// Probe results that are not scores; both lie above every real score.
constexpr std::int16_t TT_NOCUT = 32001;
constexpr std::int16_t TT_MISS = 32002;

// One entry. key: the full position key; depth: low byte of the remaining
// depth; flag: bound type; score: as the search returned it, side to move's
// view; move: best or refuting move code, 0 for none.
//
// A move code uses only bits 0-5 (type), 8-13 (from), 16-21 (to) and 24-26
// (promotion). The table keeps a search generation in the other eleven bits
// of the stored move, so that clearing the table is a counter step instead
// of a pass over gigabytes. Probes hand out entries with those bits removed.
struct ys_hash {
    std::uint64_t key;
    std::uint8_t depth;
    std::uint8_t flag;
    std::int16_t score;
    std::uint32_t move;
};
static_assert(sizeof(ys_hash) == 16);
static_assert(HASH_ENTRIES_PER_MB * sizeof(ys_hash) == 1u << 20);

// Free the previous table and allocate entries zero-filled entries. Prints
// the size on success and "Hash Table Memory Allocation Failed!" on
// failure, after which the search runs without a table.
void hashAlloc(std::uint64_t entries, std::int32_t megabytes);

// Make the table read as all zeros (every slot empty).
void hashClear(std::uint64_t entries);

// Copy the slot of the position with this key into out (an empty slot
// reads as all zeros) and return a score to cut with, TT_MISS or TT_NOCUT.
// The forms without a key use currentPosition's.
// The search is the only caller of the keyed form in the engine, which lets
// the compiler build the probe into it.
std::int16_t hashProbe(std::uint64_t key, ys_hash& out, std::int16_t depth, std::int16_t alpha,
                       std::int16_t beta);
inline std::int16_t hashProbe(ys_hash& out, std::int16_t depth, std::int16_t alpha,
                              std::int16_t beta) {
    return hashProbe(currentPosition->key, out, depth, alpha, beta);
}

// Store a result for the position with this key under the replacement
// rules: bounds always overwrite, exact scores only a slot of no greater
// depth. Threads of a parallel search store into the same table.
void hashStore(std::uint64_t key, std::int16_t depth, std::int16_t score, std::uint8_t flag,
               std::uint32_t move);
void hashStore(std::int16_t depth, std::int16_t score, std::uint8_t flag, std::uint32_t move);

// The move stored for the position with this key, 0 when the slot holds
// another position or no move.
std::uint32_t hashMove(std::uint64_t key);

// Entries of the table now allocated (0 when there is none).
std::uint64_t hashTableEntries();

// Slots written since the last clear, per mille, counted over the first
// HASHFULL_SAMPLE slots (all of them in a smaller table); 0 without a table.
constexpr std::uint64_t HASHFULL_SAMPLE = 1000;
int hashFull();

}  // namespace vendolino
