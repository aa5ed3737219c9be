// The time of the engine's move as the console and the xboard loop take it
// from the game clock of timeControl: their centiseconds go through the
// divisor rule (search/timectl.h) in milliseconds and come back here.
#pragma once

#include <cstdint>

#include "search/limits.h"
#include "search/timectl.h"

namespace vendolino {

// The clock of the side the engine plays, in centiseconds, as the xboard
// and console clock commands keep it.
struct GameClock {
    std::int32_t ownTime;
    std::int32_t oppTime;
    std::int32_t increment;
    std::int32_t movesPlayed;
};

// The game clock of timeControl.
GameClock gameClock();

// What the allocation decided for the coming move. It changes nothing
// itself: the caller applies the pondering switch and the depth, and passes
// allocatedTime on in its SearchLimits.
struct TimeAllocation {
    std::int32_t allocatedTime;  // centiseconds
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
// timeControl: the divisor rule's share of the clock in whole
// centiseconds, rounded toward zero, without a hard deadline. reserve is
// clock time kept back for what the engine's own clock cannot see (the
// interface reading the move, the pipes, a busy machine): only the time
// above it is shared out, and a clock at or below it still gets the
// shortest search, one centisecond. Without a reserve a sudden-death game
// long enough loses on time, as every move costs that lag. The increment
// is added while the clock keeps INCREMENT_KEEP_MS beyond the share and the
// increment.
TimeAllocation allocateTime(const GameClock& clock, std::int32_t reserve = 0);

// The allocation's debug line, "#DEBUG moves: ..." and its newline, as the
// console and xboard print it, into text (at least 96 bytes).
void allocationText(const TimeAllocation& a, char* text, int size);

// Allocates the time of the coming move (search/timectl.h) with reserve
// kept back, prints the allocation's debug line and keeps the time in
// timeControl.allocatedTime. Returns the allocation: its depth verdict is
// for the search of this move (clockLimits(a)), and a front end that
// ponders applies its ponderOff itself.
TimeAllocation allocateMoveTime(std::int32_t reserve);

// The limits of a console or xboard search: the settings'
// (limitsFromSettings), the depth sd asked for, and the time limits of
// timeControl (the last allocation and the hard limit per move).
SearchLimits clockLimits();
// The same for the search of the move allocation a was made for: from
// depth 1 on where a says so.
SearchLimits clockLimits(const TimeAllocation& a);

}  // namespace vendolino
