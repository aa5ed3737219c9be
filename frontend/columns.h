// The search's reports as the console, the xboard protocol and the
// benchmark command print them.
#pragma once

#include "eval/wdl.h"
#include "search/report.h"

namespace vendolino {

// Thinking lines in columns, "%2d %6d %6d %10ld " (depth, score,
// centiseconds, nodes of the iteration) and the moves each followed by a
// blank, as far as they are legal one after the other, printed when
// PostThinking is on and always for the single legal move; messages as
// they are. ShowWDL adds the chances to each line. It only prints: a front
// end that keeps something of the lines (the xboard loop's move record,
// xboard/game.h) derives its own reporter and calls these.
class ColumnReporter : public SearchReporter {
public:
    void completedLine(const SearchLine& line) override;
    void message(const char* text) override;
    void bestMove(Mossa best, Mossa ponder) override;
};

// The thinking line in columns, newline included, into text: with the
// moves of line.line, or of pv in its place. The moves are printed as they
// stand; the reporter cuts the line at its first move that is not legal.
// With showWdl the moves are followed by the line's chances as a comment in
// braces, "{wdl 620 300 80}": a GUI that reads the moves as a game line sees
// a comment there, not a move.
void formatColumns(const SearchLine& line, char* text, int size, bool showWdl = false);
void formatColumns(const SearchLine& line, const LineRecord& pv, char* text, int size,
                   bool showWdl = false);

// The chances of the side to move at the root of line (currentPosition):
// the table's result when the tablebases resolved the root, else the model's
// for the line's score at the root's material.
WinDrawLoss wdlOfLine(const SearchLine& line);

}  // namespace vendolino
