// The xboard loop's game record and the reporter that keeps its moves.
#include "xboard/game.h"

#include <cstdio>

#include "frontend/movetime.h"
#include "search/search.h"
#include "xboard/threads.h"

namespace vendolino {

XboardGame xboardGame;

void resetXboardGame() {
    XboardGame& g = xboardGame;
    g.gameOver = 0;
    g.engineSide = SIDE_NONE;
    g.ponderEnabled = 0;
    g.pendingLine = 0;
    g.pondering = 0;
    g.ponderText[0] = '\0';
    g.opponentName[0] = '\0';
    g.opponentMove = 0;
    g.best = g.ponder = g.threadBest = 0;
    g.line = LineRecord{};
}

// Of several lines (MultiPV) only the first holds the best move and its
// reply: the others come after it in each iteration.
void XboardReporter::completedLine(const SearchLine& line) {
    if (line.lineNumber == 1) {
        if (keeps_ == KEEP_BEST)
            xboardGame.threadBest = line.line.argmove[0];
        else
            xboardGame.ponder = line.forced ? 0 : line.line.argmove[1];
    }
    ColumnReporter::completedLine(line);
    if (line.searchScore > MATE_FOUND || line.searchScore < -MATE_FOUND) xboardGame.ponderEnabled = 0;
}

void XboardReporter::bestMove(Mossa best, Mossa ponder) {
    ColumnReporter::bestMove(best, ponder);
    if (keeps_ == KEEP_REPLY) xboardGame.ponder = ponder;
}

void keepResult(const ThinkResult& result) {
    xboardGame.best = result.best;
    xboardGame.line = result.line;
}

TimeAllocation allocateXboardMove() {
    const TimeAllocation a = allocateMoveTime(CLOCK_RESERVE);
    if (a.ponderOff) xboardGame.ponderEnabled = 0;
    return a;
}

void xboardMessages(MessageStream stream, const char* text) {
    std::FILE* out = stream == TO_ERRORS ? stderr : stdout;
    std::fprintf(out, "%s%s", stream == TO_ERRORS ? "#" : "", text);
    std::fflush(out);
}

}  // namespace vendolino
