// think as the console runs it, for the tests of the search: the depths,
// tablebases and threads of the settings (limitsFromSettings) with one line
// at full strength, the time limits and the clock's start as the test left
// them in stopLimits and searchInfo.startTime, the thinking lines in
// columns on standard output. A stop flag the test raised before stays
// raised: think clears it as it starts its clock, and the search is
// stopped again at its first root move.
#pragma once

#include "frontend/columns.h"
#include "frontend/session.h"
#include "search/limits.h"
#include "search/think.h"

namespace vendolino::testing {

// The limits consoleThink searches with.
inline SearchLimits consoleLimits() {
    SearchLimits limits = limitsFromSettings();
    limits.multiPV = 1;
    limits.strength = 0;
    limits.strengthSeed = 0;
    limits.allocatedTime = stopLimits.allocatedTime;
    limits.moveTimeLimit = stopLimits.moveTimeLimit;
    limits.plannedMs = stopLimits.plannedMs;
    limits.hardMs = stopLimits.hardMs;
    limits.nodes = stopLimits.nodes == UINT64_MAX ? 0 : stopLimits.nodes;
    limits.startMs = searchInfo.startTime.load();
    return limits;
}

class StoppedColumns : public ColumnReporter {
public:
    explicit StoppedColumns(bool stopped) : stopped_(stopped) {}
    void currentMove(Mossa move, int number) override {
        if (stopped_) searchInfo.stop = 1;
        ColumnReporter::currentMove(move, number);
    }

private:
    bool stopped_;
};

inline Mossa consoleThink() {
    StoppedColumns reporter(searchInfo.stop != 0);
    return think(consoleLimits(), reporter).best;
}

}  // namespace vendolino::testing
