// The allocation applied to the settings and the clock.
#include "frontend/movetime.h"

#include <cstdio>

#include "config/params.h"
#include "config/runtime.h"
#include "search/strength.h"
#include "search/timectl.h"

namespace vendolino {

TimeAllocation allocateMoveTime(std::int32_t reserve) {
    const TimeAllocation a = allocateTime(gameClock(), reserve);
    char text[128];
    allocationText(a, text, sizeof text);
    std::fputs(text, stdout);
    std::fflush(stdout);
    if (a.minDepthOne) engineParams.MinDepth = 1;
    timeControl.allocatedTime = a.allocatedTime;
    return a;
}

SearchLimits clockLimits() {
    SearchLimits limits;
    limits.allocatedTime = timeControl.allocatedTime;
    limits.moveTimeLimit = timeControl.moveTimeLimit;
    // Lines nobody sees are not searched.
    if (engineParams.PostThinking == 1 && engineParams.multiPV > 1) limits.multiPV = engineParams.multiPV;
    setStrengthLimits(limits, strengthSettingOf(engineParams));
    return limits;
}

}  // namespace vendolino
