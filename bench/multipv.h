// The benchmark's section for the search of several lines.
#pragma once

namespace vendolino {

// The search benchmark's positions searched to depth 12 with 1, 2, 4 and 8
// lines, one thread: the seconds each position takes, the totals and their
// ratio to one line. Returns 0 (nothing to check: more lines search a
// different tree, so only one line gives the signature).
int benchMultiPV();

}  // namespace vendolino
