// The search of several lines: each iteration finds the best root move,
// then the best of the others, and so on until it has the lines asked for.
#include "search/multipv.h"

#include <cstring>
#include <utility>

#include "board/position.h"
#include "search/iteration.h"
#include "search/search.h"
#include "search/tt.h"

namespace vendolino {

PvLine pvLines[MAX_LINES];
int pvLineCount = 0;

namespace {

// The iteration's lines while it runs: pvLines keeps the last completed
// iteration's until this one completes.
PvLine found[MAX_LINES];

// Moves the entry of m in list[from .. count-1] to list[from]; the entries
// it passes move one place down, keeping their order.
void bringToFront(RootMove* list, int from, int count, Mossa m) {
    int at = from;
    while (at < count && list[at].move != m) ++at;
    if (at == count) return;
    const RootMove entry = list[at];
    for (; at > from; --at) list[at] = list[at - 1];
    list[from] = entry;
}

}  // namespace

std::int32_t searchLines(RootMove* list, int count, int lines, int depth, std::int16_t tbMen) {
    for (int k = 0; k < lines; ++k) {
        int alpha = -FULL_WINDOW, beta = FULL_WINDOW;
        if (k < pvLineCount && pvLines[k].bound == Bound::EXACT) {
            int unused = 0;
            nextWindow(pvLines[k].score, unused, alpha, beta);
        }
        PvLine& line = found[k];
        for (;;) {
            line.line.count = 0;
            rootMoveBase = k;
            const int v = rootSearch(mainThread, list + k, count - k, std::int16_t(depth),
                                     std::int16_t(alpha), std::int16_t(beta), line.line, MATE_BOUND,
                                     tbMen);
            if (searchInfo.stop) {
                rootMoveBase = 0;
                return 0;
            }
            line.score = v;
            // Every legal move scores inside the full window, so its
            // search always ends with an exact score and a line.
            if ((v > alpha && v < beta) || (alpha == -FULL_WINDOW && beta == FULL_WINDOW)) break;
            alpha = -FULL_WINDOW;
            beta = FULL_WINDOW;
        }
        line.bound = Bound::EXACT;
        bringToFront(list, k, count, line.line.argmove[0]);
        list[k].score = line.score;
    }
    rootMoveBase = 0;

    // Best first; of equal scores the line found first stays first. The
    // front of the root list follows, so that it keeps the lines' order.
    for (int k = 1; k < lines; ++k) {
        for (int j = k; j > 0 && found[j].score > found[j - 1].score; --j) {
            std::swap(found[j], found[j - 1]);
            std::swap(list[j], list[j - 1]);
        }
    }
    // The searches of the later lines stored their own results for the
    // root position; the entry is line 1's.
    hashStore(mainThread.pos->key, std::int16_t(depth), std::int16_t(found[0].score), TT_EXACT,
              found[0].line.argmove[0]);
    std::memcpy(pvLines, found, sizeof(PvLine) * std::size_t(lines));
    pvLineCount = lines;
    gs_lineH = pvLines[0].line;
    return pvLines[0].score;
}

}  // namespace vendolino
