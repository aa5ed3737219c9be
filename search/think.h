// Iterative deepening, the root search and the thinking output.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "config/params.h"
#include "config/runtime.h"

namespace vendolino {

// A principal variation.
struct LineRecord {
    std::uint32_t count;
    std::uint32_t argmove[MAX_PLY];
};

extern LineRecord gs_lineH;

// Nodes of every iteration of the last think, interrupted ones included,
// helper threads' nodes with them (SearchInfo's counter restarts with each
// iteration).
extern std::uint64_t searchNodes;

// Nodes a search may visit over all its iterations; the stop poll looks at
// it with the clock, every 1024 nodes. No limit by default.
extern std::uint64_t searchNodeLimit;

// A front end with its own thinking-line form takes the lines over: while
// set, printThinking prints nothing and printLine hands depth, score and
// line to it instead of printing the columns.
using ThinkingWriter = void (*)(std::int32_t depth, std::int32_t score, const LineRecord& line);
extern ThinkingWriter thinkingWriter;

// How a shown score relates to the true one: exact, or a bound from an
// aspiration window the score fell out of (at most it: below the window;
// at least it: above).
enum ScoreBound : std::uint8_t { BOUND_EXACT = 0, BOUND_UPPER = 1, BOUND_LOWER = 2 };

// Lines a search finds per iteration when several are asked for: each line
// the best of the root moves the lines before it leave, best first.
constexpr int MAX_LINES = 256;
struct PvLine {
    std::int32_t score;
    ScoreBound bound;
    LineRecord line;
};

// Lines of every iteration (1 by default, up to MAX_LINES); a search takes
// no more than it has root moves to search.
extern int searchMultiPV;
// The lines of the last completed iteration of a search of several lines,
// pvLineCount of them (0 after a search of one line).
extern PvLine pvLines[MAX_LINES];
extern int pvLineCount;

// What a thinking line reports beside depth, score and moves, set before
// printThinking: its line number among several (1 ... K; 0 when the search
// finds one line) and its score's bound.
extern int thinkingLineNumber;
extern ScoreBound thinkingBound;

// Successful tablebase probes of the last search (the root filter counts
// one per root move it probed).
extern std::uint64_t tbHits;

// Plies from the root to the deepest position the main thread's search
// has reached in the iteration under way (quiescence included).
int selDepth();

// While set, the main thread calls it before it searches each root move,
// with the move (already made: currentPosition stands after it) and its
// place in the iteration's order (1 for the first).
using RootMoveWatcher = void (*)(Mossa move, int number);
extern RootMoveWatcher rootMoveWatcher;
// Root moves before the list rootSearch is given, for the watcher's count:
// the search of a later line searches the moves the earlier ones left.
extern int rootMoveBase;

// While set, think lets it cut the legal root moves down (count stays at
// least 1 when it was) before searching them.
using RootMoveFilter = void (*)(RootMove* list, int& count);
extern RootMoveFilter rootMoveFilter;

// Search the current position and return the move to play: the best move
// of the last completed iteration, the first legal move when no iteration
// completed, 0 when there is no legal move (each depth then still prints its
// thinking line, scored as mated or stalemated). onThread selects whether
// threadBest or ponderMove follows the iterations.
Mossa think(bool onThread);

// Search the root moves list[0 .. count-1] in list order with the window
// (alpha, beta); writes each move's score into its entry and the line of
// the best move into line. Played on thread t's stack with its tables.
std::int16_t rootSearch(SearchThread& t, RootMove* list, int count, std::int16_t depth,
                        std::int16_t alpha, std::int16_t beta, LineRecord& line,
                        std::int16_t mateBound, std::int16_t tbMen);
inline std::int16_t rootSearch(RootMove* list, int count, std::int16_t depth, std::int16_t alpha,
                               std::int16_t beta, LineRecord& line, std::int16_t mateBound,
                               std::int16_t tbMen) {
    return rootSearch(mainThread, list, count, depth, alpha, beta, line, mateBound, tbMen);
}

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

// Head of a thinking line: depth, score, centiseconds, nodes.
void printThinking(std::int32_t depth, std::int32_t score);

// Tail of a thinking line: the moves of line from the current position.
void printLine(const LineRecord& line);

}  // namespace vendolino
