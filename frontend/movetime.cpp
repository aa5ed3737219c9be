// The allocation applied to the clock and the limits.
#include "frontend/movetime.h"

#include <cstdio>

#include "config/params.h"
#include "config/runtime.h"
#include "frontend/session.h"

namespace vendolino {

std::int32_t depthAsked = 0;

TimeAllocation allocateMoveTime(std::int32_t reserve) {
    const TimeAllocation a = allocateTime(gameClock(), reserve);
    char text[128];
    allocationText(a, text, sizeof text);
    std::fputs(text, stdout);
    std::fflush(stdout);
    if (a.ponderOff) engineParams.ponderEnabled = 0;
    timeControl.allocatedTime = a.allocatedTime;
    return a;
}

SearchLimits clockLimits() {
    SearchLimits limits = limitsFromSettings();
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
