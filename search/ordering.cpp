// Move ordering. Everything works in place on the node's own lists: the
// chosen move goes to the end, where the search takes it from.
#include "search/ordering.h"

#include <utility>

namespace vendolino {


bool removeMove(MoveList& list, Mossa m) {
    for (int i = 0; i < list.count; ++i) {
        if (list.moves[i] == m) {
            list.moves[i] = list.moves[--list.count];
            return true;
        }
    }
    return false;
}

bool removeCapture(CaptureList& list, Mossa m) {
    for (int i = 0; i < list.count; ++i) {
        if (list.entries[i].move == m) {
            list.entries[i] = list.entries[--list.count];
            return true;
        }
    }
    return false;
}

// Whichever killer stands first in the list wins; the two slots have no
// priority between them.
bool killerFirst(const SearchThread& t, int ply, MoveList& list) {
    const Mossa k0 = t.killer[ply][0], k1 = t.killer[ply][1];
    const int last = list.count - 1;
    for (int i = 0; i <= last; ++i) {
        if (list.moves[i] == k0 || list.moves[i] == k1) {
            std::swap(list.moves[i], list.moves[last]);
            return true;
        }
    }
    return false;
}

// Not a full maximum search: the last entry ends up as the last move, in
// scan order, that beat the running threshold.
void historyPass(const SearchThread& t, MoveList& list) {
    const int c = t.pos->flags >> 7;
    const int last = list.count - 1;
    std::int32_t threshold = 1;
    for (int i = 0; i <= last; ++i) {
        const Mossa m = list.moves[i];
        if (t.history[c][moveFrom(m)][moveTo(m)] > threshold) {
            std::swap(list.moves[i], list.moves[last]);
            const Mossa now = list.moves[i];
            threshold = t.history[c][moveFrom(now)][moveTo(now)];
        }
    }
}

void updateKiller(SearchThread& t, int ply, Mossa m) {
    if (m != t.killer[ply][0]) {
        t.killer[ply][1] = t.killer[ply][0];
        t.killer[ply][0] = m;
    }
}

}  // namespace vendolino
