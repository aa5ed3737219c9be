// The record of one search thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "config/params.h"
#include "eval/evalthread.h"

namespace vendolino {

// Everything one search thread works on beside the shared transposition
// table: its stack and what its evaluation keeps (EvalThread), the node
// count a helper shows the main thread, and its history and killers. The
// search, the evaluation and the moves take the record they work on; the
// board and the evaluation see only their parts of it.
struct SearchThread : EvalThread {
    std::atomic<std::uint32_t> sharedNodes;  // a helper's nodes, for the main thread to read
    std::int32_t history[2][64][64];
    std::uint32_t killer[MAX_PLY][2];
};

// The main search thread's record, built on the game's stack (gameStack,
// PositionStack) with the main pawn table (mainEval). Helper threads of a
// parallel search each own one, on a copy of the game history (search/smp).
extern SearchThread mainThread;

}  // namespace vendolino
