// Game end and draw adjudication, printed in the result format of the
// xboard protocol.
#include "frontend/gameend.h"

#include <cstdio>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"

namespace vendolino {

namespace {

// Tests the current position against the rules that end a game and prints a line for those that
// hold. A legal move is looked for by trial: a generated move is made, checked for leaving the
// mover's king attacked, and taken back before the verdict is used, so both exits leave the stack
// unchanged. With no legal move, check decides between mate and stalemate.
bool hasLegalMove() {
    Mossa moves[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genAllMoves(moves, count);
    for (int i = 0; i < count; ++i) {
        makeMoveFast(gameStack, moves[i]);
        const bool illegal = oppKingAttacked() != 0;
        takeBack(gameStack);
        if (!illegal) return true;
    }
    return false;
}

}  // namespace

std::int32_t gameEnd() {
    std::int32_t result = 0;
    const Scacchiera* p = currentPosition;
    if ((p->flags & REP_MASK) == 2) {
        std::printf("1/2-1/2 {Draw by repetition}\n");
        std::fflush(stdout);
        result = 1;
    }
    if (!hasLegalMove()) {
        if (checkers())
            std::printf(blackToMove(p) ? "1-0 {White mates}\n" : "0-1 {Black mates}\n");
        else
            std::printf("1/2-1/2 {Stalemate}\n");
        std::fflush(stdout);
        result = 1;
    }
    if (p->fifty >= 100) {
        std::printf("1/2-1/2 {Draw by 50 move rule}\n");
        std::fflush(stdout);
        result = 1;
    }
    return result;
}

}  // namespace vendolino
