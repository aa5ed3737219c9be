// Clock state and the per-move time allocation. All times in centiseconds.
#pragma once

#include <atomic>
#include <cstdint>

namespace vendolino {

struct TimeControl {
    std::int32_t suddenDeath;
    std::int32_t maxTime;
    std::int32_t moreTime;
    std::int32_t lessTime;
    std::int32_t fastGame;
    std::int32_t fastOpening;
    std::int32_t movesPlayed;
    std::atomic<std::int32_t> moveTimeLimit;
    std::atomic<std::int32_t> allocatedTime;
    std::int32_t movesPerControl;
    std::atomic<std::int32_t> ownTime;
    std::atomic<std::int32_t> oppTime;
    std::int32_t increment;
};

extern TimeControl timeControl;

// Time for the coming move; clears the stop flag and sets startTime.
void allocateTime();

// Centiseconds since the search's startTime. The millisecond clock wraps
// in 32 bits, so the difference is taken in wrapping arithmetic.
std::int32_t elapsedCentis();

}  // namespace vendolino
