// Search benchmark: the node-count signature of the search.
#include "shell/searchbench.h"

#include "board/fen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "frontend/session.h"
#include "search/strength.h"
#include "search/think.h"
#include "search/tt.h"

namespace vendolino {

// Searches a fixed set of positions and sums their node counts into one figure. runSearchBench
// prepares the table and settings once, then loads each row's position, searches it under
// searchBenchLimits and hands the count to the optional callback. Editing a row's FEN or depth can
// change the total, so totals compare only between runs over the same rows.
const SearchBenchPosition SearchBenchPositions[SEARCH_BENCH_POSITIONS] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 10},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 8},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 14},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 8},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 8},
    {"r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1", 9},
    {"3r1rk1/pp1b1p1p/3b1qp1/3P4/2B5/2NQ4/PP3PPP/R4RK1 b - - 4 21", 9},
    {"r1b2rk1/ppn1ppb1/2pq2p1/4N3/3P1PP1/2N4p/PP1QBP1P/R2R2K1 b - - 1 21", 9},
    {"4r1k1/p1qr1p2/2pb1Bp1/1p5p/3P1n1R/1B3P2/PP3PK1/2Q4R w - - 0 1", 9},
    {"8/pr6/1p4R1/1Pkp1p2/8/P5P1/3n1PKP/1R6 w - - 0 43", 11},
    {"8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1", 18},
    {"8/RP6/2k5/8/8/6P1/7P/7K w - - 1 62", 12},
};

SearchLimits searchBenchLimits(int depth) {
    SearchLimits limits = limitsFromSettings();
    // These assignments follow limitsFromSettings so that they override whatever was configured;
    // fields not set here keep the settings' values.
    limits.minDepth = 1;
    limits.depth = depth;
    limits.multiPV = 1;
    limits.strength = FULL_STRENGTH;
    limits.strengthSeed = 0;
    limits.tablebases = false;
    return limits;
}

void setUpSearchBench() {
    // Sizes are compared in entries, so a repeated call finds the table already right and does not
    // allocate again.
    if (hashTableEntries() != hashEntriesFor(SEARCH_BENCH_HASH_MB)) resizeHash(SEARCH_BENCH_HASH_MB);
    engineParams.PostThinking = 0;
}

std::uint64_t runSearchBench(SearchReporter& reporter, SearchBenchReport report, void* context) {
    setUpSearchBench();
    std::uint64_t total = 0;
    for (const SearchBenchPosition& b : SearchBenchPositions) {
        setStartPosition();
        loadFen(b.fen);
        const std::uint64_t nodes = think(searchBenchLimits(b.depth), reporter).nodes;
        total += nodes;
        // The callback receives this position's own count, not the running total.
        if (report) report(b, nodes, context);
    }
    return total;
}

}  // namespace vendolino
