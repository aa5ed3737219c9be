// The parallel search in one process: the shared table under concurrent
// stores, the Threads setting, and searches with helper threads that must
// find what one thread finds and leave the main thread's state as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "search/constants.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/smp.h"
#include "search/iteration.h"
#include "search/think.h"
#include "support/console_think.h"
#include "search/timectl.h"
#include "search/tt.h"
#include "shell/startup.h"
#include "support/board_util.h"
#include "support/capture.h"
#include "support/engine_process.h"

namespace vendolino {
namespace {

// Two writers store entries of two positions that share one slot while a
// reader probes both keys: every hit must carry the data stored with that
// key, never a key from one store with the data of the other.
TEST(SharedTable, TornSlotsReadAsMisses) {
    constexpr std::uint64_t Entries = 1024;
    vendolino::testing::captureStdout([] { hashAlloc(Entries, 1); });
    hashClear(Entries);
    // Same slot, different keys; each key's data is told apart by all fields.
    const std::uint64_t keyA = 0x9E3779B97F4A7C15ULL / Entries * Entries + 77;
    const std::uint64_t keyB = keyA + 5 * Entries;
    ASSERT_EQ(keyA % Entries, keyB % Entries);
    const Mossa moveA = makeMossa(MT_KNIGHT, 6, 21), moveB = makeMossa(MT_PAWN_CAPTURE, 12, 21);

    std::atomic<bool> done{false};
    std::atomic<int> writing{0};
    auto writer = [&](std::uint64_t key, std::int16_t score, std::uint8_t depth, Mossa move) {
        hashStore(key, depth, score, TT_LOWER, move);
        ++writing;
        while (!done.load(std::memory_order_relaxed)) hashStore(key, depth, score, TT_LOWER, move);
    };
    std::thread a(writer, keyA, std::int16_t(111), std::uint8_t(3), moveA);
    std::thread b(writer, keyB, std::int16_t(-222), std::uint8_t(9), moveB);
    while (writing.load() < 2) std::this_thread::yield();
    long hits = 0, wrong = 0;
    for (int i = 0; i < 2000000; ++i) {
        ys_hash e;
        const std::uint64_t key = (i & 1) ? keyB : keyA;
        if (hashProbe(key, e, 0, -30000, 30000) == TT_MISS) continue;
        ++hits;
        const bool isA = e.score == 111 && e.depth == 3 && e.move == moveA;
        const bool isB = e.score == -222 && e.depth == 9 && e.move == moveB;
        if (e.key != key || (key == keyA ? !isA : !isB)) ++wrong;
    }
    done = true;
    a.join();
    b.join();
    EXPECT_GT(hits, 0);
    EXPECT_EQ(wrong, 0) << "of " << hits << " hits";
}

// Once the main thread's search has ended, a helper unwinds at its next
// node, whatever its node count: a helper that went on to the end of its
// iteration would hold up the move while the clock runs.
TEST(HelperStop, EveryNodeUnwindsOnceTheMainSearchEnded) {
    SearchThread helper{};
    searchInfo.stop = 0;
    searchInfo.startTime = getTimeMs();
    stopLimits.moveTimeLimit = 720000;
    stopLimits.allocatedTime = 720000;
    stopLimits.plannedMs = NO_MS_LIMIT;
    stopLimits.hardMs = NO_MS_LIMIT;
    for (std::uint32_t nodes : {5u, 1023u, 1024u, 77777u}) {
        SCOPED_TRACE(nodes);
        helper.nodes = nodes;
        helpersStop = false;
        EXPECT_FALSE(pollStop(helper));
        helpersStop = true;
        EXPECT_TRUE(pollStop(helper));
    }
    // Stopping (no helpers running here) leaves the flag clear for the
    // next search.
    stopHelpers();
    EXPECT_FALSE(helpersStop.load());
}

// A helper reads the clock at its own poll nodes, as the main thread does,
// and a passed time limit sets the stop flag for every thread: the main
// thread may be waiting for a processor when the time is up. The node
// limit counts the main thread's nodes and stays its own.
TEST(HelperStop, HelpersReadTheClockAtTheirPollNodes) {
    struct Case {
        const char* what;
        std::uint32_t nodes;
        std::int32_t moveTimeLimit, hardMs, plannedMs;
        bool completed;
        std::uint64_t nodeLimit;
        bool stops;
    };
    const Case cases[] = {
        {"hard deadline passed", 1024, NO_TIME_LIMIT, 100, NO_MS_LIMIT, false, UINT64_MAX, true},
        {"read once per 1024 nodes", 1025, NO_TIME_LIMIT, 100, NO_MS_LIMIT, false, UINT64_MAX, false},
        {"centisecond limit passed", 2048, 10, NO_MS_LIMIT, NO_MS_LIMIT, false, UINT64_MAX, true},
        {"planned time after an iteration", 1024, NO_TIME_LIMIT, NO_MS_LIMIT, 100, true, UINT64_MAX, true},
        {"planned time, no iteration yet", 1024, NO_TIME_LIMIT, NO_MS_LIMIT, 100, false, UINT64_MAX, false},
        {"limits not reached", 1024, NO_TIME_LIMIT, 5000, 4000, true, UINT64_MAX, false},
        {"the node limit is the main thread's", 1024, NO_TIME_LIMIT, NO_MS_LIMIT, NO_MS_LIMIT, false, 0, false},
    };
    SearchThread helper{};
    stopLimits.allocatedTime = NO_TIME_LIMIT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        searchInfo.stop = 0;
        searchInfo.startTime = getTimeMs() - 500;
        helpersStop = false;
        helper.nodes = c.nodes;
        stopLimits.moveTimeLimit = c.moveTimeLimit;
        stopLimits.hardMs = c.hardMs;
        stopLimits.plannedMs = c.plannedMs;
        stopLimits.nodes = c.nodeLimit;
        iterationCompleted = c.completed;
        EXPECT_EQ(pollStop(helper), c.stops);
        EXPECT_EQ(searchInfo.stop, c.stops ? 1 : 0);
        // At a poll node the helper shows the main thread its count.
        if ((c.nodes & POLL_MASK) == 0) {
            EXPECT_EQ(helper.sharedNodes.load(), c.nodes);
        }
    }
    searchInfo.stop = 0;
    stopLimits.moveTimeLimit = NO_TIME_LIMIT;
    stopLimits.hardMs = stopLimits.plannedMs = NO_MS_LIMIT;
    stopLimits.nodes = UINT64_MAX;
    iterationCompleted = false;
}

class ThreadsSetting : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vendolino::testing::makeScratchDir();
        ASSERT_FALSE(dir.empty());
    }
    std::string dir;
};

