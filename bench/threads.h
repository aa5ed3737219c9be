// The benchmark's section for the parallel search.
#pragma once

namespace vendolino {

// The search benchmark's positions searched with 1, 2, 4 and 8 threads,
// five times each in turn: the seconds each position takes to reach its
// depth in the run of median total time, the fastest and slowest totals,
// the nodes per second of all the threads together and the machine's load. Returns 0 (nothing to check:
// helpers change the search, so only one thread gives the signature).
int benchThreads();

}  // namespace vendolino
