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

// Nodes of every iteration of the last think, interrupted ones included
// (SearchInfo's counter restarts with each iteration).
extern std::uint64_t searchNodes;

// Search the current position and return the move to play: the best move
// of the last completed iteration, the first legal move when no iteration
// completed, 0 when there is no legal move (each depth then still prints its
// thinking line, scored as mated or stalemated). onThread selects whether
// threadBest or ponderMove follows the iterations.
Mossa think(bool onThread);

// Search the root moves list[0 .. count-1] in list order with the window
// (alpha, beta); writes each move's score into its entry and the line of
// the best move into line.
std::int16_t rootSearch(RootMove* list, int count, std::int16_t depth, std::int16_t alpha,
                        std::int16_t beta, LineRecord& line, std::int16_t mateBound,
                        std::int16_t tbMen);

// Quicksort of root entries first..last by descending score. Ties come out
// in the order the partition leaves them.
void sortByScore(RootMove* list, int first, int last);

// Head of a thinking line: depth, score, centiseconds, nodes.
void printThinking(std::int32_t depth, std::int32_t score);

// Tail of a thinking line: the moves of line from the current position.
void printLine(const LineRecord& line);

}  // namespace vendolino
