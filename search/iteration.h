// The state of the iteration under way that every floor of the search
// shares: the nodes and probes counted, the line found, the stop signals
// the poll reads (beside searchInfo and stopLimits, search/limits.h), and
// the root search the deepening loops call. Below search, quiesce, smp,
// multipv and think, which include it; it includes none of them.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/movegen.h"
#include "config/params.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/searchthread.h"

namespace vendolino {

extern LineRecord gs_lineH;

// Nodes of every iteration of the last think, interrupted ones included,
// helper threads' nodes with them (SearchInfo's counter restarts with each
// iteration).
extern std::uint64_t searchNodes;

// Lines a search finds per iteration when several are asked for
// (SearchLimits' multiPV, at most MAX_LINES): each line the best of the
// root moves the lines before it leave, best first.
struct PvLine {
    std::int32_t score;
    Bound bound;
    LineRecord line;
};

// The lines of the last completed iteration of a search of several lines,
// pvLineCount of them (0 after a search of one line).
extern PvLine pvLines[MAX_LINES];
extern int pvLineCount;

// Successful tablebase probes of the last search (the root filter counts
// one per root move it probed).
extern std::uint64_t tbHits;

// Plies from the root to the deepest position the main thread's search
// has reached in the iteration under way (quiescence included).
int selDepth();

// Root moves before the list rootSearch is given, for the count of the
// reporter's currentMove: the search of a later line searches the moves
// the earlier ones left.
extern int rootMoveBase;

// True once the running think has completed an iteration: from then on the
// planned milliseconds of a UCI clock may end it; before, only its hard
// deadline does, so that a nearly empty clock still plays a move of depth
// 1 when there is time for one. Written by the main search thread, read by
// the stop poll of every search thread.
extern std::atomic<bool> iterationCompleted;

// Whether the running search probes the tablebases in its tree (the
// limits' tablebases), for positions of at most the tbMen its root search
// passes down.
extern bool probeTablebases;

// Set while the main thread, its search ended, waits for the helpers: they
// unwind at their next stop poll.
extern std::atomic<bool> helpersStop;

// Search the root moves list[0 .. count-1] in list order with the window
// (alpha, beta); writes each move's score into its entry and the line of
// the best move into line. Played on thread t's stack with its tables.
std::int16_t rootSearch(SearchThread& t, RootMove* list, int count, std::int16_t depth,
                        std::int16_t alpha, std::int16_t beta, LineRecord& line,
                        std::int16_t mateBound, std::int16_t tbMen);

// The window of the iteration after one that returned v: a score outside
// (alpha, beta) repeats the depth with the full window, one inside goes a
// ply deeper with a window of 50 either side of it.
void nextWindow(int v, int& depth, int& alpha, int& beta);

// Quicksort of root entries first..last by descending score. Ties come out
// in the order the partition leaves them.
void sortByScore(RootMove* list, int first, int last);

}  // namespace vendolino
