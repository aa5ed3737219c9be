// Helper threads: started with every search of more than one root move,
// stopped and joined before the search returns its move.
#include "search/smp.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "config/params.h"
#include "eval/pawns.h"
#include "search/search.h"
#include "search/think.h"

namespace vendolino {

std::atomic<bool> helpersStop{false};

namespace {

// The pawn table of a helper: the structures of one search repeat so much
// that a few megabytes hit nearly as often as the main thread's table.
constexpr std::uint64_t HELPER_PAWN_ENTRIES = (4u << 20) / sizeof(hashPawn);

// A helper's record, stack and root moves, and its thread.
struct Helper {
    SearchThread record;
    std::uint32_t seen;  // the counter when the main thread last read it
    pthread_t thread;
    bool running;
    int firstDepth, lastDepth;
    bool sortRoot;
    int count;
    RootMove list[MAX_ROOT_MOVES];
    LineRecord line;
    Scacchiera stack[STACK_SIZE];
};

Helper* helpers = nullptr;
int helperCount = 0;
// Helper nodes read so far in this search; each counter wraps in 32 bits
// and is read on as the difference from what was last seen.
std::uint64_t helperTotal = 0;

// Helpers for the Threads setting, kept from one search to the next.
void provideHelpers() {
    const int wanted = engineParams.Threads > 1 ? engineParams.Threads - 1 : 0;
    if (wanted == helperCount) return;
    for (int i = 0; i < helperCount; ++i) std::free(helpers[i].record.pawnTable);
    delete[] helpers;
    helpers = wanted > 0 ? new Helper[wanted]() : nullptr;
    helperCount = wanted;
    for (int i = 0; i < helperCount; ++i) {
        SearchThread& t = helpers[i].record;
        t.stack = helpers[i].stack;
        t.pawnTable = static_cast<hashPawn*>(std::calloc(HELPER_PAWN_ENTRIES, sizeof(hashPawn)));
        t.pawnCount = t.pawnTable ? HELPER_PAWN_ENTRIES : 0;
    }
}

// A helper's iterative deepening: the main thread's, without output and
// without the clock, from its own first depth.
void* helperMain(void* arg) {
    Helper& h = *static_cast<Helper*>(arg);
    SearchThread& t = h.record;
    std::memset(t.history, 0, sizeof t.history);
    int d = h.firstDepth;
    int alpha = -FULL_WINDOW, beta = FULL_WINDOW;
    while (d <= h.lastDepth) {
        std::memset(t.killer, 0, sizeof t.killer);
        if (d > 2 && h.sortRoot && h.count > 1) sortByScore(h.list, 0, h.count - 1);
        const int v = rootSearch(t, h.list, h.count, std::int16_t(d), std::int16_t(alpha),
                                 std::int16_t(beta), h.line, MATE_BOUND, 0);
        if (helpersStop.load(std::memory_order_relaxed) || searchInfo.stop) break;
        nextWindow(v, d, alpha, beta);
    }
    t.sharedNodes.store(t.nodes, std::memory_order_relaxed);
    return nullptr;
}

}  // namespace

int startHelpers(const RootMove* list, int count, bool sortRoot, int minDepth, int maxDepth) {
    int started = 0;
    provideHelpers();
    helpersStop = false;
    helperTotal = 0;
    const long top = currentPosition - PositionStack;
    for (int i = 0; i < helperCount; ++i) {
        Helper& h = helpers[i];
        std::memcpy(static_cast<void*>(h.stack), PositionStack, sizeof(Scacchiera) * std::size_t(top + 1));
        h.record.pos = h.stack + top;
        h.record.kingDanger = 0;
        h.record.nodes = 0;
        h.record.peak = h.record.pos;
        h.record.sharedNodes = 0;
        h.seen = 0;
        // Every other helper runs one iteration ahead, so that the threads
        // do not all search the same tree at the same time.
        h.firstDepth = minDepth + (i % 2 == 0 ? 1 : 0);
        h.lastDepth = maxDepth;
        h.sortRoot = sortRoot;
        h.count = count;
        std::memcpy(h.list, list, sizeof(RootMove) * std::size_t(count));
        std::memset(&h.line, 0, sizeof h.line);
        // A helper that cannot be started leaves the search to the others.
        h.running = pthread_create(&h.thread, nullptr, helperMain, &h) == 0;
        started += h.running ? 1 : 0;
    }
    return started;
}

void stopHelpers() {
    helpersStop = true;
    for (int i = 0; i < helperCount; ++i) {
        if (!helpers[i].running) continue;
        pthread_join(helpers[i].thread, nullptr);
        helpers[i].running = false;
    }
    helpersStop = false;
}

std::uint64_t helperNodes() {
    for (int i = 0; i < helperCount; ++i) {
        const std::uint32_t now = helpers[i].record.sharedNodes.load(std::memory_order_relaxed);
        helperTotal += std::uint32_t(now - helpers[i].seen);
        helpers[i].seen = now;
    }
    return helperTotal;
}

}  // namespace vendolino
