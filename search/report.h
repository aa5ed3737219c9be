// The front door of the search, coming out: what a search reports while it
// runs and when it ends. The search prints nothing itself; each front end
// gives think a reporter that formats the reports in its own form (the
// console and xboard columns, UCI info lines, the benchmark's messages).
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "config/params.h"

namespace vendolino {

// A principal variation.
struct LineRecord {
    std::uint32_t count;
    std::uint32_t argmove[MAX_PLY];
};

// How the score of a line relates to the true value: the iteration's window
// either held it, or the score is a bound after a fail high or low.
enum class Bound : std::uint8_t { EXACT, LOWER, UPPER };

// One completed iteration (or the single legal move, played unsearched).
struct SearchLine {
    int depth;
    // The score shown: from the side to move's view; a tablebase root shows
    // at least its table score.
    int score;
    // The root search's own score, which says whether a mate was found.
    int searchScore;
    Bound bound;
    // Which of the multiPV lines this is, from 1.
    int lineNumber;
    // Nodes of this iteration and of the whole search so far, every thread's.
    std::uint64_t nodes;
    std::uint64_t totalNodes;
    // Time since the search's clock started.
    std::int32_t centis;
    std::int32_t ms;
    // The principal variation from the root.
    const LineRecord& line;
    // The root has one legal move: reported at depth 0, score 0, unsearched.
    bool forced;
    // Plies to the deepest position the iteration reached, quiescence
    // included, and the search's successful tablebase probes so far.
    int selDepth = 0;
    std::uint64_t tbHits = 0;
    // The tablebases resolved the root: its table score (10000 a win, 2 a
    // win the fifty-move rule draws, 0 a draw, and their negatives), the
    // result every line of the search keeps.
    bool tablebaseRoot = false;
    int tablebaseScore = 0;
};

// Called by the main search thread only, while the search runs and once
// at its end, so that a reporter may look at (and move up and down) the
// position stack but must not keep the search waiting.
class SearchReporter {
public:
    virtual ~SearchReporter() = default;
    // Every completed iteration, and the single legal move.
    virtual void completedLine(const SearchLine& line) = 0;
    // A message in the engine's words, newline included ("Mate in% d \n").
    virtual void message(const char* text) = 0;
    // Before each root move the main thread searches: the move (already
    // made, the position stack stands after it) and its place in the
    // iteration's order, from 1. Nothing by default.
    virtual void currentMove(Mossa, int) {}
    // Once, as the search ends: the move to play (0 when there is no legal
    // move) and the reply expected after it (0 when none).
    virtual void bestMove(Mossa best, Mossa ponder) = 0;
};

}  // namespace vendolino
