// The parallel search under the UCI front end: the Threads option, which
// makes the helper threads that every search then wakes; open searches
// with four threads that go infinite, answer isready and end on stop,
// ponderhit or quit, again and again; and many threads pinned to few
// processors that still answer on time. Under a ThreadSanitizer build the
// same sessions check the helpers against the command loop.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "support/board_util.h"
#include "support/engine_threads.h"
#include "support/start_fen.h"
#include "uci/uci_session.h"

using vendolino::testing::BestMoveRe;
using vendolino::testing::engineThreads;
using vendolino::testing::legalLine;
using vendolino::testing::UciSession;
using vendolino::testing::StartFen;

namespace {

long long nodesOf(const std::string& info) {
    static const std::regex re(" nodes ([0-9]+) ");
    std::smatch m;
    return std::regex_search(info, m, re) ? std::stoll(m[1]) : -1;
}

// The option's range, and go infinite / stop five times over with four
// threads: the option makes the three helpers, and no search makes or ends
// a thread; each search answers isready at once, counts its nodes over the
// whole search (never fewer from one line to the next), waits for stop and
// parks its helpers with its bestmove.
TEST(UciThreads, InfiniteSearchesStopAgainAndAgain) {
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    EXPECT_NE(s.transcript().find("option name Threads type spin default 1 min 1 max 64\n"),
              std::string::npos)
        << s.transcript();
    s.send("isready");
    ASSERT_EQ(s.expect("^readyok$", 10), "readyok") << s.transcript();
    const int single = engineThreads();
    s.send("setoption name Threads value 4");
    s.send("isready");
    ASSERT_EQ(s.expect("^readyok$", 10), "readyok") << s.transcript();
    const int idle = engineThreads();
    EXPECT_EQ(idle, single + 3) << s.transcript();
    const char* const positions[] = {"startpos", "startpos moves e2e4", "startpos moves d2d4 d7d5",
                                     "startpos moves g1f3", "startpos moves e2e4 c7c5"};
    for (const char* p : positions) {
        SCOPED_TRACE(p);
        s.send(std::string("position ") + p);
        s.send("go infinite");
        ASSERT_FALSE(s.expect("^info depth 4 ", 30).empty()) << s.transcript();
        EXPECT_EQ(engineThreads(), idle) << s.transcript();
        s.send("isready");
        ASSERT_EQ(s.expect("^readyok$", 5), "readyok") << s.transcript();
        s.send("stop");
        const std::vector<std::string> lines = s.untilBestMove(10);
        ASSERT_FALSE(lines.empty()) << s.transcript();
        EXPECT_TRUE(std::regex_search(lines.back(), std::regex(BestMoveRe))) << lines.back();
        long long last = 0;
        for (const std::string& l : lines) {
            const long long n = nodesOf(l);
            if (n < 0) continue;
            EXPECT_GE(n, last) << l;
            last = n;
        }
        std::vector<std::string> game;
        const std::string text(p);
        if (text.find(" moves ") != std::string::npos) {
            std::size_t at = text.find(" moves ") + 7;
            while (at < text.size()) {
                const std::size_t end = text.find(' ', at);
                game.push_back(text.substr(at, end - at));
                at = end == std::string::npos ? text.size() : end + 1;
            }
        }
        game.push_back(UciSession::moveOf(lines.back()));
        EXPECT_TRUE(legalLine(StartFen, game)) << s.transcript();
        s.send("isready");
        ASSERT_EQ(s.expect("^readyok$", 5), "readyok") << s.transcript();
        EXPECT_EQ(engineThreads(), idle) << s.transcript();
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
}

// go ponder with helpers: ponderhit turns it into the real search, a stop
// ends it at once; quit during an infinite search ends the program.
TEST(UciThreads, PonderhitStopAndQuit) {
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("setoption name Threads value 4");
    s.send("position startpos moves e2e4 e7e5");
    s.send("go ponder wtime 3000 btime 3000");
    ASSERT_FALSE(s.expect("^info depth 3 ", 30).empty()) << s.transcript();
    s.send("ponderhit");
    std::vector<std::string> lines = s.untilBestMove(15);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    EXPECT_TRUE(legalLine(StartFen, {"e2e4", "e7e5", UciSession::moveOf(lines.back())})) << s.transcript();

    s.send("position startpos moves e2e4 e7e5 g1f3");
    s.send("go ponder wtime 3000 btime 3000");
    ASSERT_FALSE(s.expect("^info depth 3 ", 30).empty()) << s.transcript();
    s.send("stop");
    ASSERT_FALSE(s.expect("^bestmove", 5).empty()) << s.transcript();

    s.send("position startpos");
    s.send("go infinite");
    ASSERT_FALSE(s.expect("^info depth 3 ", 30).empty()) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
}

// The helpers follow the option: each change makes or ends threads until
// there is one search thread per Threads beside the front end's, and the
// same value again changes nothing; a search at each count answers.
TEST(UciThreads, HelpersFollowTheThreadsOption) {
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("isready");
    ASSERT_EQ(s.expect("^readyok$", 10), "readyok") << s.transcript();
    const int single = engineThreads();
    ASSERT_GE(single, 1) << s.transcript();
    for (int threads : {64, 2, 2, 7, 1}) {
        SCOPED_TRACE(threads);
        s.send("setoption name Threads value " + std::to_string(threads));
        s.send("isready");
        ASSERT_EQ(s.expect("^readyok$", 20), "readyok") << s.transcript();
        EXPECT_EQ(engineThreads(), single + threads - 1) << s.transcript();
        s.send("position startpos moves e2e4");
        s.send("go depth 5");
        const std::vector<std::string> lines = s.untilBestMove(30);
        ASSERT_FALSE(lines.empty()) << s.transcript();
        EXPECT_TRUE(legalLine(StartFen, {"e2e4", UciSession::moveOf(lines.back())})) << s.transcript();
        s.send("isready");
        ASSERT_EQ(s.expect("^readyok$", 10), "readyok") << s.transcript();
        EXPECT_EQ(engineThreads(), single + threads - 1) << s.transcript();
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
}

// A sanitizer build runs the engine several times slower: bounds on its
// answer times stretch by this much there, and its sessions still check
// the threads for races.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr long long SlowBuild = 5;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr long long SlowBuild = 5;
#else
constexpr long long SlowBuild = 1;
#endif
#else
constexpr long long SlowBuild = 1;
#endif

// The processors this process may run on, the first `most` of them.
cpu_set_t firstProcessors(int most) {
    cpu_set_t all, some;
    CPU_ZERO(&all);
    CPU_ZERO(&some);
    sched_getaffinity(0, sizeof all, &all);
    for (int c = 0, kept = 0; c < CPU_SETSIZE && kept < most; ++c) {
        if (!CPU_ISSET(c, &all)) continue;
        CPU_SET(c, &some);
        ++kept;
    }
    return some;
}

// Sixty-four threads on at most four processors keep time: the engine is
// pinned to them (the test itself is not), and twenty searches of go
// movetime 20 each answer within 100 ms, twenty of go wtime 200 btime 200
// within 200 ms (the whole clock: later is a loss on time), each with a
// legal move (five times as long in a sanitizer build); one answer of each
// twenty may take up to 200 ms on a machine busy with other tests. The main search
// thread may wait for a processor behind 63 helpers when its time is up;
// the stop must come all the same.
TEST(UciThreads, ManyThreadsOnFewProcessorsKeepTime) {
    cpu_set_t own;
    CPU_ZERO(&own);
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    const cpu_set_t pinned = firstProcessors(4);
    ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
    UciSession s;
    sched_setaffinity(0, sizeof own, &own);
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("setoption name Threads value 64");
    s.send("isready");
    ASSERT_EQ(s.expect("^readyok$", 20), "readyok") << s.transcript();

    struct Case {
        const char* go;
        long long boundMs;
    };
    const Case cases[] = {{"go movetime 20", 100}, {"go wtime 200 btime 200", 200}};
    const std::vector<std::vector<std::string>> openings = {
        {}, {"e2e4"}, {"d2d4", "d7d5"}, {"e2e4", "c7c5", "g1f3"}, {"g1f3", "g8f6", "c2c4", "e7e6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        std::vector<long long> times;
        for (int i = 0; i < 20; ++i) {
            std::vector<std::string> game = openings[std::size_t(i) % openings.size()];
            std::string position = "position startpos";
            if (!game.empty()) position += " moves";
            for (const std::string& m : game) position += " " + m;
            s.send("ucinewgame");
            s.send(position);
            s.send("isready");
            ASSERT_EQ(s.expect("^readyok$", 10), "readyok") << s.transcript();
            const auto start = std::chrono::steady_clock::now();
            s.send(c.go);
            const std::string best = s.expect("^bestmove ", 10);
            times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
            ASSERT_FALSE(best.empty()) << s.transcript();
            game.push_back(UciSession::moveOf(best));
            EXPECT_TRUE(legalLine(StartFen, game)) << best;
        }
        std::string shown;
        for (long long t : times) shown += " " + std::to_string(t);
        // The test command runs other tests on these processors too: one
        // answer of the twenty may be held up by them, within the whole
        // clock's worth (a search that waits for its helpers is late every
        // time, by hundreds of milliseconds). scripts/threads_latency.sh
        // measures the answers on a quiet machine.
        std::sort(times.begin(), times.end());
        EXPECT_LE(times[times.size() - 2], c.boundMs * SlowBuild) << "answers in ms:" << shown;
        EXPECT_LE(times.back(), 200 * SlowBuild) << "answers in ms:" << shown;
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
}

}  // namespace
