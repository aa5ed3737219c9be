// think as the console runs it, for the tests of the search: the depths of
// the settings, the time limits as the test left them in stopLimits, the
// thinking lines in columns on standard output.
#pragma once

#include "frontend/columns.h"
#include "search/think.h"

namespace vendolino::testing {

inline Mossa consoleThink() {
    const SearchLimits limits;
    ColumnReporter reporter;
    return think(limits, reporter);
}

}  // namespace vendolino::testing
