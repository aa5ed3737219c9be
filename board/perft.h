// Perft: move-path counts over the search's own generators and make-move,
// and the console benchmark on six built-in positions.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace vendolino {

struct BenchRecord {
    char fen[200];
    std::int64_t depth;
    std::int64_t expected;
};
static_assert(sizeof(BenchRecord) == 216);

constexpr int BENCH_POSITIONS = 6;
extern const BenchRecord BenchPositions[BENCH_POSITIONS];

// Number of legal move sequences of exactly `depth` plies from the current
// record of the game's stack (gameStack); 1 for depth 0.
std::uint64_t perft(std::uint32_t depth);

// Console benchmark: every built-in position against its expected count,
// then the totals. Leaves the last position on the stack.
void runBenchmark();

}  // namespace vendolino
