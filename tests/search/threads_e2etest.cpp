// The engine with four search threads under the xboard protocol: games at a
// fixed depth and to a time limit, move now, pondering, analysis and quit.
// The three helper threads are made when the protocol starts and kept,
// parked whenever the engine waits for the GUI: a search adds only the
// front end's own threads. Only the main thread prints. Under a
// ThreadSanitizer build the same sessions check that no race report
// appears.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/engine_threads.h"
#include "support/start_fen.h"
#include "support/xb_session.h"

using vendolino::testing::engineThreads;
using vendolino::testing::legalLine;
using vendolino::testing::moveOf;
using vendolino::testing::XbSession;
using vendolino::testing::StartFen;

namespace {

const char* const MoveRe = "^move [a-h][1-8][a-h][1-8]";

std::string scratch(int threads, int safePly = 64) {
    const std::string dir = vendolino::testing::makeScratchDir();
    vendolino::testing::writeFile(dir, "vendolino.ini",
                                  "[ENGINE]\nHashSize=16\nPawnHashSize=4\nThreads=" +
                                      std::to_string(threads) + "\nsafePly=" + std::to_string(safePly) +
                                      "\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n");
    return dir;
}

// Waits for the engine to answer a ping, then counts its threads.
int threadsWhenIdle(XbSession& s, int n) {
    s.send("ping " + std::to_string(n));
    if (s.expect("^pong " + std::to_string(n) + "$", 20).empty()) return -2;
    return engineThreads();
}

// Depths of the thinking lines among lines.
std::vector<int> depthsOf(const std::vector<std::string>& lines) {
    static const std::regex re(R"(^ ?(\d+) +-?\d+ +\d+ +\d+ )");
    std::vector<int> depths;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_search(l, m, re)) depths.push_back(std::stoi(m[1]));
    return depths;
}

// Starts the protocol and returns the engine's threads while it waits
// before any search: the main thread and the three parked helpers (a
// sanitizer may add a thread of its own), -4 when the helpers are not
// there.
int startGame(XbSession& s, const std::vector<std::string>& extra) {
    s.send("xboard");
    s.send("protover 2");
    if (s.expect("^feature .*done=1", 10).empty()) return -3;
    s.send("new");
    for (const std::string& l : extra) s.send(l);
    const int idle = threadsWhenIdle(s, 0);
    return idle >= 4 ? idle : -4;
}

// Counts the engine's threads until there are `wanted` of them (the front
// end starts its own one after the other) or seconds have passed; the
// last count.
int threadsReach(int wanted, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    int n = engineThreads();
    while (n != wanted && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n = engineThreads();
    }
    return n;
}

void quitClean(XbSession& s) {
    EXPECT_EQ(s.transcript().find("ThreadSanitizer"), std::string::npos) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(20), 0) << s.transcript();
}

// Fixed-depth searches: every depth printed once, in order (a failed window
// repeats its depth), the move is legal and the engine is back to its main
// thread and the parked helpers while it waits.
TEST(XboardThreads, FixedDepthGame) {
    XbSession s(scratch(4));
    const int idle = startGame(s, {"sd 7", "post"});
    ASSERT_GE(idle, 1) << s.transcript();
    std::vector<std::string> game;
    std::vector<int> waiting;
    for (const char* opening : {"e2e4", "d2d4"}) {
        if (game.empty()) {
            game.push_back(opening);
        } else {
            // A legal second move for white after the engine's reply.
            for (const char* m : {"d2d4", "g1f3", "b1c3", "g2g3", "a2a3"}) {
                game.push_back(m);
                if (legalLine(StartFen, game)) break;
                game.pop_back();
            }
        }
        s.send("usermove " + game.back());
        std::vector<std::string> seen;
        std::string reply;
        for (;;) {
            const std::string l = s.expect(".", 60);
            ASSERT_FALSE(l.empty()) << s.transcript();
            if (l.rfind("move ", 0) == 0) {
                reply = l;
                break;
            }
            seen.push_back(l);
        }
        const std::vector<int> depths = depthsOf(seen);
        ASSERT_FALSE(depths.empty()) << s.transcript();
        EXPECT_EQ(depths.front(), 1) << s.transcript();
        EXPECT_EQ(depths.back(), 7) << s.transcript();
        for (std::size_t i = 1; i < depths.size(); ++i)
            EXPECT_TRUE(depths[i] == depths[i - 1] || depths[i] == depths[i - 1] + 1) << s.transcript();
        game.push_back(moveOf(reply));
        EXPECT_TRUE(legalLine(StartFen, game)) << s.transcript();
        waiting.push_back(threadsWhenIdle(s, int(game.size())));
    }
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0], idle) << s.transcript();
    EXPECT_EQ(waiting[1], idle) << s.transcript();
    quitClean(s);
}

