// The benchmark's side-by-side section: our figures beside the installed
// peers' own (a UCI peer's perft, the xboard peers' search speed).
#pragma once

#include "board/perft.h"

namespace vendolino {

// The peers' perft of the six positions beside ours (perftSeconds, negative
// where the perft section did not run), then their search speed beside
// searchNps (0 when the search section did not run). A peer that is not
// installed is skipped with a line saying so. Returns 0.
int benchPeers(const double (&perftSeconds)[BENCH_POSITIONS], double searchNps);

}  // namespace vendolino
