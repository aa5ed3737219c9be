// What the evaluation keeps per search thread, beside the thread's stack.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace vendolino {

struct hashPawn;
struct EvalBreakdown;

// The stack of one thread with what its evaluation works on: the
// king-danger flag (set by the evaluation, cleared by the search), its pawn
// table, the breakdown a recorded evaluation fills (the console's; helpers
// have none) and the two attack maps. The search's record of a thread
// (EvalThread, search/searchthread.h) is one of these.
struct EvalThread : MoveStack {
    std::int32_t kingDanger;
    hashPawn* pawnTable;
    std::uint64_t pawnCount;
    EvalBreakdown* breakdown;
    std::uint8_t attTratto[64];
    std::uint8_t attAvv[64];
};

// The main search thread's (whose stack is gameStack).
extern EvalThread& mainEval;

}  // namespace vendolino