// A search to a time limit wakes the kept helpers and parks them with its
// move: while it thinks the engine has only the search thread and the
// input reader beside the idle ones.
TEST(XboardThreads, TimeLimitWakesTheKeptHelpers) {
    XbSession s(scratch(4));
    const int idle = startGame(s, {"st 3", "post"});
    ASSERT_GE(idle, 1) << s.transcript();
    s.send("usermove e2e4");
    ASSERT_FALSE(s.expect("^ ?[1-9] ", 60).empty()) << s.transcript();
    // Counted until the move comes: never more than the search thread and
    // the input reader beside the idle ones.
    int searching = engineThreads();
    std::string reply;
    for (int polls = 0; reply.empty() && polls < 1000; ++polls) {
        const int n = engineThreads();
        if (n > searching) searching = n;
        reply = s.expect(MoveRe, 0.02);
    }
    ASSERT_FALSE(reply.empty()) << s.transcript();
    EXPECT_TRUE(legalLine(StartFen, {"e2e4", moveOf(reply)})) << s.transcript();
    EXPECT_EQ(searching, idle + 2) << s.transcript();
    EXPECT_EQ(threadsWhenIdle(s, 1), idle) << s.transcript();
    quitClean(s);
}

// ? ends a long search on the engine's own move at once with a move, and
// parks the helpers; quit during such a search ends the program.
TEST(XboardThreads, MoveNowAndQuitDuringSearch) {
    XbSession s(scratch(4));
    const int idle = startGame(s, {"st 600", "post"});
    ASSERT_GE(idle, 1) << s.transcript();
    s.send("usermove e2e4");
    ASSERT_FALSE(s.expect("^ ?[5-9] ", 60).empty()) << s.transcript();
    EXPECT_EQ(threadsReach(idle + 2, 10), idle + 2) << s.transcript();
    s.send("?");
    const std::string reply = s.expect(MoveRe, 10);
    ASSERT_FALSE(reply.empty()) << s.transcript();
    EXPECT_TRUE(legalLine(StartFen, {"e2e4", moveOf(reply)})) << s.transcript();
    EXPECT_EQ(threadsWhenIdle(s, 1), idle) << s.transcript();

    s.send("usermove d2d4");
    ASSERT_FALSE(s.expect("^ ?[3-9] ", 60).empty()) << s.transcript();
    EXPECT_EQ(s.transcript().find("ThreadSanitizer"), std::string::npos) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
}

// Plays the engine (black, pondering on) two moves, to its first Hint;
// returns the hint's move, "" when none came. idle: the threads before.
std::string ponderPrologue(XbSession& s, std::vector<std::string>& game, int& idle) {
    idle = startGame(s, {"hard", "post", "time 30000", "otim 30000"});
    if (idle < 1) return "";
    for (const char* first : {"e2e4", "g1f3"}) {
        game.push_back(first);
        if (!legalLine(StartFen, game)) game.back() = "b1c3";
        s.send("usermove " + game.back());
        const std::string reply = s.expect(MoveRe, 30);
        if (reply.empty()) return "";
        game.push_back(moveOf(reply));
        if (game.size() == 2) idle = threadsWhenIdle(s, 1);
    }
    const std::string hint = s.expect("^Hint: ", 10);
    return hint.empty() ? "" : moveOf(hint);
}

// Pondering with helpers: the ponder search runs on its thread with its
// input reader, beside the idle ones (the three helpers woken). A hit is
// played from the ponder search, a miss searched again; easy ends the
// pondering and parks the helpers.
TEST(XboardThreads, PonderHitAndMiss) {
    for (bool hit : {true, false}) {
        SCOPED_TRACE(hit ? "hit" : "miss");
        XbSession s(scratch(4));
        std::vector<std::string> game;
        int idle = 0;
        const std::string hint = ponderPrologue(s, game, idle);
        ASSERT_FALSE(hint.empty()) << s.transcript();
        ASSERT_GE(idle, 1) << s.transcript();
        ASSERT_FALSE(s.expect("^ ?[1-9] ", 30).empty()) << s.transcript();
        EXPECT_EQ(threadsReach(idle + 2, 10), idle + 2) << s.transcript();
        std::string move = hint;
        if (!hit) {
            move.clear();
            for (const char* m : {"a2a3", "h2h3", "b2b3", "g2g3", "a2a4", "h2h4"}) {
                game.push_back(m);
                const bool ok = m != hint && legalLine(StartFen, game);
                game.pop_back();
                if (ok) {
                    move = m;
                    break;
                }
            }
            ASSERT_FALSE(move.empty());
        }
        s.send("time 29000");
        s.send("otim 29000");
        s.send("usermove " + move);
        game.push_back(move);
        const std::string reply = s.expect(MoveRe, 30);
        ASSERT_FALSE(reply.empty()) << s.transcript();
        game.push_back(moveOf(reply));
        EXPECT_TRUE(legalLine(StartFen, game)) << s.transcript();
        s.send("easy");
        EXPECT_EQ(threadsWhenIdle(s, 2), idle) << s.transcript();
        quitClean(s);
    }
}

// analyze wakes the helpers beside the analysis; exit parks them.
TEST(XboardThreads, AnalysisAndExit) {
    XbSession s(scratch(4));
    const int idle = startGame(s, {"post", "force", "usermove e2e4"});
    ASSERT_GE(idle, 1) << s.transcript();
    s.send("analyze");
    ASSERT_FALSE(s.expect("^ ?[4-9] ", 60).empty()) << s.transcript();
    // The analysis and input threads beside the idle ones.
    EXPECT_EQ(threadsReach(idle + 2, 10), idle + 2) << s.transcript();
    s.send("exit");
    EXPECT_EQ(threadsWhenIdle(s, 3), idle) << s.transcript();
    EXPECT_TRUE(s.absent(MoveRe, 0.3)) << s.transcript();
    quitClean(s);
}

}  // namespace
