// The time of the engine's move as the console and the xboard loop take it
// from the game clock of timeControl.
#pragma once

#include <cstdint>

#include "search/limits.h"
#include "search/timectl.h"

namespace vendolino {

// Allocates the time of the coming move (search/timectl.h) with reserve
// kept back, prints the allocation's debug line, switches the first
// iteration to depth 1 where the allocation says so, and keeps the time in
// timeControl.allocatedTime. Returns the allocation: a front end that
// ponders applies its ponderOff itself.
TimeAllocation allocateMoveTime(std::int32_t reserve);

// The limits of a console or xboard search: the time limits of
// timeControl (the last allocation and the hard limit per move), the
// multiPV setting's lines while thinking lines are shown, and the playing
// level of the settings.
SearchLimits clockLimits();

}  // namespace vendolino
