// The per-move time allocation. All times in centiseconds.
#pragma once

#include <cstdint>

#include "config/runtime.h"

namespace vendolino {

// Time for the coming move; clears the stop flag and sets startTime.
// reserve is clock time kept back for what the engine's own clock cannot
// see (the interface reading the move, the pipes, a busy machine): only
// the time above it is shared out, and a clock at or below it still gets
// the shortest search, one centisecond. Without a reserve a sudden-death
// game long enough loses on time, as every move costs that lag.
void allocateTime(std::int32_t reserve = 0);

// Centiseconds from startMs to nowMs on the millisecond clock, which wraps
// in 32 bits: the difference is taken in wrapping arithmetic and read as
// signed, so a start a moment in the future gives a small negative value.
std::int32_t centisBetween(std::int32_t startMs, std::int32_t nowMs);

// Centiseconds since the search's startTime.
std::int32_t elapsedCentis();

}  // namespace vendolino
