// Background searches for pondering, analysis and the engine's own move,
// and the input reader that runs beside them while the command loop waits.
#pragma once

#include <atomic>
#include <cstdint>

#include "frontend/input.h"
#include "search/limits.h"

namespace vendolino {

// Centiseconds of the clock the time allocation keeps back under the
// interface: xboard's clock runs from its sending of the opponent's move to
// its reading of ours, and a busy machine adds to that on every move.
constexpr std::int32_t CLOCK_RESERVE = 100;

// Which search runs beside the input reader.
enum BackgroundSearch : std::uint8_t { PONDER_SEARCH, ANALYSIS_SEARCH, OWN_SEARCH };

// Line the input reader left for the command loop; read only after both
// threads have been joined, and only while xboardGame.pendingLine is 1.
extern char pendingText[LINE_SIZE];

// Set by the input reader when the opponent played the expected move while
// the ponder search was still below safePly: that search went on as the
// engine's real search and its result is to be played.
extern std::atomic<std::int32_t> ponderHit;

// Set by the input reader when a line ended the search for the engine's own
// move without a move (quit, force, new, result, setboard, undo, remove):
// the move found is not played, and the line waits among the held ones.
extern std::atomic<std::int32_t> moveWithdrawn;

// Lines read while the engine thought on its own move, kept for the command
// loop in the order they came; it handles them after the move. Only the
// command loop takes them, after both threads have been joined.
constexpr int HELD_LINES = 64;
int heldLinesWaiting();
// 1 and the oldest held line in line (LINE_SIZE bytes), or 0 when none.
int takeHeldLine(char* line);

// The input thread's entry (argument: the pending line buffer); the search
// runs on the session's search thread (frontend/session.h).
void* inputReader(void* pendingBuffer);

// The reader alone, for an analysis that has no position to search: it
// returns after one line, with what it left as during a search.
void readWithoutSearch();

// Run a search of the given kind within limits together with the input
// reader, and return when both have ended. The search's move is left in
// xboardGame.best, with what its reporter kept (xboard/game.h). A thread
// that cannot be started ends the program with status 1.
void runBackgroundSearch(BackgroundSearch kind, const SearchLimits& limits);

}  // namespace vendolino
