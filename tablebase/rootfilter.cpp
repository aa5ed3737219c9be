// Root move filtering: the tablebase value of every root move, the root's
// tablebase score, and the moves that keep the result.
#include "tablebase/rootfilter.h"

#include <cstring>

#include "board/makemove.h"
#include "board/pivotsort.h"
#include "board/position.h"
#include "tablebase/probe.h"

namespace vendolino {

namespace {

constexpr int NO_WIN = 65535;

// Value of the move just made, from the root side's view; success as the
// probes leave it.
int valueAfterMove(int rootDtz, int& success) {
    if (rootDtz > 0 && checkers()) {
        Mossa replies[MAX_CAPTURES + MAX_QUIETS];
        int n = 0;
        genLegalMoves(replies, n);
        if (n == 0) return 1;
    }
    if (currentPosition->fifty != 0) {
        int v = -probeDtz(success);
        if (v > 0) ++v;
        else if (v < 0) --v;
        return v;
    }
    // The move zeroed the counter: only the class of the new position counts.
    return WdlToDtz[2 - probeWdl(success)];
}

// A record of this side to move, at most n plies back, whose repetition
// count is exactly 3.
bool repeatedThrice(int n) {
    const long top = currentPosition - PositionStack;
    for (long back = 0; back <= n && top - back >= 0; back += 2)
        if ((PositionStack[top - back].flags & REP_MASK) == 3) return true;
    return false;
}

// Move the entries with keep(value) to the front in their order, the rest
// behind them; count becomes the number kept unless none is.
template <class Keep>
void keepOnly(RootMove* list, int& count, Keep keep) {
    RootMove kept[MAX_ROOT_MOVES], rest[MAX_ROOT_MOVES];
    int k = 0, r = 0;
    for (int i = 0; i < count; ++i) {
        if (keep(list[i].tbValue)) kept[k++] = list[i];
        else rest[r++] = list[i];
    }
    if (k == 0) return;
    std::memcpy(list, kept, sizeof(RootMove) * std::size_t(k));
    if (r) std::memcpy(list + k, rest, sizeof(RootMove) * std::size_t(r));
    count = k;
}

}  // namespace

int rootProbe(RootMove* list, int& count, std::int32_t& score, std::int32_t& dtzOut) {
    // The root itself.
    int success;
    const int dtz = probeDtz(success);
    dtzOut = dtz;
    if (success == 0) return 0;

    // Every root move.
    for (int i = 0; i < count; ++i) {
        makeMoveFast(gameStack, list[i].move);
        const int v = valueAfterMove(dtz, success);
        takeBack(gameStack);
        if (success == 0) return 0;
        list[i].tbValue = v;
    }

    // The root's score, the fifty-move counter taken into account.
    const int n = currentPosition->fifty;
    if (dtz > 0) score = dtz + n <= 100 ? TB_ROOT_WIN : TB_ROOT_CURSED;
    else if (dtz < 0) score = n - dtz <= 100 ? -TB_ROOT_WIN : -TB_ROOT_CURSED;
    else score = 0;

    // Keep the moves that keep the result.
    if (dtz > 0) {
        // Any win that zeroes in time may be played, unless the game already
        // repeats: then only the fastest.
        int best = NO_WIN;
        for (int i = 0; i < count; ++i)
            if (list[i].tbValue > 0 && list[i].tbValue < best) best = list[i].tbValue;
        int limit = best;
        if (!repeatedThrice(n) && best + n <= 99) limit = 99 - n;
        keepOnly(list, count, [limit](int v) { return v > 0 && v <= limit; });
    } else if (dtz < 0) {
        // Resist longest only when the fifty-move rule may still save us.
        int best = 0;
        for (int i = 0; i < count; ++i)
            if (list[i].tbValue < best) best = list[i].tbValue;
        if (n + 2 * -best <= 99) return 1;
        keepOnly(list, count, [best](int v) { return v == best; });
    } else {
        keepOnly(list, count, [](int v) { return v == 0; });
    }
    return 1;
}

void sortByTbValue(RootMove* list, int first, int last) {
    pivotSort(list, first, last,
              [](const RootMove& e, const RootMove& p) { return e.tbValue < p.tbValue; });
}

}  // namespace vendolino
