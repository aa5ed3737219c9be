// Quiescence search: stand pat, margins, exchange pruning, evasions and
// near-horizon quiet checks.
#include "search/quiesce.h"

#include <bit>

#include "board/makemove.h"
#include "board/movegen.h"
#include "config/params.h"
#include "eval/eval.h"
#include "search/iteration.h"
#include "search/ordering.h"
#include "search/see.h"
#include "search/timectl.h"
#include "search/constants.h"

namespace vendolino {

namespace {

// Value of the child just made, from the parent's view.
inline std::int16_t childValue(SearchThread& t, std::int16_t qply, std::int16_t beta, std::int16_t best,
                               std::int16_t mateBound, std::int16_t tbMen) {
    if (drawnByRule(t.pos)) return 0;
    if (pollStop(t)) return -1;
    return std::int16_t(-quiesce(t, std::int16_t(qply - 1), std::int16_t(-beta), std::int16_t(-best),
                                 std::int16_t(mateBound - 1), tbMen));
}

// A time limit of the running search has passed, ms milliseconds after its
// start.
inline bool pastTimeLimit(std::int32_t ms) {
    const std::int32_t elapsed = ms / 10;
    return elapsed > stopLimits.moveTimeLimit || elapsed > stopLimits.allocatedTime ||
           ms > stopLimits.hardMs ||
           (ms > stopLimits.plannedMs && iterationCompleted.load(std::memory_order_relaxed));
}

// A helper's poll: its nodes for the main thread, and the clock, so that
// the stop comes on time while the main thread waits for a processor.
[[gnu::noinline]] bool helperPoll(SearchThread& t) {
    t.sharedNodes.store(t.nodes, std::memory_order_relaxed);
    if (!pastTimeLimit(elapsedMs())) return false;
    searchInfo.stop = 1;
    return true;
}

}  // namespace

bool pollStop(SearchThread& t) {
    if (searchInfo.stop || helpersStop.load(std::memory_order_relaxed)) return true;
    if ((t.nodes & POLL_MASK) == 0) {
        if (&t != &mainThread) return helperPoll(t);
        if (pastTimeLimit(elapsedMs()) || searchNodes + searchInfo.nodes >= stopLimits.nodes) {
            searchInfo.stop = 1;
            return true;
        }
    }
    return false;
}

std::int16_t quiesceEntry(SearchThread& t, std::int16_t qply, std::int16_t alpha, std::int16_t beta,
                          std::int16_t mateBound, std::int16_t tbMen) {
    if (drawnByRule(t.pos)) return 0;
    if (pollStop(t)) return 1;
    return quiesce(t, qply, alpha, beta, mateBound, tbMen);
}

std::int16_t quiesce(SearchThread& t, std::int16_t qply, std::int16_t alpha, std::int16_t beta,
                     std::int16_t mateBound, std::int16_t tbMen) {
    const Scacchiera* pos = t.pos;
    const TBB chk = checkers(t.pos);
    const bool inCheck = chk != 0;
    if (t.pos > t.peak) t.peak = t.pos;

    // Lazy exit on the incremental score far outside the window.
    if (!inCheck) {
        const int incremental = pos->score;
        if (incremental > beta + LAZY_MARGIN || incremental < alpha - LAZY_MARGIN) return pos->score;
    }

    // Static evaluation, stand pat and the big margin.
    const std::int16_t standPat = evaluate(t);
    if (!inCheck && standPat >= beta) return beta;
    if (!inCheck && standPat + STAND_PAT_MARGIN < alpha) return alpha;
    std::int16_t best = standPat > alpha ? standPat : alpha;

    // A chain of checks and evasions can outrun every depth limit, and the
    // stack must never overflow.
    if (t.pos - t.stack >= STACK_SIZE - QUIESCE_STACK_MARGIN) return best;

    // Generation.
    CaptureList captures;
    MoveList quiets;
    // Generators append from the count and nothing reads past it, so a
    // zero count is as good as a cleared list.
    captures.count = 0;
    quiets.count = 0;
    if (inCheck)
        genEvasions(t.pos, chk, captures, quiets);
    else
        genCaptures(t.pos, captures);

    // Makes m; an illegal move is skipped. Raises best with the child's
    // value; true on a beta cut-off.
    auto tryMove = [&](Mossa m) {
        makeMove(t, m);
        if (oppKingAttacked(t.pos)) {
            takeBack(t);
            return false;
        }
        const std::int16_t v = childValue(t, qply, beta, best, mateBound, tbMen);
        takeBack(t);
        if (v > best) {
            if (v >= beta) return true;
            best = v;
        }
        return false;
    };

    // Non-capturing evasions, last generated first.
    while (quiets.count > 0) {
        const Mossa m = quiets.moves[--quiets.count];
        if (tryMove(m)) return beta;
    }

    // Captures and promotions by ordering score.
    const bool manyPieces = qply < 0 && captures.count > 0 && popCount(pos->own) > DELTA_PIECES;
    while (captures.count > 0) {
        const Mossa m = pickCapture(captures);
        --captures.count;
        const int type = moveType(m);
        if (manyPieces && type != MT_PROMOTION && type != MT_PROMOTION_CAPTURE &&
            see(t, m) + standPat + DELTA_MARGIN < best)
            continue;
        if (!inCheck && seeLosing(t, m)) continue;
        if (tryMove(m)) return beta;
    }

    // Quiet checks on the first two plies.
    if (qply >= QUIET_CHECK_PLY) {
        quiets.count = 0;
        genQuietChecks(t.pos, quiets);
        while (quiets.count > 0) {
            const Mossa m = quiets.moves[--quiets.count];
            if (seeLosing(t, m)) continue;
            if (tryMove(m)) return beta;
        }
    }

    // A node in check whose evasions all failed keeps its stand pat.
    return best;
}

}  // namespace vendolino
