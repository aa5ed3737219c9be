// Iterative deepening, the root search and the thinking output.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/movegen.h"
#include "config/params.h"
#include "config/runtime.h"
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

// The one entry to the search: search the current position within limits
// and return the move to play: the best move of the last completed
// iteration, the first legal move when no iteration completed, 0 when there
// is no legal move (each depth then still reports its line, scored as mated
// or stalemated). The reports go to reporter, from this thread. The time
// limits and the clock are set before, by startClock (search/limits.h).
Mossa think(const SearchLimits& limits, SearchReporter& reporter);

// Search the root moves list[0 .. count-1] in list order with the window
// (alpha, beta); writes each move's score into its entry and the line of
// the best move into line. Played on thread t's stack with its tables.
std::int16_t rootSearch(SearchThread& t, RootMove* list, int count, std::int16_t depth,
                        std::int16_t alpha, std::int16_t beta, LineRecord& line,
                        std::int16_t mateBound, std::int16_t tbMen);

// One iteration of a search of lines (2 or more, at most count) at depth:
// for each line the root moves the earlier lines did not take are searched
// with an aspiration window around that line's last score (the full window
// when it fails or there is none), and the move found comes to the front of
// what is left. The lines are then sorted best first, with the list's front
// entries in the same order, and written to pvLines, line 1 also to
// gs_lineH. Returns line 1's score; pvLines is left alone when the search
// stops within the iteration.
std::int32_t searchLines(RootMove* list, int count, int lines, int depth, std::int16_t tbMen);

// The window of the iteration after one that returned v: a score outside
// (alpha, beta) repeats the depth with the full window, one inside goes a
// ply deeper with a window of 50 either side of it.
void nextWindow(int v, int& depth, int& alpha, int& beta);

// Quicksort of root entries first..last by descending score. Ties come out
// in the order the partition leaves them.
void sortByScore(RootMove* list, int first, int last);

}  // namespace vendolino
