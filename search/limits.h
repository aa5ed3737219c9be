// The front door of the search, going in: what a front end asks of one
// search (SearchLimits), and the limits the running search is stopped by
// (StopLimits). The reports coming out are in search/report.h; the entry
// itself is think (search/think.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "board/movegen.h"

namespace vendolino {

// No time limit: more centiseconds than any clock holds.
constexpr std::int32_t NO_TIME_LIMIT = 0x7FFFFFFF;
// No millisecond limit.
constexpr std::int32_t NO_MS_LIMIT = 0x7FFFFFFF;

// What one search is asked for. A front end fills what its protocol sends
// and leaves the rest at the defaults; think reads the depths, the node and
// mate limits, the search moves and the line count, and startClock turns
// the time limits into the StopLimits the search polls.
struct SearchLimits {
    // Depths of the first and the last iteration; 0 takes the MinDepth and
    // MaxDepth settings.
    int minDepth = 0;
    int depth = 0;
    // Nodes over all iterations and threads; 0 for no limit.
    std::uint64_t nodes = 0;
    // End the search once it has found a mate in this many moves or fewer;
    // 0 for none.
    int mate = 0;

    // The clocks as UCI sends them, in milliseconds; -1 where not given.
    std::int64_t moveTime = -1;
    std::int64_t whiteTime = -1, blackTime = -1;
    std::int64_t whiteIncrement = -1, blackIncrement = -1;
    int movesToGo = -1;
    // Search until told to stop (UCI infinite); ponder on the expected
    // reply until the opponent moves (UCI ponder).
    bool infinite = false;
    bool ponder = false;

    // The time limits the search runs to, in centiseconds from the start of
    // its clock, as the time allocation (search/timectl.h) and the xboard
    // clock commands give them: allocatedTime is the time for this move (the
    // stop poll ends the search after it, and no new iteration starts after
    // half of it), moveTimeLimit the hard limit per move.
    std::int32_t allocatedTime = NO_TIME_LIMIT;
    std::int32_t moveTimeLimit = NO_TIME_LIMIT;
    // The millisecond limits of a UCI clock (allocateMs, search/timectl.h),
    // from the start of the search's clock: plannedMs ends the search once
    // it has completed an iteration (and no new iteration starts after half
    // of it), hardMs ends it in any case.
    std::int32_t plannedMs = NO_MS_LIMIT;
    std::int32_t hardMs = NO_MS_LIMIT;

    // Only these root moves are searched (when at least one of them is
    // legal); searchMoveCount 0 searches every move.
    int searchMoveCount = 0;
    Mossa searchMoves[MAX_ROOT_MOVES] = {};

    // Principal variations reported per iteration; only 1 is searched so far.
    int multiPV = 1;
    // The level to play at, as an Elo of the strength map (search/strength.h):
    // 0 (FULL_STRENGTH) is full strength. strengthSeed picks a weaker
    // level's choices (the same seed, the same moves); 0 takes a new seed.
    int strength = 0;
    std::int32_t strengthSeed = 0;
};

// State of the running search, as the search writes it: the main thread's
// makeMove counts its nodes (the counter is mainThread.nodes), think and the
// search fill the rest; startClock sets stop and startTime, and the front
// ends set stop to end a search. What a search found comes back from think
// and through its reporter, never through here.
struct SearchInfo {
    std::int32_t elapsed;
    std::uint32_t& nodes;
    std::atomic<std::int32_t> depth;
    std::atomic<std::int32_t> stop;
    std::atomic<std::int32_t> startTime;
};

extern SearchInfo searchInfo;

// The limits the stop poll (pollStop, search/quiesce.cpp) reads once every
// 1024 nodes of each search thread, with searchInfo.startTime and
// searchInfo.stop: the search stops when the centiseconds since startTime
// pass moveTimeLimit or allocatedTime, when the milliseconds pass hardMs or
// (after a completed iteration) plannedMs, or (read by the main thread
// only) when the nodes of this search (searchNodes and the iteration's
// searchInfo.nodes) reach nodes. think's
// iteration gate reads allocatedTime too. startClock sets them before a
// search starts; while it runs only restartClock changes them (a ponder
// hit, from the thread that reads input), hence the atomics.
struct StopLimits {
    std::atomic<std::int32_t> allocatedTime{NO_TIME_LIMIT};
    std::atomic<std::int32_t> moveTimeLimit{NO_TIME_LIMIT};
    std::atomic<std::int32_t> plannedMs{NO_MS_LIMIT};
    std::atomic<std::int32_t> hardMs{NO_MS_LIMIT};
    std::uint64_t nodes = UINT64_MAX;
};

extern StopLimits stopLimits;

// Before a search starts (on the thread that starts it): clears the stop
// flag, starts the clock (searchInfo.startTime) and sets stopLimits from
// limits.
void startClock(const SearchLimits& limits);
// The same with the clock started at startMs (getTimeMs), when the request
// arrived: the GUI's clock runs from its sending of it.
void startClock(const SearchLimits& limits, std::int32_t startMs);

// While a search runs: its clock starts again now with new time limits
// and the stop flag cleared (a ponder hit turns the ponder search into the
// search for the move). The clock restarts before the limits change, so
// that the search never measures them from its old start.
void restartClock(std::int32_t allocatedTime, std::int32_t moveTimeLimit,
                  std::int32_t plannedMs = NO_MS_LIMIT, std::int32_t hardMs = NO_MS_LIMIT);

}  // namespace vendolino
