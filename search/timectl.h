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

// Centiseconds from startMs to nowMs on the millisecond clock, which wraps
// in 32 bits: the difference is taken in wrapping arithmetic and read as
// signed, so a start a moment in the future gives a small negative value.
std::int32_t centisBetween(std::int32_t startMs, std::int32_t nowMs);

// Centiseconds since the search's startTime.
std::int32_t elapsedCentis();

}  // namespace vendolino