TEST_F(ThreadsSetting, RangeAndFallback) {
    struct Case {
        const char* text;
        int threads;
    };
    const Case cases[] = {
        {"", 1},          {"Threads=1\n", 1},  {"Threads=4\n", 4},   {"Threads=64\n", 64},
        {"Threads=65\n", 1}, {"Threads=0\n", 1}, {"Threads=-4\n", 1}, {"Threads=x\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        vendolino::testing::writeFile(dir, "vendolino.ini", std::string("[ENGINE]\n") + c.text);
        readParams((dir + "/vendolino.ini").c_str());
        EXPECT_EQ(engineParams.Threads, c.threads);
    }
}

class ParallelSearch : public ::testing::Test {
protected:
    void SetUp() override {
        vendolino::testing::captureStdout([] { hashAlloc(std::uint64_t(1) << 18, 4); });
        engineParams.MinDepth = 1;
        engineParams.PostThinking = 1;
        engineParams.Syzygy = 0;
        stopLimits.moveTimeLimit = 720000;
        stopLimits.allocatedTime = 720000;
        searchInfo.stop = 0;
        searchInfo.startTime = getTimeMs();
    }
    void TearDown() override { engineParams.Threads = 1; }

    // Output of a search of fen to depth with the given threads.
    static std::string searchOf(int depth, int threads, Mossa& move) {
        engineParams.MaxDepth = depth;
        engineParams.Threads = threads;
        return vendolino::testing::captureStdout([&] { move = vendolino::testing::consoleThink(); });
    }
};

// Mates are found alike by one thread and by several: helpers that stored
// scores or moves under a wrong key, or read torn entries, would send the
// main thread off the mating line.
TEST_F(ParallelSearch, FindsTheMatesOneThreadFinds) {
    struct Case {
        const char* fen;
        int depth;
        const char* mate;
        const char* move;
    };
    const Case cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 3, "Mate in 1 \n", "h1h8"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3, "Mate in 1 \n", "d1d8"},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 8, "Mate in 2 \n", "g3g6"},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.fen) + " threads " + std::to_string(threads));
            vendolino::testing::loadPosition(c.fen);
            Mossa m = 0;
            const std::string out = searchOf(c.depth, threads, m);
            EXPECT_NE(out.find(c.mate), std::string::npos) << out;
            EXPECT_EQ(vendolino::testing::moveName(m), c.move) << out;
        }
    }
}

