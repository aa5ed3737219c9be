// The settings a test of a whole search starts from: a 4 MB table
// allocated without its messages, depths 1 to 4, thinking lines on, no
// pondering, time for minutes, the stop flag down and the clock started.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "config/params.h"
#include "config/runtime.h"
#include "search/limits.h"
#include "search/tt.h"

namespace vendolino::testing {

inline void prepareSearch(int syzygy) {
    ::testing::internal::CaptureStdout();
    hashAlloc(std::uint64_t(1) << 18, 4);
    ::testing::internal::GetCapturedStdout();
    engineParams.MinDepth = 1;
    engineParams.MaxDepth = 4;
    engineParams.PostThinking = 1;
    engineParams.Syzygy = syzygy;
    engineParams.SyzygyMen = 5;
    stopLimits.moveTimeLimit = 720000;
    stopLimits.allocatedTime = 720000;
    searchInfo.stop = 0;
    searchInfo.startTime = getTimeMs();
}

}  // namespace vendolino::testing
