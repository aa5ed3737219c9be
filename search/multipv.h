// The search of several lines, one iteration at a time.
#pragma once

#include <cstdint>

#include "board/movegen.h"

namespace vendolino {

// One iteration of a search of lines (2 or more, at most count) at depth:
// for each line the root moves the earlier lines did not take are searched
// with an aspiration window around that line's last score (the full window
// when it fails or there is none), and the move found comes to the front of
// what is left. The lines are then sorted best first, with the list's front
// entries in the same order, and written to pvLines, line 1 also to
// gs_lineH. Returns line 1's score; pvLines is left alone when the search
// stops within the iteration.
std::int32_t searchLines(RootMove* list, int count, int lines, int depth, std::int16_t tbMen);

}  // namespace vendolino
