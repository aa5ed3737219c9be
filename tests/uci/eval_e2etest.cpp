// eval under UCI through the built engine: the console's score table, line
// for line, and a total; a message in place of the table in check, mated
// or stalemated; refused while a search runs on the position.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_util.h"
#include "support/engine_process.h"
#include "uci/uci_session.h"

namespace vendolino {
namespace {

using testing::UciSession;

// The console's score table for fen: its lines from "Score:" to "King Safety".
std::vector<std::string> consoleTable(const std::string& fen) {
    const std::string dir = testing::makeScratchDir();
    testing::writeFile(dir, "vendolino.ini", testing::UciIni);
    const auto run = testing::runEngine(dir, "console\nsetboard " + fen + "\nscore\nquit\n", 30);
    EXPECT_FALSE(run.timedOut);
    std::vector<std::string> table;
    std::istringstream in(run.out);
    bool inside = false;
    for (std::string l; std::getline(in, l);) {
        const std::size_t at = l.find("Score:");
        if (at != std::string::npos) {
            inside = true;
            l = l.substr(at);
        }
        if (inside) table.push_back(l);
        if (inside && l.rfind("King Safety", 0) == 0) break;
    }
    return table;
}

// The lines eval answers with: everything before the readyok of an isready
// sent after it (blank lines included).
std::vector<std::string> uciEval(UciSession& s, const std::string& fen) {
    s.send("position fen " + fen);
    s.send("eval");
    s.send("isready");
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        for (const std::string& l : s.collect(0.1)) {
            if (l == "readyok") return lines;
            lines.push_back(l);
        }
    }
    ADD_FAILURE() << "no readyok\n" << s.transcript();
    return lines;
}

TEST(UciEval, TheConsolesTableAndATotal) {
    const char* const fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1b2rk1/ppn1ppb1/2pq2p1/4N3/3P1PP1/2N4p/PP1QBP1P/R2R2K1 b - - 1 21",
        "rnb1kbnr/pppp1p1Q/6p1/4p1q1/3PP3/8/PPP2PPP/RNB1KBNR b KQkq - 8 1",
        "8/5pk1/6p1/8/3R4/6PK/5P2/8 b - - 0 1",
    };
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const std::vector<std::string> console = consoleTable(fen);
        ASSERT_EQ(console.size(), 17u);
        const std::vector<std::string> uci = uciEval(s, fen);
        // The table, a blank line, the total.
        ASSERT_EQ(uci.size(), console.size() + 2) << s.transcript();
        for (std::size_t i = 0; i < console.size(); ++i) EXPECT_EQ(uci[i], console[i]);
        EXPECT_EQ(uci[console.size()], "");
        const int score = std::stoi(console[0].substr(std::string("Score:").size()));
        const bool black = std::string(fen).find(" b ") != std::string::npos;
        char total[160];
        std::snprintf(total, sizeof total,
                      "Total: %+d centipawns for %s, the side to move (%+.2f pawns from white's view)", score,
                      black ? "black" : "white", (black ? -score : score) / 100.0);
        EXPECT_EQ(uci.back(), total);
    }
    // The position is as it was: a search from it plays a legal move.
    s.send("go depth 3");
    const std::vector<std::string> lines = s.untilBestMove(30);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    EXPECT_TRUE(testing::legalLine(fens[4], {UciSession::moveOf(lines.back())})) << lines.back();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

TEST(UciEval, InCheckMatedOrStalematedSaysSo) {
    struct Case {
        const char* fen;
        const char* answer;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "No evaluation: white, the side to move, is in check"},
        {"3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "No evaluation: black, the side to move, is checkmated"},
        {"7k/8/6Q1/8/8/8/8/K7 b - - 0 1", "No evaluation: black, the side to move, is stalemated"},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
         "No evaluation: white, the side to move, is checkmated"},
    };
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::vector<std::string> lines = uciEval(s, c.fen);
        EXPECT_EQ(lines, std::vector<std::string>{c.answer}) << s.transcript();
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// While an analysis runs eval leaves it alone and says why; after the
// answer it evaluates the position the search started from.
TEST(UciEval, NotWhileASearchRuns) {
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("position startpos moves e2e4");
    s.send("go infinite");
    ASSERT_FALSE(s.expect("^info depth 3 ", 30).empty()) << s.transcript();
    s.send("eval");
    EXPECT_FALSE(s.expect("^info string eval needs the search stopped first$", 10).empty()) << s.transcript();
    for (const std::string& l : s.collect(0.3)) EXPECT_NE(l.rfind("bestmove", 0), 0u) << l;
    s.send("stop");
    EXPECT_FALSE(s.expect("^bestmove ", 10).empty()) << s.transcript();
    s.send("eval");
    EXPECT_FALSE(s.expect("^Total: [-+][0-9]+ centipawns for black, the side to move", 10).empty())
        << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

}  // namespace
}  // namespace vendolino
