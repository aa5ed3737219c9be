// Helper threads: made once for the Threads setting and kept, parked on a
// condition variable between searches. Each search of more than one root
// move wakes them on its root, and waits until every one has parked again
// before it returns its move.
#include "search/smp.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "config/params.h"
#include "eval/pawns.h"
#include "search/iteration.h"
#include "search/search.h"

namespace vendolino {

std::atomic<bool> helpersStop{false};

namespace {

// The pawn table of a helper: the structures of one search repeat so much
// that a few megabytes hit nearly as often as the main thread's table.
constexpr std::uint64_t HELPER_PAWN_ENTRIES = (4u << 20) / sizeof(hashPawn);

// A helper's record, stack and root moves, and its thread. The main thread
// writes the search's part while every helper is parked.
struct Helper {
    SearchThread record;
    std::uint32_t seen;  // the counter when the main thread last read it
    pthread_t thread;
    bool made;           // the thread exists
    std::uint32_t woken; // the last search it was woken for (under parkLock)
    int firstDepth, lastDepth;
    bool sortRoot;
    int count;
    RootMove list[MAX_ROOT_MOVES];
    LineRecord line;
    Scacchiera stack[STACK_SIZE];
};

Helper* helpers = nullptr;
int helperCount = 0;
int helpersMade = 0;
// Helper nodes read so far in this search; each counter wraps in 32 bits
// and is read on as the difference from what was last seen.
std::uint64_t helperTotal = 0;

// The parking place. The helpers wait on wake for a new search (searches
// counts them) or for their end; the main thread waits on parked until
// every new helper has come to its first wait (settled counts them) and
// until none is searching. Statically initialised, so that the helpers may
// still wait in them while the process exits.
pthread_mutex_t parkLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
pthread_cond_t parked = PTHREAD_COND_INITIALIZER;
std::uint32_t searches = 0;
int searching = 0;
int settled = 0;
bool ending = false;

// A helper's iterative deepening: the main thread's, without output, from
// its own first depth.
void deepen(Helper& h) {
    SearchThread& t = h.record;
    std::memset(t.history, 0, sizeof t.history);
    int d = h.firstDepth;
    int alpha = -FULL_WINDOW, beta = FULL_WINDOW;
    while (d <= h.lastDepth && !helpersStop.load(std::memory_order_relaxed) && !searchInfo.stop) {
        std::memset(t.killer, 0, sizeof t.killer);
        if (d > 2 && h.sortRoot && h.count > 1) sortByScore(h.list, 0, h.count - 1);
        const int v = rootSearch(t, h.list, h.count, std::int16_t(d), std::int16_t(alpha),
                                 std::int16_t(beta), h.line, MATE_BOUND, 0);
        if (helpersStop.load(std::memory_order_relaxed) || searchInfo.stop) break;
        nextWindow(v, d, alpha, beta);
    }
    t.sharedNodes.store(t.nodes, std::memory_order_relaxed);
}

// A helper's life: parked until a search wakes it, that search, parked
// again; until the helpers are ended.
void* helperMain(void* arg) {
    Helper& h = *static_cast<Helper*>(arg);
    // The pawn table is written through now, not page by page at the first
    // search: 63 helpers faulting in fresh pages held up that search's
    // answer by a hundred milliseconds on four processors.
    SearchThread& t = h.record;
    if (t.pawnTable) std::memset(static_cast<void*>(t.pawnTable), 0, t.pawnCount * sizeof(hashPawn));
    pthread_mutex_lock(&parkLock);
    ++settled;
    pthread_cond_signal(&parked);
    for (;;) {
        while (h.woken == searches && !ending) pthread_cond_wait(&wake, &parkLock);
        if (ending) break;
        h.woken = searches;
        pthread_mutex_unlock(&parkLock);
        deepen(h);
        pthread_mutex_lock(&parkLock);
        if (--searching == 0) pthread_cond_signal(&parked);
    }
    pthread_mutex_unlock(&parkLock);
    return nullptr;
}

// Ends and joins every helper, and frees them.
void endHelpers() {
    pthread_mutex_lock(&parkLock);
    ending = true;
    pthread_cond_broadcast(&wake);
    pthread_mutex_unlock(&parkLock);
    for (int i = 0; i < helperCount; ++i) {
        if (helpers[i].made) pthread_join(helpers[i].thread, nullptr);
        std::free(helpers[i].record.pawnTable);
    }
    ending = false;
    settled = 0;
    delete[] helpers;
    helpers = nullptr;
    helperCount = helpersMade = 0;
}

}  // namespace

void keepHelpers(int threads) {
    const int wanted = threads > 1 ? threads - 1 : 0;
    if (wanted == helperCount) return;
    endHelpers();
    if (wanted == 0) return;
    helpers = new Helper[wanted]();
    helperCount = wanted;
    for (int i = 0; i < helperCount; ++i) {
        Helper& h = helpers[i];
        SearchThread& t = h.record;
        t.stack = h.stack;
        t.pawnTable = static_cast<hashPawn*>(std::calloc(HELPER_PAWN_ENTRIES, sizeof(hashPawn)));
        t.pawnCount = t.pawnTable ? HELPER_PAWN_ENTRIES : 0;
        h.woken = searches;
        // A helper that cannot be made leaves the search to the others.
        h.made = pthread_create(&h.thread, nullptr, helperMain, &h) == 0;
        helpersMade += h.made ? 1 : 0;
    }
    // A thread just made waits for a processor behind everything that runs:
    // the first search must not be the one to give the new ones their
    // first turn.
    pthread_mutex_lock(&parkLock);
    while (settled < helpersMade) pthread_cond_wait(&parked, &parkLock);
    pthread_mutex_unlock(&parkLock);
}

int startHelpers(const RootMove* list, int count, bool sortRoot, int minDepth, int maxDepth, int threads) {
    keepHelpers(threads);
    helpersStop = false;
    helperTotal = 0;
    if (helpersMade == 0) return 0;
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
    }
    pthread_mutex_lock(&parkLock);
    ++searches;
    searching = helpersMade;
    pthread_cond_broadcast(&wake);
    pthread_mutex_unlock(&parkLock);
    return helpersMade;
}

void stopHelpers() {
    helpersStop = true;
    pthread_mutex_lock(&parkLock);
    while (searching > 0) pthread_cond_wait(&parked, &parkLock);
    pthread_mutex_unlock(&parkLock);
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
