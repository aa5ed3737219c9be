// What the xboard input reader does with a command while a search runs
// beside it: a column of the command loop's table (xboard/xboard.cpp), so
// that the reader and the loop know the same commands.
#pragma once

#include <cstdint>

namespace vendolino {

// While the engine ponders or analyses.
enum class WhilePondering : std::uint8_t {
    IGNORED,  // dropped (the reader ends once the search has stopped)
    EXIT,     // leave analysis: no side, the search stops, nothing pending
    CLOCK,    // time, otim: stored and echoed at once, or held behind
              // settings already held, so that they apply in the order sent
    PING,     // answered at once
    MOVE,     // the opponent's move: a ponder hit or a miss
    NEW,      // no more pondering; the loop starts the new game
    EASY,     // no more pondering; the search stops, nothing pending
    SETTING,  // a setting of the searches to come (depth, clock, lines,
              // moves left out, ...): an analysis stops and starts again
              // with it; while pondering it is held for the loop, which
              // runs it once the search has ended, in the order sent
    FORCE,    // ignored in analysis (no side is played), else like ENDS
    ENDS,     // the search stops and the loop handles the line
};

// While the engine thinks on its own move.
enum class WhileThinking : std::uint8_t {
    HELD,       // handled by the loop after the move, in order
    CLOCK,      // time, otim: stored and echoed at once
    WITHDRAWS,  // the move is not played; the line is handled next
    MOVE_NOW,   // "?": play the best move found so far
};

struct BackgroundRule {
    WhilePondering pondering;
    WhileThinking thinking;
};

// The rule of the first row of the command table that line matches; a bare
// move (protocol version 1) is a MOVE, held while thinking; a line no row
// matches is IGNORED, held while thinking.
BackgroundRule backgroundRule(const char* line);

}  // namespace vendolino
