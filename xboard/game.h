// The xboard loop's game: whose move it is and whether the game is over,
// the pondering switch and the ponder search's state, and the move record
// of the last searches (the move to play, the reply expected, the ponder
// search's best). The command loop, the input reader and the reporter of
// the searches share it; what the input reader writes while a search runs
// is atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/movegen.h"
#include "config/runtime.h"
#include "frontend/columns.h"
#include "frontend/movetime.h"
#include "frontend/session.h"
#include "search/report.h"
#include "search/think.h"

namespace vendolino {

struct XboardGame {
    std::int32_t gameOver = 0;
    std::atomic<std::uint8_t> engineSide{SIDE_NONE};  // 0 white, 1 black, SIDE_NONE
    // hard turns it on; easy, new while pondering, a short opponent clock
    // (otim), the time allocation's verdict (allocateXboardMove) and a mate
    // found or suffered (XboardReporter) turn it off.
    std::atomic<std::int32_t> ponderEnabled{0};
    // The input reader left a line in pendingText (xboard/threads.h).
    std::atomic<std::int32_t> pendingLine{0};
    // The expected reply (ponderText) stands on the stack and is searched.
    std::atomic<std::int32_t> pondering{0};
    char ponderText[6] = {};
    char opponentName[100] = {};
    // The code of the opponent's last move as it was read.
    Mossa opponentMove = 0;

    // The move record. best: the move the last search returned. ponder: the
    // reply a search for the engine's move expects (0 when none or when the
    // root had a single move). threadBest: the best move of the ponder
    // search's last completed iteration, on the opponent's time. line: the
    // principal variation the last search returned with best.
    Mossa best = 0;
    Mossa ponder = 0;
    Mossa threadBest = 0;
    LineRecord line{};
};

// Keep what a search returned: its move and its line.
void keepResult(const ThinkResult& result);

extern XboardGame xboardGame;

// The record as a program run starts it: no game over, no side, pondering
// off, nothing found.
void resetXboardGame();

// The reporter of the xboard searches: prints as the console does
// (ColumnReporter) and keeps in xboardGame what the loop reads after the
// search: for a search on the opponent's time (KEEP_BEST) the best move of
// each iteration, for one on the engine's move (KEEP_REPLY) the expected
// reply, both from the first of several lines. A mate found or suffered switches pondering off.
class XboardReporter : public ColumnReporter {
public:
    enum Keeps : std::uint8_t { KEEP_REPLY, KEEP_BEST };
    explicit XboardReporter(Keeps keeps) : keeps_(keeps) {}

    void completedLine(const SearchLine& line) override;
    void bestMove(Mossa best, Mossa ponder) override;

private:
    Keeps keeps_;
};

// The time of the engine's coming move (allocateMoveTime, with
// CLOCK_RESERVE kept back), with the allocation's verdict on pondering
// applied to xboardGame. Returns the allocation: its time in centiseconds
// and its depth verdict for the search of the move (clockLimits(a)).
TimeAllocation allocateXboardMove();

// The messages of the layers below while the xboard loop runs: errors go
// out behind "#", as comment lines, since a GUI drops an engine that prints
// "No such file" or the like; the rest as they are.
void xboardMessages(MessageStream stream, const char* text);

}  // namespace vendolino
