// The time of the engine's move as the console and the xboard loop take it
// from the game clock of timeControl.
#pragma once

#include <cstdint>

#include "search/limits.h"
#include "search/timectl.h"

namespace vendolino {

// The depth of the console's and xboard's next searches asked by their sd
// command; 0 takes the MaxDepth setting.
extern std::int32_t depthAsked;

// Allocates the time of the coming move (search/timectl.h) with reserve
// kept back, prints the allocation's debug line, switches pondering off
// where the allocation says so, and keeps the time in
// timeControl.allocatedTime. Returns the allocation; its depth verdict is
// for the search of this move (clockLimits(a)).
TimeAllocation allocateMoveTime(std::int32_t reserve);

// The limits of a console or xboard search: the settings'
// (limitsFromSettings), the depth sd asked for, and the time limits of
// timeControl (the last allocation and the hard limit per move).
SearchLimits clockLimits();
// The same for the search of the move allocation a was made for: from
// depth 1 on where a says so.
SearchLimits clockLimits(const TimeAllocation& a);

}  // namespace vendolino
