// The UCI go command and what follows it: the search on the session's
// search thread, its info lines and its bestmove, ponderhit and stop.
#pragma once

#include <cstdint>

#include "config/params.h"
#include "frontend/input.h"
#include "search/limits.h"

namespace vendolino {

// What go reads of the UCI session's settings and game, as they stand at
// the go line.
struct GoSettings {
    int moveOverhead = 0;                         // Move Overhead, in milliseconds
    std::int32_t maxDepthSetting = MAX_PLY;       // depth without go depth
    std::int32_t moveTimeSetting = NO_TIME_LIMIT; // MaxTime: centiseconds per move
    int pliesFromStart = 0;                       // plies of the position's move list
    int multiPV = 1;
    int showWdl = 0;                              // UCI_ShowWDL
};

// go: perft, a book move, or a search started on the search thread, which
// sends its bestmove when it may (at once, or after stop or ponderhit).
void goCommand(Words& words, const GoSettings& settings);

// ponderhit: the ponder search goes on as the search for the move, with the
// limits of its go line from now.
void ponderhitCommand();

// Stop the running search, if any, and wait for its answer.
void finishSearch();

// No go waits for its bestmove.
bool searchAnswered();

// A new game: the last move's clock is no base for the lag any more.
void forgetLastClock();

}  // namespace vendolino
