// Time to depth of the search benchmark's positions with several lines.
#include "bench/multipv.h"

#include <cstdint>
#include <cstdio>

#include "bench/helpers.h"
#include "board/fen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "search/limits.h"
#include "search/report.h"
#include "shell/searchbench.h"
#include "search/think.h"

namespace vendolino {

namespace {

// Searches every search benchmark position to a fixed depth once per line count and prints one row
// per position as the searches finish. Seconds and nodes are summed per column, and the closing
// rows show the total time, its ratio to the first column and the total nodes. A column is the
// same index in LineCounts, total and nodes.
constexpr int LineCounts[] = {1, 2, 4, 8};
constexpr int COUNTS = sizeof LineCounts / sizeof LineCounts[0];
constexpr int DEPTH = 12;

// The lines and messages of the timed searches go nowhere.
class Silent : public SearchReporter {
public:
    // Empty overrides keep printing out of the measured time.
    void completedLine(const SearchLine&) override {}
    void message(const char*) override {}
    void bestMove(Mossa, Mossa) override {}
};

}  // namespace

int benchMultiPV() {
    const std::int32_t savedThreads = engineParams.Threads;
    // One thread for all columns; the caller's setting is put back after the last search.
    engineParams.Threads = 1;
    setUpSearchBench();  // its table messages before the header
    std::printf("multipv: seconds to depth %d of each search benchmark position, one thread\n", DEPTH);
    std::printf("%-3s", "#");
    for (int k : LineCounts) std::printf(" %9d pv", k);
    std::printf("\n");
    double total[COUNTS] = {};
    std::uint64_t nodes[COUNTS] = {};
    for (int i = 0; i < SEARCH_BENCH_POSITIONS; ++i) {
        std::printf("%-3d", i + 1);
        for (int c = 0; c < COUNTS; ++c) {
            // Set up again before each search and before the clock starts, so every column begins
            // from the same preparation.
            setUpSearchBench();
            setStartPosition();
            loadFen(SearchBenchPositions[i].fen);
            SearchLimits limits = searchBenchLimits(DEPTH);
            limits.multiPV = LineCounts[c];
            Silent quiet;
            const double start = wallSeconds();
            const std::uint64_t searched = think(limits, quiet).nodes;
            const double seconds = wallSeconds() - start;
            total[c] += seconds;
            nodes[c] += searched;
            std::printf(" %10.3f s", seconds);
            // Shows each time as soon as its search ends, although the row has no newline yet.
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    engineParams.Threads = savedThreads;
    std::printf("%-3s", "all");
    for (double s : total) std::printf(" %10.3f s", s);
    std::printf("\n%-3s", "x");
    // Totals of 10 s and 18.5 s print 1.00 and 1.85. The divisor is the first column, so
    // LineCounts must keep 1 in front for this to compare with a single line.
    for (double s : total) std::printf(" %12.2f", total[0] > 0 ? s / total[0] : 0.0);
    std::printf("\n%-3s", "n");
    for (std::uint64_t n : nodes) std::printf(" %12llu", static_cast<unsigned long long>(n));
    std::printf("\n\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace vendolino
