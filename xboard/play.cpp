// The engine's move under xboard and the ponder bookkeeping around it.
#include "xboard/play.h"

#include <cstdint>
#include <cstdio>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "frontend/gameend.h"
#include "frontend/input.h"
#include "frontend/movetime.h"
#include "frontend/session.h"
#include "search/limits.h"
#include "search/searchthread.h"
#include "xboard/game.h"
#include "xboard/threads.h"

namespace vendolino {

namespace {

constexpr int PONDER_TIME = 720000;

// The move a ponder search settled on, with the key of the position it
// searched: played at once only when the opponent's reply leads to that
// very position, never on another one whose last move happens to match.
struct PonderAnswer {
    std::uint64_t key;
    Mossa move;
};
PonderAnswer ponderAnswer{};

// The legal move of the current position with the squares and promotion
// of m, or the first legal move when m is none of them, or 0 when there is
// no legal move. Whatever the search handed back, only a legal move leaves.
Mossa legalMove(Mossa m) {
    Mossa list[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genLegalMoves(list, count);
    for (int i = 0; i < count; ++i)
        if (moveFrom(list[i]) == moveFrom(m) && moveTo(list[i]) == moveTo(m) &&
            movePromotion(list[i]) == movePromotion(m))
            return list[i];
    return count > 0 ? list[0] : 0;
}

void playMove(Mossa m) {
    char text[6];
    moveText(m, text);
    std::printf("move %s\n", text);
    std::fflush(stdout);
    makeRoomForGameMove();
    makeMove(mainThread, m);
    timeControl.movesPlayed += 1;
}

// The ponder move the search of best expects, from the line it left.
Mossa expectedReply(Mossa best, const LineRecord& line) {
    if (line.count >= 2 && line.argmove[0] == best) return line.argmove[1];
    return 0;
}

}  // namespace

void takeBackPonderMove() {
    XboardGame& g = xboardGame;
    if (g.pondering && g.ponder) {
        takeBack(mainThread);
        g.pondering = 0;
    }
}

void engineMove() {
    XboardGame& g = xboardGame;
    if (g.gameOver) return;
    if (g.engineSide != sideToMove()) return;
    // What the last ponder search found serves this move or none.
    const PonderAnswer answer = ponderAnswer;
    ponderAnswer = {};
    takeBackPonderMove();

    // Book, with the thinking line of a book move before it.
    char text[6];
    if (bookMoveWithin(timeControl.movesPlayed, XBOARD_BOOK_MOVES, text)) {
        if (engineParams.PostThinking == 1) std::printf("0 0 0 0 %s (move from book)\n", text);
        if (parseAndMakeMove(text)) {
            timeControl.movesPlayed += 1;
            std::printf("move %s\n", text);
            std::fflush(stdout);
            if (g.ponderEnabled) {
                g.ponder = 0;
                g.pendingLine = 0;
            }
            return;
        }
    }

    // The ponder search already went deep enough on this very position.
    if (g.ponderEnabled && timeControl.movesPlayed > 1 &&
        g.opponentMove == g.ponder && answer.move != 0 &&
        answer.key == currentPosition->key) {
        const Mossa m = legalMove(answer.move);
        if (m) {
            playMove(m);
            g.ponder = 0;
            g.pendingLine = 0;
            return;
        }
    }

    // Search, reading input meanwhile; a line that makes the move
    // pointless withdraws it and is handled next.
    const TimeAllocation allocation = allocateXboardMove();
    g.ponder = 0;
    runBackgroundSearch(OWN_SEARCH, clockLimits(allocation));
    if (moveWithdrawn) return;
    for (;;) {
        g.pendingLine = 0;
        g.pondering = 0;
        const Mossa found = g.best;
        const Mossa m = legalMove(found);
        if (!m) return;
        if (m != found) g.ponder = 0;
        playMove(m);
        g.gameOver = gameEnd();
        if (g.gameOver) return;
        if (!g.ponderEnabled || timeControl.movesPlayed <= 1) return;
        // Lines that came during the search are answered before anything
        // else: no pondering this time.
        if (heldLinesWaiting()) return;

        // Ponder on the expected reply.
        searchInfo.stop = 0;
        timeControl.allocatedTime = PONDER_TIME;
        g.threadBest = 0;
        if (g.ponder == 0) {
            std::printf("#DEBUG Errore ponderMove vuota (gs_lineH.argmove[1]) \n");
            return;
        }
        moveText(g.ponder, g.ponderText);
        if (!parseAndMakeMove(g.ponderText)) {
            std::printf("#DEBUG Errore sulla ponderMove dopo Thinking\n");
            g.ponder = 0;
            return;
        }
        std::printf("Hint: %s\n", g.ponderText);
        std::fflush(stdout);
        g.pondering = 1;
        runBackgroundSearch(PONDER_SEARCH, clockLimits());

        if (ponderHit) {
            // The opponent played the ponder move, which stays on the stack
            // as the game move; it may have ended the game.
            ponderHit = 0;
            g.pondering = 0;
            g.gameOver = gameEnd();
            if (g.gameOver || moveWithdrawn) return;
            g.ponder = expectedReply(g.best, g.line);
            continue;
        }
        // Otherwise the pondered move leaves the stack before any other
        // command sees the position; what the search found there is kept
        // for the opponent's move that leads back to it.
        if (g.pondering) {
            if (g.threadBest != 0 && searchInfo.depth >= engineParams.safePly)
                ponderAnswer = {currentPosition->key, g.threadBest};
            takeBack(mainThread);
            g.pondering = 0;
        }
        return;
    }
}

}  // namespace vendolino
