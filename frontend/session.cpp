// The tables and the search thread of a front end's session.
#include "frontend/session.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "book/book.h"
#include "config/params.h"
#include "config/runtime.h"
#include "eval/pawns.h"
#include "search/smp.h"
#include "search/strength.h"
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
    ThinkResult result{};
    pthread_t thread{};
    bool started = false;
};

SearchJob job;

void runJob() {
    job.result = think(job.limits, *job.reporter);
    if (job.onEnd) job.onEnd();
}

void* searchThread(void*) {
    runJob();
    return nullptr;
}

// The kept search thread: it waits for a job, runs it and waits again,
// until it is told to end. Guarded by keptMutex.
std::mutex keptMutex;
std::condition_variable keptWake, keptDone;
bool keptRunning = false;   // the thread exists
bool keptPending = false;   // a job waits for it
bool keptBusy = false;      // from the job's start to its end
bool keptQuit = false;
pthread_t keptThread{};

void* keptThreadMain(void*) {
    std::unique_lock<std::mutex> lock(keptMutex);
    for (;;) {
        keptWake.wait(lock, [] { return keptPending || keptQuit; });
        if (keptQuit) return nullptr;
        keptPending = false;
        lock.unlock();
        runJob();
        lock.lock();
        keptBusy = false;
        keptDone.notify_all();
    }
}

}  // namespace

void openTables() {
    EngineParams& ep = engineParams;
    hashAlloc(ep.hashEntries, ep.HashSize);
    pawnHashAlloc();
    if (ep.Syzygy != 0) initTablebases(ep.SyzygyPath);
    keepHelpers(ep.Threads);
}

SearchLimits limitsFromSettings() {
    const EngineParams& e = engineParams;
    SearchLimits limits;
    limits.minDepth = e.MinDepth;
    limits.depth = e.MaxDepth;
    // Lines nobody sees are not searched.
    if (e.PostThinking == 1 && e.multiPV > 1) limits.multiPV = e.multiPV;
    setStrengthLimits(limits, {settingElo(e.LimitStrength != 0, e.Elo, e.SkillLevel), e.StrengthSeed});
    limits.tablebases = e.Syzygy != 0;
    limits.syzygyMen = e.SyzygyMen;
    limits.threads = e.Threads;
    return limits;
}

void resizeHash(std::int32_t megabytes) {
    engineParams.HashSize = megabytes;
    engineParams.hashEntries = hashEntriesFor(megabytes);
    hashAlloc(engineParams.hashEntries, megabytes);
}

bool bookMoveWithin(std::int32_t movesSoFar, std::int32_t bound, char* text) {
    if (!engineParams.Book || movesSoFar > bound) return false;
    return bookMove(engineParams.BookFile, text) == 0;
}

void startSearch(const SearchLimits& limits, SearchReporter& reporter, void (*onEnd)()) {
    job.limits = limits;
    job.reporter = &reporter;
    job.onEnd = onEnd;
    job.result = ThinkResult{};
    job.started = true;
    // The search starts its clock, clearing the stop flag, on its own
    // thread: a stop or a ponder hit read after the return must come after
    // that.
    const std::uint32_t clocks = clocksStarted.load();
    {
        std::lock_guard<std::mutex> lock(keptMutex);
        if (keptRunning) {
            keptPending = keptBusy = true;
            keptWake.notify_one();
        } else if (pthread_create(&job.thread, nullptr, searchThread, nullptr) != 0) {
            fatalExit("#DEBUG Errore nella creazione del thread %d", 1);
        }
    }
    clocksStarted.wait(clocks);
}

void stopSearch() { searchInfo.stop = 1; }

ThinkResult joinSearch() {
    if (!job.started) return ThinkResult{};
    std::unique_lock<std::mutex> lock(keptMutex);
    if (keptRunning) {
        keptDone.wait(lock, [] { return !keptBusy; });
    } else {
        lock.unlock();
        pthread_join(job.thread, nullptr);
    }
    job.started = false;
    return job.result;
}

void keepSearchThread(bool keep) {
    joinSearch();
    std::unique_lock<std::mutex> lock(keptMutex);
    if (keep == keptRunning) return;
    if (keep) {
        keptQuit = keptPending = keptBusy = false;
        if (pthread_create(&keptThread, nullptr, keptThreadMain, nullptr) != 0)
            fatalExit("#DEBUG Errore nella creazione del thread %d", 1);
        keptRunning = true;
        return;
    }
    keptQuit = true;
    keptWake.notify_one();
    lock.unlock();
    pthread_join(keptThread, nullptr);
    lock.lock();
    keptRunning = false;
}

bool searchStarted() { return job.started; }

}  // namespace vendolino
