// The front door of the search, going in: what a front end asks of one
// search (SearchLimits), and the limits the running search is stopped by
// (StopLimits). The reports coming out are in search/report.h; the entry
// itself is think (search/think.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "board/movegen.h"
#include "config/params.h"

namespace vendolino {

// No time limit: more centiseconds than any clock holds.
constexpr std::int32_t NO_TIME_LIMIT = 0x7FFFFFFF;
// No millisecond limit.
constexpr std::int32_t NO_MS_LIMIT = 0x7FFFFFFF;

// What one search is asked for. A front end starts from the settings
// (limitsFromSettings, frontend/session.h) and changes what its protocol
// sends; think reads nothing else: the depths, the node and mate limits,
// the time limits and the clock's start, the search moves, the line count,
// the level, the tablebases and the threads.
struct SearchLimits {
    // Depths of the first and the last iteration.
    int minDepth = 1;
    int depth = MAX_PLY;
    // Nodes over all iterations and threads; 0 for no limit.
    std::uint64_t nodes = 0;
    // End the search once it has found a mate in this many moves or fewer;
    // 0 for none.
    int mate = 0;

    // When the request arrived (getTimeMs): the search's clock runs from
    // there, as a GUI's clock runs from its sending of it. Empty: from the
    // search's start.
    std::optional<std::int32_t> startMs;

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

    // Principal variations searched and reported per iteration.
    int multiPV = 1;
    // The level to play at, as an Elo of the strength map (search/strength.h):
    // 0 (FULL_STRENGTH) is full strength. strengthSeed picks a weaker
    // level's choices (the same seed, the same moves); 0 takes a new seed.
    int strength = 0;
    std::int32_t strengthSeed = 0;

    // The tablebases are probed (when loaded) in positions of at most
    // syzygyMen men. syzygyMen also orders the root: from the third
    // iteration on the root moves are sorted by their last scores while it
    // is not 0, with or without the tables.
    bool tablebases = false;
    int syzygyMen = 0;
    // Search threads, the main one included: threads - 1 helpers.
    int threads = 1;
};

// State of the running search, as the search writes it: the main thread's
// makeMove counts its nodes (the counter is mainThread.nodes), think and the
// search fill the rest; think clears stop and sets startTime as it starts
// its clock, and the front ends set stop to end a search. What a search
// found comes back from think and through its reporter, never through here.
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
// searchInfo.nodes) reach nodes. think's iteration gate reads
// allocatedTime too. think sets them from its limits as it starts its
// clock; while it runs only restartClock changes them (a ponder hit, from
// the thread that reads input), hence the atomics.
struct StopLimits {
    std::atomic<std::int32_t> allocatedTime{NO_TIME_LIMIT};
    std::atomic<std::int32_t> moveTimeLimit{NO_TIME_LIMIT};
    std::atomic<std::int32_t> plannedMs{NO_MS_LIMIT};
    std::atomic<std::int32_t> hardMs{NO_MS_LIMIT};
    std::uint64_t nodes = UINT64_MAX;
};

extern StopLimits stopLimits;

// Counts the clocks think has started: a thread that hands a search to
// another (the session's search thread) waits for the count to move before
// it goes on, so that a stop or a ponder hit it reads next comes after the
// clock's start, which would undo it.
extern std::atomic<std::uint32_t> clocksStarted;

// While a search runs: its clock starts again now with new time limits
// and the stop flag cleared (a ponder hit turns the ponder search into the
// search for the move). The clock restarts before the limits change, so
// that the search never measures them from its old start.
void restartClock(std::int32_t allocatedTime, std::int32_t moveTimeLimit,
                  std::int32_t plannedMs = NO_MS_LIMIT, std::int32_t hardMs = NO_MS_LIMIT);

}  // namespace vendolino
