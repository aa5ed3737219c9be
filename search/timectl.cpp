// Time management: the divisor rule for the time of one move.
#include "search/timectl.h"

#include "config/runtime.h"
#include "search/limits.h"

namespace vendolino {

// Shares a game clock out over moves and measures time spent. allocateMs cleans up the clock
// values, has divisorRule pick how many moves to plan for, and turns that into a planned and a
// hard limit. The lag functions carry state between moves in the caller's LagMemory: learnLag must
// read the previous move before rememberMove overwrites it. The elapsed functions read the shared
// searchInfo.startTime.
DivisorVerdict divisorRule(const TimeControl& settings, std::int64_t own, std::int64_t opp,
                           std::int64_t increment, std::int32_t movesToGo, std::int32_t movesPlayed) {
    DivisorVerdict v;
    std::int64_t divisor = movesToGo > 0 ? movesToGo : settings.suddenDeath;
    if (own > opp) divisor -= settings.moreTime;
    if (own < opp) divisor += settings.lessTime;
    const bool slowIncrement = increment < FAST_INCREMENT_MS;
    v.fast = own <= FAST_GAME_MS && slowIncrement;
    v.ponderOff = slowIncrement && (v.fast || opp <= FAST_GAME_MS);
    if (v.fast) divisor += settings.fastGame;
    if (movesPlayed <= 12) divisor += settings.fastOpening;
    // Settings that were never read leave every field 0; keep the division
    // defined.
    v.divisor = divisor < 1 ? 1 : std::int32_t(divisor);
    return v;
}

MsBudget allocateMs(const TimeControl& settings, const MsClock& clock) {
    MsBudget b;
    const std::int64_t own = clock.own > 0 ? clock.own : 0;
    const std::int64_t opp = clock.opp >= 0 ? clock.opp : own;
    const std::int64_t increment = clock.increment > 0 ? clock.increment : 0;
    const std::int64_t overhead = clock.overhead > 0 ? clock.overhead : 0;
    const std::int64_t usable = own > overhead ? own - overhead : 0;

    const DivisorVerdict v = divisorRule(settings, own, opp, increment, clock.movesToGo, clock.movesPlayed);
    const std::int64_t divisor = v.divisor;
    b.divisor = v.divisor;
    b.nearEmpty = usable < NEAR_EMPTY_MS;
    // A nearly empty clock sets only this flag; the divisor gained fastGame from v.fast alone.
    b.fast = v.fast || b.nearEmpty;

    b.hard = usable * HARD_SHARE_PERCENT / 100;
    std::int64_t planned = usable / divisor;
    // With 60000 usable, divisor 30 and increment 1000, 57000 would remain, so the plan grows from
    // 2000 to 3000. With 6000 usable only 4800 would remain, and the plan stays 200.
    if (increment > 0 && usable - planned - increment > INCREMENT_KEEP_MS) planned += increment;
    b.planned = planned < b.hard ? planned : b.hard;
    return b;
}

std::int64_t learnLag(LagMemory& m, std::int64_t own, bool black, std::int32_t plies) {
    // Fading comes first, so a new overrun is kept whole. Integer division leaves a reserve below
    // 16 unchanged.
    m.reserve -= m.reserve / 16;
    if (m.own >= 0 && m.black == black && plies == m.plies + 2) {
        // A clock of 10000 with increment 100 that now reads 9000 was charged 1100; against a plan
        // of 900 the overrun is 200.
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
    // From 2147483640 to -2147483646 is 10 ms across the wrap, giving 1. Division truncates toward
    // zero, so -9 ms gives 0.
    return std::int32_t(std::uint32_t(nowMs) - std::uint32_t(startMs)) / 10;
}

// Another thread may set startTime a moment after this thread read the
// clock; the signed difference keeps that from reading as a huge time.
std::int32_t elapsedMs() {
    return std::int32_t(std::uint32_t(getTimeMs()) - std::uint32_t(searchInfo.startTime.load()));
}

std::int32_t elapsedCentis() { return centisBetween(searchInfo.startTime, getTimeMs()); }

}  // namespace vendolino
