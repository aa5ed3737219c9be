// The tables and the search thread of a front end's session.
#include "frontend/session.h"

#include <pthread.h>

#include "config/params.h"
#include "config/runtime.h"
#include "eval/pawns.h"
#include "search/think.h"
#include "search/tt.h"
#include "tablebase/registry.h"

namespace vendolino {

namespace {

// The running search, written before its thread starts and read after the
// join.
struct SearchJob {
    SearchLimits limits;
    SearchReporter* reporter = nullptr;
    void (*onEnd)() = nullptr;
    Mossa result = 0;
    pthread_t thread{};
    bool started = false;
};

SearchJob job;

void* searchThread(void*) {
    job.result = think(job.limits, *job.reporter);
    if (job.onEnd) job.onEnd();
    return nullptr;
}

}  // namespace

void openTables() {
    EngineParams& ep = engineParams;
    hashAlloc(ep.hashEntries, ep.HashSize);
    pawnHashAlloc();
    if (ep.Syzygy != 0) initTablebases(ep.SyzygyPath);
}

void resizeHash(std::int32_t megabytes) {
    engineParams.HashSize = megabytes;
    engineParams.hashEntries = hashEntriesFor(megabytes);
    hashAlloc(engineParams.hashEntries, megabytes);
}

void startSearch(const SearchLimits& limits, SearchReporter& reporter, void (*onEnd)()) {
    job.limits = limits;
    job.reporter = &reporter;
    job.onEnd = onEnd;
    job.result = 0;
    startClock(limits);
    if (pthread_create(&job.thread, nullptr, searchThread, nullptr) != 0)
        fatalExit("#DEBUG Errore nella creazione del thread %d", 1);
    job.started = true;
}

void stopSearch() { searchInfo.stop = 1; }

Mossa joinSearch() {
    if (!job.started) return 0;
    pthread_join(job.thread, nullptr);
    job.started = false;
    return job.result;
}

bool searchStarted() { return job.started; }

}  // namespace vendolino