// With helpers the main thread's stack, its current record and the game
// history below it are untouched, and every depth prints one line (or two
// when the window fails) in order.
TEST_F(ParallelSearch, MainThreadStateAndLinesInOrder) {
    vendolino::testing::loadPosition("r1b2rk1/ppn1ppb1/2pq2p1/4N3/3P1PP1/2N4p/PP1QBP1P/R2R2K1 b - - 1 21");
    ASSERT_EQ(parseAndMakeMove("c7d5"), 1);
    ASSERT_EQ(parseAndMakeMove("c3d5"), 1);
    const long top = currentPosition - PositionStack;
    Scacchiera before[8];
    std::memcpy(before, PositionStack, sizeof(Scacchiera) * std::size_t(top + 1));

    Mossa m = 0;
    const std::string out = searchOf(7, 4, m);

    EXPECT_EQ(currentPosition - PositionStack, top);
    EXPECT_EQ(std::memcmp(before, PositionStack, sizeof(Scacchiera) * std::size_t(top + 1)), 0);
    Mossa legal[MAX_CAPTURES + MAX_QUIETS];
    int n = 0;
    genLegalMoves(legal, n);
    bool found = false;
    for (int i = 0; i < n; ++i) found = found || legal[i] == m;
    EXPECT_TRUE(found) << out;

    int last = 0, lines = 0;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        if (line.size() < 20 || line[2] != ' ') continue;
        const int depth = std::stoi(line.substr(0, 2));
        EXPECT_TRUE(depth == last || depth == last + 1) << out;
        last = depth;
        ++lines;
    }
    EXPECT_EQ(last, 7) << out;
    EXPECT_GE(lines, 7);
}

// Every call of the reporter comes from the thread that runs think, the
// main search thread, helpers running beside it: the root moves it is told
// of (currentMove) as well as the lines, messages and the best move. One
// line and three, at 4 threads.
TEST_F(ParallelSearch, EveryReportComesFromTheMainSearchThread) {
    struct Recorder : SearchReporter {
        std::mutex lock;
        std::vector<std::thread::id> threads;
        int currentMoves = 0;
        void record() {
            const std::lock_guard<std::mutex> hold(lock);
            threads.push_back(std::this_thread::get_id());
        }
        void completedLine(const SearchLine&) override { record(); }
        void message(const char*) override { record(); }
        void currentMove(Mossa, int) override {
            record();
            const std::lock_guard<std::mutex> hold(lock);
            ++currentMoves;
        }
        void bestMove(Mossa, Mossa) override { record(); }
    };
    for (int lines : {1, 3}) {
        SCOPED_TRACE(lines);
        vendolino::testing::loadPosition("r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1");
        SearchLimits limits;
        limits.threads = 4;
        limits.depth = 8;
        limits.multiPV = lines;
        Recorder r;
        think(limits, r);
        EXPECT_GT(r.currentMoves, 8 * lines);
        int elsewhere = 0;
        for (const std::thread::id& id : r.threads) elsewhere += id != std::this_thread::get_id();
        EXPECT_EQ(elsewhere, 0) << "of " << r.threads.size() << " calls";
    }
}

}  // namespace
}  // namespace vendolino
