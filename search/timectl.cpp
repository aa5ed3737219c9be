// Time management: the divisor rule for the time of one move.
#include "search/timectl.h"

#include <cstdio>

#include "config/runtime.h"
#include "search/limits.h"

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

MsBudget allocateMs(const TimeControl& settings, const MsClock& clock) {
    MsBudget b;
    const std::int64_t own = clock.own > 0 ? clock.own : 0;
    const std::int64_t opp = clock.opp >= 0 ? clock.opp : own;
    const std::int64_t increment = clock.increment > 0 ? clock.increment : 0;
    const std::int64_t overhead = clock.overhead > 0 ? clock.overhead : 0;
    const std::int64_t usable = own > overhead ? own - overhead : 0;

    std::int64_t divisor = clock.movesToGo > 0 ? clock.movesToGo : settings.suddenDeath;
    if (own > opp) divisor -= settings.moreTime;
    if (own < opp) divisor += settings.lessTime;
    b.nearEmpty = usable < NEAR_EMPTY_MS;
    if (own <= FAST_GAME_MS && increment < FAST_INCREMENT_MS) {
        divisor += settings.fastGame;
        b.fast = true;
    }
    if (b.nearEmpty) b.fast = true;
    if (clock.movesPlayed <= 12) divisor += settings.fastOpening;
    if (divisor < 1) divisor = 1;
    b.divisor = std::int32_t(divisor);

    b.hard = usable * HARD_SHARE_PERCENT / 100;
    std::int64_t planned = usable / divisor;
    if (increment > 0 && usable - planned - increment > INCREMENT_KEEP_MS) planned += increment;
    b.planned = planned < b.hard ? planned : b.hard;
    return b;
}

std::int64_t learnLag(LagMemory& m, std::int64_t own, bool black, std::int32_t plies) {
    m.reserve -= m.reserve / 16;
    if (m.own >= 0 && m.black == black && plies == m.plies + 2) {
        const std::int64_t charged = m.own + m.increment - own;
        const std::int64_t overrun = charged - m.planned;
        if (charged >= 0 && overrun > m.reserve) m.reserve = overrun;
    }
    if (m.reserve > MAX_LAG_RESERVE_MS) m.reserve = MAX_LAG_RESERVE_MS;
    return m.reserve;
}

void rememberMove(LagMemory& m, std::int64_t own, std::int64_t increment, std::int64_t planned,
                  bool black, std::int32_t plies) {
    m.own = own;
    m.increment = increment > 0 ? increment : 0;
    m.planned = planned;
    m.black = black;
    m.plies = plies;
}

std::int32_t centisBetween(std::int32_t startMs, std::int32_t nowMs) {
    return std::int32_t(std::uint32_t(nowMs) - std::uint32_t(startMs)) / 10;
}

// Another thread may set startTime a moment after this thread read the
// clock; the signed difference keeps that from reading as a huge time.
std::int32_t elapsedMs() {
    return std::int32_t(std::uint32_t(getTimeMs()) - std::uint32_t(searchInfo.startTime.load()));
}

std::int32_t elapsedCentis() { return centisBetween(searchInfo.startTime, getTimeMs()); }

}  // namespace vendolino
