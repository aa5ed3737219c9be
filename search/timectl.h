// The per-move time allocation. All times in centiseconds.
#pragma once

#include <cstdint>

#include "config/runtime.h"

namespace vendolino {

// The clock of the side the engine plays, as the allocation reads it.
struct GameClock {
    std::int32_t ownTime;
    std::int32_t oppTime;
    std::int32_t increment;
    std::int32_t movesPlayed;
};

// The game clock of timeControl (the xboard and console clock commands).
GameClock gameClock();

// What the allocation decided for the coming move. It changes nothing
// itself: the caller applies the pondering switch and the depth, and passes
// allocatedTime on in its SearchLimits.
struct TimeAllocation {
    std::int32_t allocatedTime;
    // The number of moves the clock was shared out over.
    std::int32_t divisor;
    // The engine's moves so far, as the debug line shows them.
    std::int32_t movesPlayed;
    // Short of time without increment: no pondering (the opponent or the
    // engine is short), and iterations from depth 1 on (the engine is).
    bool ponderOff;
    bool minDepthOne;
};

// Time for the coming move from the clock, with the divisor settings of
// timeControl. reserve is clock time kept back for what the engine's own
// clock cannot see (the interface reading the move, the pipes, a busy
// machine): only the time above it is shared out, and a clock at or below
// it still gets the shortest search, one centisecond. Without a reserve a
// sudden-death game long enough loses on time, as every move costs that lag.
TimeAllocation allocateTime(const GameClock& clock, std::int32_t reserve = 0);

// The allocation's debug line, "#DEBUG moves: ..." and its newline, as the
// console and xboard print it, into text (at least 96 bytes).
void allocationText(const TimeAllocation& a, char* text, int size);

// Centiseconds from startMs to nowMs on the millisecond clock, which wraps
// in 32 bits: the difference is taken in wrapping arithmetic and read as
// signed, so a start a moment in the future gives a small negative value.
std::int32_t centisBetween(std::int32_t startMs, std::int32_t nowMs);

// Centiseconds since the search's startTime.
std::int32_t elapsedCentis();

}  // namespace vendolino
