// Iterative deepening, the root search and the thinking lines.
#include "search/think.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/position.h"
#include "config/params.h"
#include "search/ordering.h"
#include "board/pivotsort.h"
#include "search/search.h"
#include "search/timectl.h"
#include "search/tt.h"
#include "tablebase/rootfilter.h"

namespace vendolino {

LineRecord gs_lineH;
std::uint64_t searchNodes;
std::uint64_t searchNodeLimit = UINT64_MAX;
ThinkingWriter thinkingWriter = nullptr;
RootMoveFilter rootMoveFilter = nullptr;

namespace {

constexpr int ASPIRATION = 50;

// The head of the line waiting for its moves when a writer takes over.
std::int32_t pendingDepth = 0, pendingScore = 0;

}  // namespace

void printThinking(std::int32_t depth, std::int32_t score) {
    std::fflush(stdout);
    searchInfo.elapsed = elapsedCentis();
    if (thinkingWriter) {
        pendingDepth = depth;
        pendingScore = score;
        return;
    }
    std::printf("%2d %6d %6d %10ld ", depth, score, searchInfo.elapsed, long(searchInfo.nodes));
}

void printLine(const LineRecord& line) {
    if (thinkingWriter) {
        thinkingWriter(pendingDepth, pendingScore, line);
        return;
    }
    bool black = blackToMove(currentPosition);
    const std::uint32_t count = line.count < MAX_PLY ? line.count : MAX_PLY;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (line.argmove[i] == 0) continue;
        char text[6];
        formatMove(line.argmove[i], black, text);
        std::printf("%s ", text);
        black = !black;
    }
    std::printf("\n");
    std::fflush(stdout);
}

void sortByScore(RootMove* list, int first, int last) {
    pivotSort(list, first, last, [](const RootMove& e, const RootMove& p) { return e.score > p.score; });
}

std::int16_t rootSearch(RootMove* list, int count, std::int16_t depth, std::int16_t alpha,
                        std::int16_t beta, LineRecord& line, std::int16_t mateBound,
                        std::int16_t tbMen) {
    bool noneLegal = true;
    Mossa best = 0;
    int raised = alpha;
    LineRecord child;
    for (int i = 0; i < count; ++i) {
        std::memset(&child, 0, sizeof child);
        const Mossa move = list[i].move;
        makeMove(move);
        if (oppKingAttacked()) {
            takeBack();
            continue;
        }
        const int value = -search(std::int16_t(depth - 1), 1, std::int16_t(-beta),
                                  std::int16_t(-raised), child, std::int16_t(mateBound - 1), true,
                                  false, tbMen);
        takeBack();
        list[i].score = value;
        noneLegal = false;
        if (value > raised) {
            if (value >= beta) return beta;
            best = move;
            copyLine(line, move, child);
            raised = value;
        }
    }
    if (noneLegal) {
        if (checkers()) return std::int16_t(-mateBound);
        hashStore(depth, 0, TT_EXACT, best);
        return 0;
    }
    hashStore(depth, std::int16_t(raised), TT_EXACT, best);
    return std::int16_t(raised);
}

Mossa think(bool onThread) {
    makeRoomForGameMove();

    // 1. Fresh tables and the legal root moves.
    searchInfo.depth = 0;
    searchNodes = 0;
    std::memset(history, 0, sizeof history);
    hashClear(engineParams.hashEntries);
    RootMove list[MAX_ROOT_MOVES];
    std::memset(list, 0, sizeof list);
    int count = 0;
    genLegalRootMoves(list, count);
    if (rootMoveFilter && count > 0) rootMoveFilter(list, count);
    // Without a legal move every iteration scores the mate or the stalemate
    // at once, with an empty line: the line of an earlier search must not
    // be shown or played.
    if (count == 0) std::memset(&gs_lineH, 0, sizeof gs_lineH);

    // 2. A single legal move is played without searching.
    if (count == 1) {
        // The line goes out in pieces: held whole, so that the input
        // thread's replies (clock echoes, pong) never land inside it.
        flockfile(stdout);
        printThinking(0, 0);
        std::memset(&gs_lineH, 0, sizeof gs_lineH);
        gs_lineH.count = 1;
        gs_lineH.argmove[0] = list[0].move;
        printLine(gs_lineH);
        funlockfile(stdout);
        if (onThread)
            searchInfo.threadBest = list[0].move;
        else
            searchInfo.ponderMove = 0;
        return list[0].move;
    }

    // 3. Tablebase root: with few pieces left only the moves that keep the
    // result are searched, fastest zeroing first, and the tree needs no probes.
    std::int16_t tbMen = std::int16_t(engineParams.SyzygyMen);
    bool tbRoot = false;
    std::int32_t tbScore = 0;
    if (engineParams.Syzygy != 0 &&
        popCount(occupied(currentPosition)) <= engineParams.SyzygyMen) {
        std::int32_t dtz = 0;
        if (rootProbe(list, count, tbScore, dtz)) {
            tbRoot = true;
            tbMen = 0;
            if (count > 1) sortByTbValue(list, 0, count - 1);
        }
    }

    // 4-5. Deepen with an aspiration window around the last score.
    int depth = engineParams.MinDepth;
    int alpha = -FULL_WINDOW, beta = FULL_WINDOW;
    Mossa best = 0;
    bool completed = false;
    while (depth <= engineParams.MaxDepth) {
        const std::int32_t elapsed = elapsedCentis();
        if (elapsed > 100 && timeControl.allocatedTime / elapsed == 1 && alpha != -FULL_WINDOW &&
            beta != FULL_WINDOW) {
            searchInfo.stop = 1;
            break;
        }
        searchInfo.nodes = 0;
        searchInfo.depth = depth;
        std::memset(killer, 0, sizeof killer);
        if (depth > 2 && tbMen != 0 && count > 1) sortByScore(list, 0, count - 1);

        const int score = rootSearch(list, count, std::int16_t(depth), std::int16_t(alpha),
                                     std::int16_t(beta), gs_lineH, MATE_BOUND, tbMen);
        searchNodes += searchInfo.nodes;
        if (searchInfo.stop) break;

        best = gs_lineH.argmove[0];
        completed = true;
        const int shown = tbRoot && tbScore > score ? tbScore : score;
        if (onThread)
            searchInfo.threadBest = gs_lineH.argmove[0];
        else
            searchInfo.ponderMove = gs_lineH.argmove[1];
        if (engineParams.PostThinking == 1) {
            flockfile(stdout);
            printThinking(depth, shown);
            const LineRecord copy = gs_lineH;
            printLine(copy);
            funlockfile(stdout);
        }
        // A mate found at ply p scores MATE_BOUND - p: (p + 1) / 2 moves.
        if (score > MATE_FOUND) {
            std::printf("Mate in% d \n", (MATE_BOUND + 1 - score) / 2);
            std::fflush(stdout);
            engineParams.ponderEnabled = 0;
        }
        if (score < -MATE_FOUND) {
            std::printf("Mated to% d \n", (score + MATE_BOUND) / 2);
            std::fflush(stdout);
            engineParams.ponderEnabled = 0;
        }
        if (score <= alpha || score >= beta) {
            alpha = -FULL_WINDOW;
            beta = FULL_WINDOW;
            continue;
        }
        ++depth;
        alpha = score - ASPIRATION;
        beta = score + ASPIRATION;
    }

    // No completed iteration: play the first legal move rather than none.
    if (!completed || best == 0) {
        if (!onThread) searchInfo.ponderMove = 0;
        return list[0].move;
    }
    return best;
}

}  // namespace vendolino
