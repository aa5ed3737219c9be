// The UCI front end through the built engine: the handshake and options,
// searches with every kind of limit, pondering, perft, and input a GUI
// should never send. Under a ThreadSanitizer build the same sessions check
// the search thread against the command loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/start_fen.h"
#include "uci/uci_session.h"

using vendolino::testing::BestMoveRe;
using vendolino::testing::countMatching;
using vendolino::testing::fieldOf;
using vendolino::testing::infoLines;
using vendolino::testing::pvOf;
using vendolino::testing::InfoRe;
using vendolino::testing::legalLine;
using vendolino::testing::ScratchDir;
using vendolino::testing::UciSession;
using vendolino::testing::XbSession;
using vendolino::testing::StartFen;

namespace {

const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// --- entry and handshake -----------------------------------------------

// The mode prompt has no newline: the protocol's first line must still
// arrive whole, and the options show the settings file's values.
TEST(UciEntry, HandshakeAfterTheBannerListsEveryOption) {
    ScratchDir dir("[ENGINE]\nHashSize=32\nPawnHashSize=4\n[BOOK]\nBook=0\nBookFile=my.bin\n"
                   "[TABLEBASE]\nSyzygy=0\nSyzygyMen=4\n");
    XbSession s(dir.path());
    s.send("uci");
    const std::vector<std::string> expected = {
        "id name vendolino 0.12",
        "id author the vendolino developers",
        "option name Hash type spin default 32 min 4 max 4096",
        "option name Clear Hash type button",
        "option name Ponder type check default false",
        "option name OwnBook type check default false",
        "option name BookFile type string default my.bin",
        "option name SyzygyPath type string default <empty>",
        "option name SyzygyProbeLimit type spin default 4 min 3 max 7",
        "option name Move Overhead type spin default 100 min 0 max 5000",
        "option name Threads type spin default 1 min 1 max 64",
        "option name UCI_Chess960 type check default false",
        "option name MultiPV type spin default 1 min 1 max 256",
        "option name UCI_AnalyseMode type check default false",
        "option name UCI_ShowWDL type check default false",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 1850 min 800 max 1850",
        "option name Skill Level type spin default 20 min 0 max 20",
        "option name Strength Seed type spin default 0 min 0 max 2147483647",
        "uciok",
    };
    const std::string name = s.expect("^id name", 10);
    ASSERT_FALSE(name.empty()) << s.transcript();
    std::vector<std::string> got = {name};
    while (got.back() != "uciok") {
        const std::string line = s.expect(".", 5);
        ASSERT_FALSE(line.empty()) << s.transcript();
        if (line.rfind("info string", 0) == 0) continue;
        got.push_back(line);
    }
    EXPECT_EQ(got, expected) << s.transcript();
    // The banner's prompt line ends where the protocol begins.
    EXPECT_NE(s.transcript().find("< enter 'console' for console mode...\n"), std::string::npos)
        << s.transcript();
    s.send("isready");
    EXPECT_EQ(s.expect("readyok", 5), "readyok");
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// Any line beginning with uci enters the mode and is handled there.
TEST(UciEntry, UcinewgameAtThePromptEntersUciMode) {
    ScratchDir dir;
    XbSession s(dir.path());
    s.send("ucinewgame");
    s.send("isready");
    EXPECT_EQ(s.expect("^readyok$", 10), "readyok") << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// Messages of the engine (tables, tablebases, the time allocation) come as
// info strings: nothing else but protocol lines is printed after entry.
TEST(UciEntry, EveryLineAfterEntryIsAProtocolLine) {
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("setoption name Hash value 8");
    s.send("position startpos moves e2e4");
    s.send("go wtime 2000 btime 2000 winc 10 binc 10");
    ASSERT_FALSE(s.untilBestMove(20).empty()) << s.transcript();
    s.send("go perft 1");
    s.expect("^Nodes searched", 10);
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
    const std::regex protocol("^(info |bestmove |readyok$|uciok$|id |option |[a-h][1-8][a-h][1-8][nbrq]?: [0-9]+$|Nodes searched: [0-9]+$|$)");
    std::string t = s.transcript();
    const std::size_t handshake = t.find("< uciok\n");
    ASSERT_NE(handshake, std::string::npos);
    std::size_t pos = handshake;
    int strings = 0;
    while ((pos = t.find("\n< ", pos)) != std::string::npos) {
        pos += 3;
        const std::string line = t.substr(pos, t.find('\n', pos) - pos);
        EXPECT_TRUE(std::regex_search(line, protocol)) << line;
        strings += line.rfind("info string ", 0) == 0 ? 1 : 0;
    }
    // Hash allocation and the time allocation, at least.
    EXPECT_GE(strings, 2) << t;
    EXPECT_NE(t.find("info string Allocated 8 MB for the Hash Table"), std::string::npos) << t;
}

// --- searches -----------------------------------------------------------

// Fixed depth: one line per completed iteration in UCI form, nodes over
// the whole search (never falling), a legal line from the position given
// with moves, and one answer.
TEST(UciSearch, DepthLimitedSearchPrintsUciInfoLines) {
    UciSession s;
    ASSERT_TRUE(s.ready());
    const std::vector<std::string> moves = {"e2e4", "c7c5", "g1f3"};
    s.send("position startpos moves e2e4 c7c5 g1f3");
    s.send("go depth 5");
    const std::vector<std::string> lines = s.untilBestMove();
    ASSERT_FALSE(lines.empty()) << s.transcript();
    const std::vector<std::string> infos = infoLines(lines);
    ASSERT_GE(infos.size(), 5u) << s.transcript();
    long long lastNodes = -1;
    std::set<long long> depths;
    for (const auto& info : infos) {
        EXPECT_TRUE(std::regex_search(info, std::regex(InfoRe))) << info;
        const long long nodes = fieldOf(info, "nodes");
        EXPECT_GE(nodes, lastNodes) << info;
        lastNodes = nodes;
        depths.insert(fieldOf(info, "depth"));
        std::vector<std::string> line = moves;
        for (const auto& m : pvOf(info)) line.push_back(m);
        EXPECT_TRUE(legalLine(StartFen, line)) << info;
    }
    EXPECT_EQ(depths, (std::set<long long>{1, 2, 3, 4, 5}));
    const std::string best = lines.back();
    EXPECT_TRUE(std::regex_search(best, std::regex(BestMoveRe))) << best;
    // The answer is the last line's first move, and its ponder move the second.
    const std::vector<std::string> pv = pvOf(infos.back());
    ASSERT_GE(pv.size(), 2u);
    EXPECT_EQ(best, "bestmove " + pv[0] + " ponder " + pv[1]);
    EXPECT_EQ(countMatching(s.collect(0.5), "^bestmove"), 0) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// Mate scores in moves, positive for the side that mates and negative for
// the side that is mated; go mate ends the search once it is found.
TEST(UciSearch, MateScoresAndMateLimit) {
    struct Case {
        const char* position;
        const char* go;
        const char* score;
        const char* best;  // regex of the answer
    };
    const Case cases[] = {
        // Scholar's mate on the board: Qxf7 mates at once.
        {"fen r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "go depth 4",
         "mate 1", "^bestmove h5f7"},
        {"fen r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "go mate 1",
         "mate 1", "^bestmove h5f7"},
        // Back-rank mates; a mate in fewer moves than asked for ends go mate.
        {"fen 6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1", "go mate 3", "mate 1", "^bestmove (a1a8|b1b8)"},
        {"fen 6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1 moves a1a2 g8h8", "go depth 6", "mate 1",
         "^bestmove (a2a8|b1b8)"},
        // Every black move walks into the rook's mate.
        {"fen 7k/R7/6K1/1p6/8/8/8/8 b - - 0 1", "go depth 4", "mate -1", "^bestmove (h8g8|b5b4)"},
    };
    for (const Case& c : cases) {
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send(std::string("position ") + c.position);
        s.send(c.go);
        const std::vector<std::string> lines = s.untilBestMove(60);
        ASSERT_FALSE(lines.empty()) << c.position << "\n" << s.transcript();
        const std::vector<std::string> infos = infoLines(lines);
        ASSERT_FALSE(infos.empty()) << s.transcript();
        EXPECT_NE(infos.back().find(std::string(" score ") + c.score + " "), std::string::npos)
            << c.position << " " << c.go << "\n" << s.transcript();
        EXPECT_TRUE(std::regex_search(lines.back(), std::regex(c.best))) << lines.back();
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
}

// Node, time and move limits each end a search by themselves.
TEST(UciSearch, NodeMovetimeAndSearchmovesLimits) {
    UciSession s;
    ASSERT_TRUE(s.ready());
    s.send("position fen " + std::string(Kiwipete));
    s.send("go nodes 20000");
    std::vector<std::string> lines = s.untilBestMove(30);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    // The limit is looked at every 1024 nodes, with the clock.
    ASSERT_FALSE(infoLines(lines).empty()) << s.transcript();
    for (const auto& info : infoLines(lines)) EXPECT_LE(fieldOf(info, "nodes"), 20000 + 1024) << info;

    s.send("position startpos");
    s.send("go movetime 300");
    lines = s.untilBestMove(30);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    ASSERT_FALSE(infoLines(lines).empty()) << s.transcript();
    for (const auto& info : infoLines(lines)) EXPECT_LE(fieldOf(info, "time"), 300) << info;

    s.send("go depth 4 searchmoves a2a3 h2h3");
    lines = s.untilBestMove(30);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    const std::string best = UciSession::moveOf(lines.back());
    EXPECT_TRUE(best == "a2a3" || best == "h2h3") << lines.back();
    ASSERT_FALSE(infoLines(lines).empty()) << s.transcript();
    for (const auto& info : infoLines(lines)) {
        const std::string first = pvOf(info).at(0);
        EXPECT_TRUE(first == "a2a3" || first == "h2h3") << info;
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// The moves of position count for the fifty-move rule as moves played:
// a rook up, but two reversible plies before the hundredth the game is a
// draw whatever White does.
TEST(UciSearch, MovesOfPositionCountForTheFiftyMoveRule) {
    struct Case {
        const char* position;
        bool drawn;
    };
    const Case cases[] = {
        {"fen 8/8/8/8/8/5k2/8/5K1R w - - 0 80 moves h1h2 f3e3", false},
        {"fen 8/8/8/8/8/5k2/8/5K1R w - - 97 80 moves h1h2 f3e3", true},
        {"fen 8/8/8/8/8/5k2/8/5K1R w - - 99 80", true},
    };
    for (const Case& c : cases) {
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send(std::string("position ") + c.position);
        s.send("go depth 4");
        const std::vector<std::string> infos = infoLines(s.untilBestMove());
        ASSERT_FALSE(infos.empty()) << s.transcript();
        const long long cp = fieldOf(infos.back(), "cp");
        if (c.drawn) {
            EXPECT_EQ(cp, 0) << c.position << "\n" << infos.back();
        } else {
            EXPECT_GT(cp, 300) << c.position << "\n" << infos.back();
        }
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
}

// With no legal move the answer is 0000, after stop for an open search.
TEST(UciSearch, NoLegalMoveAnswers0000) {
    const char* const positions[] = {
        "fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // mated
        "fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                               // stalemate
    };
    for (const char* p : positions) {
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send(std::string("position ") + p);
        s.send("go depth 3");
        EXPECT_EQ(s.expect("^bestmove", 10), "bestmove 0000") << s.transcript();
        s.send("go infinite");
        EXPECT_EQ(countMatching(s.collect(0.5), "^bestmove"), 0) << s.transcript();
        s.send("stop");
        EXPECT_EQ(s.expect("^bestmove", 10), "bestmove 0000") << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
}

// --- open searches, isready, stop, ponder ------------------------------

// isready is answered while the search goes on; the answer waits for stop
// and comes once.
TEST(UciSearch, InfiniteSearchAnswersIsreadyAndStopsOnStop) {
    UciSession s;
    ASSERT_TRUE(s.ready());
    s.send("position startpos");
    s.send("go infinite");
    ASSERT_FALSE(s.expect("^info depth 3 ", 20).empty()) << s.transcript();
    s.send("isready");
    std::string line;
    std::vector<std::string> seen;
    while ((line = s.expect(".", 5)) != "readyok" && !line.empty()) seen.push_back(line);
    EXPECT_EQ(line, "readyok") << s.transcript();
    EXPECT_EQ(countMatching(seen, "^bestmove"), 0);
    EXPECT_EQ(countMatching(s.collect(0.5), "^bestmove"), 0) << s.transcript();
    s.send("stop");
    const std::vector<std::string> rest = s.untilBestMove(5);
    ASSERT_FALSE(rest.empty()) << s.transcript();
    EXPECT_TRUE(std::regex_search(rest.back(), std::regex(BestMoveRe))) << rest.back();
    EXPECT_EQ(countMatching(s.collect(0.5), "^bestmove"), 0) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// A search that ends by itself (a single legal move, a depth limit) under
// infinite or ponder still waits for stop or ponderhit.
TEST(UciSearch, OpenSearchThatEndsByItselfWaitsForTheGui) {
    const char* const goes[] = {"go infinite", "go ponder wtime 10000 btime 10000 depth 2"};
    for (const char* go : goes) {
        UciSession s;
        ASSERT_TRUE(s.ready());
        // One legal move: the king must take back.
        s.send("position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1");
        s.send(go);
        EXPECT_EQ(countMatching(s.collect(1.0), "^bestmove"), 0) << go << "\n" << s.transcript();
        s.send(std::string(go).find("ponder") != std::string::npos ? "ponderhit" : "stop");
        EXPECT_EQ(s.expect("^bestmove", 5), "bestmove h1g2") << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
}

// go ponder searches until ponderhit, then on the clocks of its line;
// ponder then stop (a miss) answers at once; the next go starts afresh.
TEST(UciSearch, PonderhitAndPonderMiss) {
    UciSession s;
    ASSERT_TRUE(s.ready());
    s.send("position startpos moves e2e4 e7e5");
    s.send("go ponder wtime 3000 btime 3000 winc 0 binc 0");
    EXPECT_EQ(countMatching(s.collect(1.0), "^bestmove"), 0) << s.transcript();
    s.send("ponderhit");
    // The allocation of 30 s on the clock is a fraction of a second.
    std::vector<std::string> lines = s.untilBestMove(10);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    EXPECT_TRUE(legalLine(StartFen, {"e2e4", "e7e5", UciSession::moveOf(lines.back())}));

    s.send("position startpos moves e2e4 e7e5 g1f3");
    s.send("go ponder wtime 3000 btime 3000");
    EXPECT_EQ(countMatching(s.collect(0.5), "^bestmove"), 0) << s.transcript();
    s.send("stop");
    ASSERT_FALSE(s.expect("^bestmove", 5).empty()) << s.transcript();
    s.send("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5");
    s.send("go depth 3");
    lines = s.untilBestMove(10);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    EXPECT_TRUE(legalLine(StartFen, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5",
                                     UciSession::moveOf(lines.back())}));
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// quit, and the end of input, end the program during a search.
TEST(UciSearch, QuitAndEndOfInputDuringASearch) {
    for (bool close : {false, true}) {
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send("position startpos");
        s.send("go infinite");
        ASSERT_FALSE(s.expect("^info depth 2 ", 20).empty()) << s.transcript();
        if (close)
            s.closeInput();
        else
            s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0) << s.transcript();
    }
}

// An option set while a search runs ends that search first: the table it
// probes, the threads it runs on, the lines it reports and the tablebases
// it may probe change only once it is over. Each row, with one and with
// four threads: go infinite, the option, then exactly one bestmove before
// readyok, and a go afterwards that answers with a legal move.
TEST(UciSearch, SetoptionDuringASearchEndsItFirst) {
    ScratchDir tables("");
    for (int threads : {1, 4}) {
        const std::vector<std::string> options = {
            "setoption name Hash value 32",
            "setoption name Clear Hash",
            std::string("setoption name Threads value ") + (threads == 1 ? "4" : "1"),
            "setoption name MultiPV value 3",
            "setoption name SyzygyPath value " + tables.path(),
        };
        for (const std::string& option : options) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + option);
            UciSession s;
            ASSERT_TRUE(s.ready());
            s.send("setoption name Threads value " + std::to_string(threads));
            s.send("position startpos moves e2e4 e7e5 g1f3");
            s.send("go infinite");
            ASSERT_FALSE(s.expect("^info depth 3 ", 20).empty()) << s.transcript();
            s.send(option);
            s.send("isready");
            std::vector<std::string> seen;
            std::string line;
            while ((line = s.expect(".", 10)) != "readyok" && !line.empty()) seen.push_back(line);
            ASSERT_EQ(line, "readyok") << s.transcript();
            ASSERT_EQ(countMatching(seen, "^bestmove"), 1) << s.transcript();
            std::string best;
            for (const std::string& l : seen)
                if (l.rfind("bestmove", 0) == 0) best = UciSession::moveOf(l);
            EXPECT_TRUE(legalLine(StartFen, {"e2e4", "e7e5", "g1f3", best})) << s.transcript();
            s.send("position startpos moves d2d4");
            s.send("go depth 4");
            const std::vector<std::string> lines = s.untilBestMove(20);
            ASSERT_FALSE(lines.empty()) << s.transcript();
            EXPECT_EQ(countMatching(lines, "^bestmove"), 1) << s.transcript();
            EXPECT_TRUE(legalLine(StartFen, {"d2d4", UciSession::moveOf(lines.back())})) << s.transcript();
            s.send("quit");
            EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
        }
    }
}

// --- perft ---------------------------------------------------------------

TEST(UciPerft, CountsPerRootMoveAndInTotal) {
    struct Case {
        std::string position;
        int depth;
        int rootMoves;
        long long total;
    };
    const Case cases[] = {
        {"startpos", 3, 20, 8902},
        {"fen " + std::string(Kiwipete), 2, 48, 2039},
        {"fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 14, 43238},
        {"startpos moves e2e4 e7e5", 1, 29, 29},
        // Castling and en passant as the GUI sends them: a rook left in its
        // corner, or a pawn taken en passant left on the board, changes the
        // count of the replies.
        {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1c1", 1, 23, 23},
        {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1", 1, 23, 23},
        {"fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8c8", 1, 23, 23},
        {"fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1 moves e5d6", 1, 4, 4},
        // No legal move: nothing below the root.
        {"fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3, 0, 0},
    };
    UciSession s;
    ASSERT_TRUE(s.ready());
    for (const Case& c : cases) {
        s.send("position " + c.position);
        s.send("go perft " + std::to_string(c.depth));
        int roots = 0;
        long long sum = 0;
        std::string line;
        while (!(line = s.expect(".", 30)).empty() && line.rfind("Nodes searched: ", 0) != 0) {
            std::smatch m;
            if (std::regex_match(line, m, std::regex("^[a-h][1-8][a-h][1-8][nbrq]?: ([0-9]+)$"))) {
                ++roots;
                sum += std::atoll(m[1].str().c_str());
            }
        }
        EXPECT_EQ(line, "Nodes searched: " + std::to_string(c.total)) << c.position;
        EXPECT_EQ(roots, c.rootMoves) << c.position;
        EXPECT_EQ(sum, c.total) << c.position;
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// --- options -------------------------------------------------------------

TEST(UciOptions, ValuesAreAppliedClampedOrRefused) {
    struct Case {
        std::string line;
        const char* answer;  // a line that must follow (regex)
    };
    const Case cases[] = {
        {"setoption name Hash value 8", "^info string Allocated 8 MB for the Hash Table$"},
        {"setoption name hash value 2", "^info string hash 2 is out of range, set to 4$"},
        {"setoption name Move Overhead value 99999", "^info string Move Overhead 99999 is out of range, set to 5000$"},
        {"setoption name Hash value lots", "^info string Hash needs a number"},
        {"setoption name Hash", "^info string Hash needs a number"},
        {"setoption name Move Overhead value -5", "^info string Move Overhead -5 is out of range, set to 0$"},
        {"setoption name SyzygyProbeLimit value 9", "^info string SyzygyProbeLimit 9 is out of range, set to 7$"},
        {"setoption name Threads value 65", "^info string Threads 65 is out of range, set to 64$"},
        {"setoption name Threads value 0", "^info string Threads 0 is out of range, set to 1$"},
        {"setoption name OwnBook value maybe", "^info string OwnBook needs true or false$"},
        {"setoption name Colour value red", "^info string unknown option Colour$"},
        {"setoption value 3", "^info string setoption needs a name$"},
        {"setoption name BookFile value " + std::string(120, 'b'),
         "^info string BookFile is longer than 99 characters, unchanged$"},
    };
    UciSession s;
    ASSERT_TRUE(s.ready());
    for (const Case& c : cases) {
        s.send(c.line);
        EXPECT_FALSE(s.expect(c.answer, 5).empty()) << c.line << "\n" << s.transcript();
    }
    // Clear Hash, Ponder and a book that is there are taken without a word.
    s.send("setoption name Clear Hash");
    s.send("setoption name Ponder value true");
    s.send("isready");
    const std::vector<std::string> quiet = {s.expect(".", 5)};
    EXPECT_EQ(quiet.front(), "readyok") << s.transcript();
    // A book that cannot be read is said on standard output, as UCI wants.
    s.send("setoption name OwnBook value true");
    s.send("setoption name BookFile value nothere.bin");
    s.send("position startpos");
    s.send("go wtime 2000 btime 2000");
    EXPECT_FALSE(s.expect("^info string nothere.bin: No such file or directory$", 5).empty()) << s.transcript();
    EXPECT_FALSE(s.expect("^bestmove ", 10).empty()) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// OwnBook with a real book plays the book's move as the answer; setting
// SyzygyPath loads the tables and says how many.
TEST(UciOptions, BookAndTablebasesFromTheSharedData) {
    const std::string shared = vendolino::testing::sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no ../shared: books and tablebases are not there";
    UciSession s;
    ASSERT_TRUE(s.ready());
    s.send("setoption name BookFile value " + shared + "/books/book.bin");
    s.send("setoption name OwnBook value true");
    s.send("position startpos");
    s.send("go wtime 60000 btime 60000");
    const std::vector<std::string> lines = s.untilBestMove(10);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    EXPECT_EQ(countMatching(lines, "^info string book move [a-h][1-8][a-h][1-8]$"), 1) << s.transcript();
    EXPECT_TRUE(infoLines(lines).empty()) << s.transcript();
    EXPECT_TRUE(legalLine(StartFen, {UciSession::moveOf(lines.back())}));

    s.send("setoption name SyzygyPath value " + shared + "/syzygy");
    const std::string found = s.expect("^info string Found [0-9]+ tablebases\\.$", 30);
    ASSERT_FALSE(found.empty()) << s.transcript();
    EXPECT_GT(std::atoi(found.c_str() + std::string("info string Found ").size()), 0) << found;
    // A won KQ v K: the tables keep only winning moves.
    s.send("position fen 8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
    s.send("go depth 3");
    const std::vector<std::string> tb = infoLines(s.untilBestMove(20));
    ASSERT_FALSE(tb.empty()) << s.transcript();
    const bool winning = fieldOf(tb.back(), "cp") > 0 || fieldOf(tb.back(), "mate") > 0;
    EXPECT_TRUE(winning) << tb.back();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// --- input a GUI should not send -----------------------------------------

// None of these may crash, hang, or lose an answer; after them the engine
// still answers and plays from the right position.
TEST(UciBadInput, IgnoredOrAnsweredWithAnInfoString) {
    struct Case {
        std::string line;
        const char* answer;  // regex of an info string that must follow, or null
    };
    const std::string longLine = "position startpos moves" + std::string(200000, ' ') + "e2e4";
    const Case cases[] = {
        {"xyzzy", "^info string unknown command xyzzy$"},
        {"   ", nullptr},
        {std::string("\x01\x02\xff\xfe go", 6), "^info string unknown command \\?\\?"},
        {"go depth", "^info string go depth without a number$"},
        {"go depth -3", "^info string go depth -3 is negative, taken as 0$"},
        {"go wtime abc btime 100", "^info string go wtime without a number$"},
        {"go nodes 100 frobnicate", "^info string go: unknown token frobnicate$"},
        {"go searchmoves e2e5", "^info string searchmoves: e2e5 is not a legal move$"},
        {"go perft 0", "^info string go perft needs a depth of 1 or more$"},
        {"go perft x", "^info string go perft needs a depth of 1 or more$"},
        {"stop", nullptr},
        {"ponderhit", nullptr},
        {"debug sideways", "^info string debug needs on or off$"},
        {"debug on", nullptr},
        {"register later", nullptr},
        {"position", "^info string position needs startpos or fen$"},
        {"position somewhere", "^info string position needs startpos or fen, not somewhere$"},
        {"position startpos tomorrow", "^info string position: unknown token tomorrow$"},
        {"position fen not a fen", "^info string FEN rejected, position unchanged: not a fen$"},
        {longLine, nullptr},
        {"position startpos moves " + std::string(3000, 'x'), "^info string illegal move x+\\.\\.\\.$"},
    };
    UciSession s;
    ASSERT_TRUE(s.ready());
    for (const Case& c : cases) {
        s.send(c.line);
        if (c.answer) {
            EXPECT_FALSE(s.expect(c.answer, 10).empty()) << c.line.substr(0, 80) << "\n" << s.transcript();
        }
        s.send("isready");
        EXPECT_FALSE(s.expect("^readyok$", 10).empty()) << c.line.substr(0, 80) << "\n" << s.transcript();
    }
    // go twice without stop: each go has its answer.
    s.send("position startpos");
    s.send("go infinite");
    s.send("go depth 2");
    const std::vector<std::string> first = s.untilBestMove(10);
    const std::vector<std::string> second = s.untilBestMove(10);
    EXPECT_FALSE(first.empty()) << s.transcript();
    EXPECT_FALSE(second.empty()) << s.transcript();
    EXPECT_EQ(countMatching(s.collect(0.5), "^bestmove"), 0);
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0) << s.transcript();
}

// A move that cannot be played stops the list there; a rejected FEN leaves
// the position as it was. perft 1 tells which position stands.
TEST(UciBadInput, PositionKeepsWhatWasLegal) {
    struct Case {
        std::vector<std::string> lines;
        const char* info;
        int moves;  // legal moves of the position that stands
    };
    const Case cases[] = {
        {{"position startpos moves e2e4 e7e5 e1e3 g1f3"}, "^info string illegal move e1e3: moves applied up to it$", 29},
        {{"position startpos moves e2e4 e7e5 e7e8q"}, "^info string illegal move e7e8q", 29},
        {{"position startpos moves e2e4", "position fen 8/8/8/8/8/8/8/8 w - - 0 1"}, "^info string FEN rejected", 20},
        {{"position startpos moves e2e4", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1"},
         "^info string FEN rejected", 20},
        // Castling and promotion as GUIs write them.
        // (after O-O O-O-O: king g2 f2, two rooks 11 each; the h-file is the
        // black rook's)
        {{"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8"}, nullptr, 24},
        // (king a2 b1 b2, knight b6 c7)
        {{"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n h7g6"}, nullptr, 5},
    };
    for (const Case& c : cases) {
        UciSession s;
        ASSERT_TRUE(s.ready());
        for (const auto& l : c.lines) s.send(l);
        if (c.info) {
            EXPECT_FALSE(s.expect(c.info, 5).empty()) << c.lines.back() << "\n" << s.transcript();
        }
        s.send("go perft 1");
        EXPECT_EQ(s.expect("^Nodes searched", 10), "Nodes searched: " + std::to_string(c.moves))
            << c.lines.back() << "\n" << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
}

}  // namespace
