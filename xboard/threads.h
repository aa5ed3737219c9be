// Background searches for pondering and analysis, and the input reader that
// runs beside them while the command loop waits.
#pragma once

#include <atomic>
#include <cstdint>

#include "frontend/input.h"

namespace vendolino {

// Line the input reader left for the command loop; read only after both
// threads have been joined, and only while engineParams.pendingLine is 1.
extern char pendingText[LINE_SIZE];

// Set by the input reader when the opponent played the expected move while
// the ponder search was still below safePly: that search went on as the
// engine's real search and its result is to be played.
extern std::atomic<std::int32_t> ponderHit;

// Thread entries: the search on the pondered or analysed position, and the
// reader (argument: the pending line buffer).
void* ponderThread(void* unused);
void* analysisThread(void* unused);
void* inputReader(void* pendingBuffer);

// Run a ponder search (analysis false) or an analysis together with the
// input reader, and return when both have ended. A thread that cannot be
// started ends the program with status 1.
void runBackgroundSearch(bool analysis);

}  // namespace vendolino
