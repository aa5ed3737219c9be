// Helper threads of the parallel search. Each helper deepens on its own
// copy of the root position with its own search record; all of them share
// the transposition table with the main thread, which alone prints and
// chooses the move. Every thread reads the clock: on a machine with fewer
// processors than threads the main thread may wait for one while the time
// runs out.
#pragma once

#include <cstdint>

#include "board/movegen.h"

namespace vendolino {

// Make threads - 1 helper threads, parked until a search wakes them, when
// their number differs (the old ones are ended first). Only while no
// search runs; startHelpers calls it too.
void keepHelpers(int threads);

// Wake threads - 1 helpers on currentPosition (with the game
// history below it, for repetitions) and the root moves list[0..count-1]
// as the main thread has them. sortRoot: whether iterations from the third
// on sort the root moves by their last scores, as the main thread does.
// Returns the number of helpers woken.
int startHelpers(const RootMove* list, int count, bool sortRoot, int minDepth, int maxDepth, int threads);

// Stop the helpers and wait until every one has parked again.
void stopHelpers();

// Nodes the helpers have searched since the last startHelpers (read by
// the main thread only).
std::uint64_t helperNodes();

}  // namespace vendolino
