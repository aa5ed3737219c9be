// Iterative deepening: the one entry to the search. The iteration's shared
// state and the root search are declared below it, in search/iteration.h.
#pragma once

#include "board/movegen.h"
#include "config/params.h"
#include "config/runtime.h"
#include "search/iteration.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/searchthread.h"

namespace vendolino {

// The one entry to the search: search the current position within limits
// and return the move to play: the best move of the last completed
// iteration, the first legal move when no iteration completed, 0 when there
// is no legal move (each depth then still reports its line, scored as mated
// or stalemated). The reports go to reporter, from this thread. The time
// limits and the clock are set before, by startClock (search/limits.h).
Mossa think(const SearchLimits& limits, SearchReporter& reporter);

}  // namespace vendolino
