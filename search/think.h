// Iterative deepening, the root search and the thinking output.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "config/params.h"
#include "config/runtime.h"
#include "search/limits.h"
#include "search/report.h"

namespace vendolino {

extern LineRecord gs_lineH;

// Nodes of every iteration of the last think, interrupted ones included,
// helper threads' nodes with them (SearchInfo's counter restarts with each
// iteration).
extern std::uint64_t searchNodes;

// The one entry to the search: search the current position within limits
// and return the move to play: the best move of the last completed
// iteration, the first legal move when no iteration completed, 0 when there
// is no legal move (each depth then still reports its line, scored as mated
// or stalemated). The reports go to reporter, from this thread. The time
// limits and the clock are set before, by startClock (search/limits.h).
Mossa think(const SearchLimits& limits, SearchReporter& reporter);

// Search the root moves list[0 .. count-1] in list order with the window
// (alpha, beta); writes each move's score into its entry and the line of
// the best move into line. Played on thread t's stack with its tables.
std::int16_t rootSearch(SearchThread& t, RootMove* list, int count, std::int16_t depth,
                        std::int16_t alpha, std::int16_t beta, LineRecord& line,
                        std::int16_t mateBound, std::int16_t tbMen);
inline std::int16_t rootSearch(RootMove* list, int count, std::int16_t depth, std::int16_t alpha,
                               std::int16_t beta, LineRecord& line, std::int16_t mateBound,
                               std::int16_t tbMen) {
    return rootSearch(mainThread, list, count, depth, alpha, beta, line, mateBound, tbMen);
}

// The window of the iteration after one that returned v: a score outside
// (alpha, beta) repeats the depth with the full window, one inside goes a
// ply deeper with a window of 50 either side of it.
void nextWindow(int v, int& depth, int& alpha, int& beta);

// Quicksort of root entries first..last by descending score. Ties come out
// in the order the partition leaves them.
void sortByScore(RootMove* list, int first, int last);

}  // namespace vendolino
