// Search benchmark: fixed positions searched to fixed depths.
#pragma once

#include <cstdint>

namespace vendolino {

// Table size the benchmark searches with: the table's size changes the
// search, so the signature holds only at this size.
constexpr std::int32_t SEARCH_BENCH_HASH_MB = 16;

// Search every benchmark position to its depth with no time limit, no book
// and no tablebases, each search on a cleared table, and return the total
// node count: a signature of the search's behaviour. With print set, show
// the count per position, the total and the speed. Leaves the table at
// SEARCH_BENCH_HASH_MB and the settings changed.
std::uint64_t runSearchBench(bool print);

// Milliseconds from the start of a search of the initial position to its
// first thinking line, with a table of megabytes MB (allocated first, not
// timed); the median of several searches. 0 when the table cannot be had.
double firstLineMs(std::int32_t megabytes);

}  // namespace vendolino
