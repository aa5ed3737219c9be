// The per-move time allocation. All times in centiseconds.
#pragma once

#include <cstdint>

#include "config/runtime.h"

namespace vendolino {

// Time for the coming move; clears the stop flag and sets startTime.
void allocateTime();

// Centiseconds from startMs to nowMs on the millisecond clock, which wraps
// in 32 bits: the difference is taken in wrapping arithmetic and read as
// signed, so a start a moment in the future gives a small negative value.
std::int32_t centisBetween(std::int32_t startMs, std::int32_t nowMs);

// Centiseconds since the search's startTime.
std::int32_t elapsedCentis();

}  // namespace vendolino
