// The per-move time allocation: the divisor rule in milliseconds, and the
// share of a UCI clock it gives. The xboard loop and the console convert
// their centiseconds at the edge (frontend/movetime.h).
#pragma once

#include <cstdint>

#include "config/runtime.h"

namespace vendolino {

// The clock of the side to move for one move, in milliseconds, as a UCI GUI
// sends it.
struct MsClock {
    std::int64_t own = 0;        // the side to move's clock
    std::int64_t opp = -1;       // the opponent's; below 0 when not sent (taken as own)
    std::int64_t increment = 0;  // the side to move's increment
    std::int32_t movesToGo = 0;  // moves to the next time control; 0 for none
    std::int32_t movesPlayed = 0;
    std::int64_t overhead = 0;   // Move Overhead: lag the GUI counts and the engine does not see
};

// Limits of one move, in milliseconds from the search's start.
struct MsBudget {
    std::int32_t divisor = 1;
    // The search stops here, once it has completed its first iteration.
    std::int64_t planned = 0;
    // And here in any case: a share of the clock less the overhead.
    std::int64_t hard = 0;
    // A fast game or a nearly empty clock: the search may stop after depth 1.
    bool fast = false;
    // Less than NEAR_EMPTY_MS left after the overhead.
    bool nearEmpty = false;
};

// A clock of the side to move at or below this many milliseconds (60 s)
// with an increment below FAST_INCREMENT_MS is a fast game.
constexpr std::int64_t FAST_GAME_MS = 60000;
constexpr std::int64_t FAST_INCREMENT_MS = 3000;
// The increment is added to the planned time only while the clock keeps
// more than this beyond the plan and the increment.
constexpr std::int64_t INCREMENT_KEEP_MS = 5000;
// The hard deadline: this share (in per cent) of the clock less the overhead.
constexpr std::int64_t HARD_SHARE_PERCENT = 50;
// Below this many milliseconds after the overhead the clock is nearly empty.
constexpr std::int64_t NEAR_EMPTY_MS = 300;

// What the divisor rule makes of a clock.
struct DivisorVerdict {
    // The number of moves the clock is shared out over, at least 1.
    std::int32_t divisor = 1;
    // A fast game: the own clock at or below FAST_GAME_MS with an increment
    // below FAST_INCREMENT_MS (the search may stop after depth 1).
    bool fast = false;
    // No pondering: a fast game, or the opponent's clock at or below
    // FAST_GAME_MS with an increment below FAST_INCREMENT_MS.
    bool ponderOff = false;
};

// The divisor rule, in milliseconds. The divisor starts from the settings'
// suddenDeath, or from movesToGo when it is above 0 (a cyclic control: the
// clock must last that many moves); it loses moreTime when the engine has
// more time than the opponent (own and opp compared as given), gains
// lessTime when it has less, fastGame in a fast game and fastOpening in the
// first 13 moves (movesPlayed up to 12). A pure function of its arguments.
DivisorVerdict divisorRule(const TimeControl& settings, std::int64_t own, std::int64_t opp,
                           std::int64_t increment, std::int32_t movesToGo, std::int32_t movesPlayed);

// The share of a UCI clock: the divisor rule over the clock (an opponent's
// clock not sent taken as the own), the planned time the clock less the
// overhead over the divisor, plus the increment while the clock keeps
// INCREMENT_KEEP_MS beyond both; it never passes the hard deadline. A
// nearly empty clock counts as a fast game too.
MsBudget allocateMs(const TimeControl& settings, const MsClock& clock);

// The lag a GUI counts beyond the engine's plan, learned from its clocks:
// the time it took off the side's clock for the engine's last move (that
// clock then, plus the increment, less the clock now) less the time the
// engine planned for it. A busy machine shows itself in such overruns
// before it costs a game; the largest one seen, fading by a sixteenth with
// every move, is kept back from the clock beside Move Overhead.
struct LagMemory {
    // The engine's last move on a clock: the clock and increment it was
    // given, the time it planned, its side and the plies of the game.
    std::int64_t own = -1;
    std::int64_t increment = 0;
    std::int64_t planned = 0;
    bool black = false;
    std::int32_t plies = -1;
    // The overrun kept back, in milliseconds.
    std::int64_t reserve = 0;
};

// The largest overrun that is kept back at most.
constexpr std::int64_t MAX_LAG_RESERVE_MS = 1000;

// Before a move on a clock: learns from the last move when this one
// follows it in the same game (same side, two plies on) and the clock did
// not grow past the increment (a new control), and returns the reserve.
std::int64_t learnLag(LagMemory& m, std::int64_t own, bool black, std::int32_t plies);

// After the allocation: the move about to be searched, for the next call.
void rememberMove(LagMemory& m, std::int64_t own, std::int64_t increment, std::int64_t planned,
                  bool black, std::int32_t plies);

// Centiseconds from startMs to nowMs on the millisecond clock, which wraps
// in 32 bits: the difference is taken in wrapping arithmetic and read as
// signed, so a start a moment in the future gives a small negative value.
std::int32_t centisBetween(std::int32_t startMs, std::int32_t nowMs);

// Centiseconds since the search's startTime.
std::int32_t elapsedCentis();

// Milliseconds since the search's startTime, read as centisBetween reads
// them (signed, across the wrap): elapsedCentis is this over 10.
std::int32_t elapsedMs();

}  // namespace vendolino
