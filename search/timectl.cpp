// Time management: the divisor rule for the time of one move.
#include "search/timectl.h"

#include <cstdio>

#include "config/runtime.h"
#include "search/think.h"

namespace vendolino {

GameClock gameClock() {
    return {timeControl.ownTime, timeControl.oppTime, timeControl.increment, timeControl.movesPlayed};
}

// The remaining time divided by a number of moves to go, which grows when
// the engine is behind on the clock, in fast games and in the opening, and
// shrinks when it is ahead.
TimeAllocation allocateTime(const GameClock& clock, std::int32_t reserve) {
    const TimeControl& tc = timeControl;
    const std::int32_t own = clock.ownTime;
    const std::int32_t opp = clock.oppTime;
    TimeAllocation a{0, tc.suddenDeath, clock.movesPlayed, false, false};

    if (own > opp) a.divisor -= tc.moreTime;
    if (own < opp) a.divisor += tc.lessTime;

    if (own > 6000) {
        if (opp <= 6000 && clock.increment <= 299) a.ponderOff = true;
    } else if (clock.increment <= 299) {
        a.divisor += tc.fastGame;
        a.minDepthOne = true;
        a.ponderOff = true;
    }

    if (clock.movesPlayed <= 12) a.divisor += tc.fastOpening;

    // Settings that were never read leave every field 0; keep the division
    // defined.
    if (a.divisor < 1) a.divisor = 1;

    std::int32_t allocated = std::int32_t(float(own - reserve) / float(a.divisor));
    if (reserve > 0 && allocated < 1) allocated = 1;
    if (clock.increment > 0 && std::int64_t(own) - allocated - clock.increment > 500)
        allocated += clock.increment;
    a.allocatedTime = allocated;
    return a;
}

void allocationText(const TimeAllocation& a, char* text, int size) {
    std::snprintf(text, std::size_t(size), "#DEBUG moves: %i move speed: %i  allocated time: %i\n",
                  a.movesPlayed, a.divisor, a.allocatedTime);
}

std::int32_t centisBetween(std::int32_t startMs, std::int32_t nowMs) {
    return std::int32_t(std::uint32_t(nowMs) - std::uint32_t(startMs)) / 10;
}

// Another thread may set startTime a moment after this thread read the
// clock; the signed difference keeps that from reading as a huge time.
std::int32_t elapsedCentis() { return centisBetween(searchInfo.startTime, getTimeMs()); }

}  // namespace vendolino
