// Quiescence search: stand pat, margins, exchange pruning, evasions and
// near-horizon quiet checks.
#include "search/quiesce.h"

#include <bit>

#include "board/makemove.h"
#include "board/movegen.h"
#include "config/params.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/see.h"
#include "search/smp.h"
#include "search/think.h"
#include "search/timectl.h"

namespace vendolino {

namespace {

// Records the quiescence search leaves free at the top of the stack: a
// chain of checks and evasions can outrun every depth limit, and the stack
// must never overflow.
constexpr int QUIESCE_STACK_MARGIN = 4;

// Value of the child just made, from the parent's view.
inline std::int16_t childValue(SearchThread& t, std::int16_t qply, std::int16_t beta, std::int16_t best,
                               std::int16_t mateBound, std::int16_t tbMen) {
    if (drawnByRule(t.pos)) return 0;
    if (pollStop(t)) return -1;
    return std::int16_t(-quiesce(t, std::int16_t(qply - 1), std::int16_t(-beta), std::int16_t(-best),
                                 std::int16_t(mateBound - 1), tbMen));
}

}  // namespace

bool pollStop(SearchThread& t) {
    if (searchInfo.stop || helpersStop.load(std::memory_order_relaxed)) return true;
    if ((t.nodes & 1023u) == 0) {
        if (&t != &mainThread) {
            t.sharedNodes.store(t.nodes, std::memory_order_relaxed);
            return false;
        }
        const std::int32_t elapsed = elapsedCentis();
        if (elapsed > stopLimits.moveTimeLimit || elapsed > stopLimits.allocatedTime ||
            searchNodes + searchInfo.nodes >= stopLimits.nodes) {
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

    // 1. Lazy exit on the incremental score far outside the window.
    if (!inCheck) {
        const int incremental = pos->score;
        if (incremental > beta + 499 || incremental < alpha - 499) return pos->score;
    }

    // 2-5. Static evaluation, stand pat and the big margin.
    const std::int16_t standPat = evaluate(t);
    if (!inCheck && standPat >= beta) return beta;
    if (!inCheck && standPat + 1000 < alpha) return alpha;
    std::int16_t best = standPat > alpha ? standPat : alpha;

    if (t.pos - t.stack >= STACK_SIZE - QUIESCE_STACK_MARGIN) return best;

    // 6. Generation.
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

    // 7. Non-capturing evasions, last generated first.
    while (quiets.count > 0) {
        const Mossa m = quiets.moves[--quiets.count];
        if (tryMove(m)) return beta;
    }

    // 8. Captures and promotions by ordering score.
    const bool manyPieces = qply < 0 && captures.count > 0 && popCount(pos->own) > 4;
    while (captures.count > 0) {
        const Mossa m = pickCapture(captures);
        --captures.count;
        const int type = moveType(m);
        if (manyPieces && type != MT_PROMOTION && type != MT_PROMOTION_CAPTURE &&
            see(t, m) + standPat + 50 < best)
            continue;
        if (!inCheck && seeLosing(t, m)) continue;
        if (tryMove(m)) return beta;
    }

    // 9. Quiet checks on the first two plies.
    if (qply >= -1) {
        quiets.count = 0;
        genQuietChecks(t.pos, quiets);
        while (quiets.count > 0) {
            const Mossa m = quiets.moves[--quiets.count];
            if (seeLosing(t, m)) continue;
            if (tryMove(m)) return beta;
        }
    }

    // 12. A node in check whose evasions all failed keeps its stand pat.
    return best;
}

}  // namespace vendolino
