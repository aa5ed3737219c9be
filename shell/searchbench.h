// Search benchmark: fixed positions searched to fixed depths, whose summed
// node count is the signature of the search's behaviour.
#pragma once

#include <cstdint>

#include "search/limits.h"
#include "search/report.h"

namespace vendolino {

// Table size the benchmark searches with: the table's size changes the
// search, so the signature holds only at this size.
constexpr std::int32_t SEARCH_BENCH_HASH_MB = 16;

struct SearchBenchPosition {
    const char* fen;
    int depth;
};

constexpr int SEARCH_BENCH_POSITIONS = 12;
extern const SearchBenchPosition SearchBenchPositions[SEARCH_BENCH_POSITIONS];

// Called after the search of each position with the nodes it took.
using SearchBenchReport = void (*)(const SearchBenchPosition& position, std::uint64_t nodes, void* context);

// The table (allocated only when its size differs) and the settings the
// benchmark searches with; runSearchBench starts with it.
void setUpSearchBench();

// The limits of a benchmark search to depth: the settings' threads and
// root order (SyzygyMen), every iteration from depth 1, one line, full
// strength, no tablebases.
SearchLimits searchBenchLimits(int depth);

// Search every benchmark position to its depth with no time limit, no book,
// no tablebases and no thinking output, each search on a cleared table, and
// return the total node count. The searches report to reporter; report,
// when given, hears of each position in turn. Leaves the table at
// SEARCH_BENCH_HASH_MB and the settings changed.
std::uint64_t runSearchBench(SearchReporter& reporter, SearchBenchReport report = nullptr,
                             void* context = nullptr);

}  // namespace vendolino
