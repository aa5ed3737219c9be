// The allocation applied to the clock and the limits.
#include "frontend/movetime.h"

#include <cstdio>

#include "config/params.h"
#include "config/runtime.h"
#include "frontend/session.h"

namespace vendolino {

// Turns the game clock into a time for the coming move and into search limits. allocateMoveTime
// takes a snapshot of the clock, has allocateTime work out the share, and leaves it in
// timeControl.allocatedTime. clockLimits reads it from there, so the allocation has to come first.
GameClock gameClock() {
    return {timeControl.ownTime, timeControl.oppTime, timeControl.increment, timeControl.movesPlayed};
}

TimeAllocation allocateTime(const GameClock& clock, std::int32_t reserve) {
    constexpr std::int64_t MS = 10;  // milliseconds in a centisecond
    const std::int64_t own = clock.ownTime * MS, opp = clock.oppTime * MS, increment = clock.increment * MS;
    const DivisorVerdict v = divisorRule(timeControl, own, opp, increment, 0, clock.movesPlayed);
    // The division drops the remainder before the last factor, giving whole centiseconds: 60000 ms
    // with a 1000 ms reserve and divisor 7 is 59000 / 70 = 842, so 8420 ms.
    std::int64_t share = (own - reserve * MS) / (v.divisor * MS) * MS;
    // Also catches a negative share, when the clock is below the reserve.
    if (reserve > 0 && share < MS) share = MS;
    if (increment > 0 && own - share - increment > INCREMENT_KEEP_MS) share += increment;
    return {std::int32_t(share / MS), v.divisor, clock.movesPlayed, v.ponderOff, v.fast};
}

void allocationText(const TimeAllocation& a, char* text, int size) {
    std::snprintf(text, std::size_t(size), "#DEBUG moves: %i move speed: %i  allocated time: %i\n",
                  a.movesPlayed, a.divisor, a.allocatedTime);
}

TimeAllocation allocateMoveTime(std::int32_t reserve) {
    const TimeAllocation a = allocateTime(gameClock(), reserve);
    char text[128];
    allocationText(a, text, sizeof text);
    std::fputs(text, stdout);
    std::fflush(stdout);
    timeControl.allocatedTime = a.allocatedTime;
    return a;
}

SearchLimits clockLimits() {
    SearchLimits limits = limitsFromSettings();
    // Zero or less means no depth was asked for, and the settings' depth stands.
    if (depthAsked > 0) limits.depth = depthAsked;
    limits.allocatedTime = timeControl.allocatedTime;
    limits.moveTimeLimit = timeControl.moveTimeLimit;
    return limits;
}

SearchLimits clockLimits(const TimeAllocation& a) {
    SearchLimits limits = clockLimits();
    if (a.minDepthOne) limits.minDepth = 1;
    return limits;
}

}  // namespace vendolino
