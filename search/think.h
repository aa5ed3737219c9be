// Iterative deepening: the one entry to the search. The iteration's shared
// state and the root search are declared below it, in search/iteration.h.
#pragma once

#include "board/movegen.h"
#include "config/runtime.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/searchthread.h"

namespace vendolino {

// What one search found.
struct ThinkResult {
    Mossa best = 0;      // the move to play (0: none)
    Mossa ponder = 0;    // the reply it expects (0: none)
    int depth = 0;       // the last completed iteration
    LineRecord line{};   // its principal variation, the move to play first
    std::uint64_t nodes = 0;  // the nodes searched, every thread's
};

// The one entry to the search: search the current position within limits
// and return what it found. The move to play is the best move of the last
// completed iteration, the first legal move when no iteration completed,
// 0 when there is no legal move (each depth then still reports its line,
// scored as mated or stalemated). The reports go to reporter, from this
// thread. think starts its clock first of all: from limits.startMs (or
// now), with the stop flag cleared and the stop poll's limits taken from
// limits (search/limits.h).
ThinkResult think(const SearchLimits& limits, SearchReporter& reporter);

}  // namespace vendolino
