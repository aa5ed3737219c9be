// Chess960 through the UCI front end of the built engine: perft of start
// positions and of later positions (castling on both wings, the king or the
// rook already on its target, king and rook changing places) move by move
// against Stockfish's own divide and against the published totals; the
// castling text with UCI_Chess960 off and on; a refused FEN; and the book,
// which plays in Chess960 only from the initial position.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/peers.h"
#include "uci/uci_session.h"

using vendolino::testing::chess960Start;
using vendolino::testing::readFile;
using vendolino::testing::runEngine;
using vendolino::testing::ScratchDir;
using vendolino::testing::UciSession;

namespace {

struct PerftCase {
    std::string position;  // what follows "position "
    int depth;
    long long published;   // the published total, 0 where none is known
    const char* castle;    // a castling move among the root moves, or ""
};

struct Later {
    const char* fen;
    long long published;
    const char* castle;
};

const Later LaterPositions[] = {
    // published positions
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 326672, ""},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 667366, ""},
    {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 273318, ""},
    {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 382958, ""},
    {"1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9", 1171749, ""},
    {"qnbnr1kr/ppp1b1pp/4p3/3p1p2/8/2NPP3/PPP1BPPP/QNB1R1KR w HEhe - 1 9", 824055, ""},
    {"q1bnrkr1/ppppp2p/2n2p2/4b1p1/2NP4/8/PPP1PPPP/QNB1RRKB w ge - 1 9", 732757, ""},
    {"qbn1brkr/ppp1p1p1/2n4p/3p1p2/P7/6PP/QPPPPP2/1BNNBRKR w HFhf - 0 9", 465806, ""},
    {"qn1rbbkr/ppp2p1p/1n1pp1p1/8/3P4/P6P/1PP1PPPK/QNNRBB1R w hd - 2 9", 679699, ""},
    {"qnnbbrkr/1p2ppp1/2pp3p/p7/1P5P/2NP4/P1P1PPP1/Q1NBBRKR w HFhf - 0 9", 0, ""},
    // the king already on g1 (black's on b8 castles onto its g8 rook)
    {"rk4r1/pppq1ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R5KR w HAga - 0 1", 0, "g1h1"},
    // the rook already on f1, in both notations and for either side
    {"1r2kr2/pppppppp/8/8/8/8/PPPPPPPP/1R2KR2 w FBfb - 0 1", 0, "e1f1"},
    {"1r2kr2/pppppppp/8/8/8/8/PPPPPPPP/1R2KR2 b KQkq - 0 1", 0, "e8b8"},
    // king and rook change places; on the open c-file they may not
    {"2rk3r/pppppppp/8/8/8/8/PPPPPPPP/2RK3R w HChc - 0 1", 0, "d1c1"},
    {"2rk3r/pp1ppppp/8/8/8/8/PP1PPPPP/2RK3R w HChc - 0 1", 0, "d1h1"},
    {"2rk3r/pp1ppppp/8/8/8/8/PP1PPPPP/2RK3R b HChc - 0 1", 0, "d8h8"},
    // b1c1 is the short castle, the long one is blocked by the c1 rook
    {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w CAca - 0 1", 0, "b1c1"},
    // an attacked king's path; a queen behind the castling rook
    {"1r2k1r1/8/b7/8/8/8/8/1R2K1R1 w GBgb - 0 1", 0, "e1b1"},
    {"4k3/8/8/8/8/8/8/qRK4R w HB - 0 1", 0, "c1h1"},
    // only the rook crosses the attacked f1
    {"6k1/8/8/8/8/8/5r2/R5KR w HA - 0 1", 0, "g1h1"},
    // K and Q beside two rooks of one wing: the outer rook's right, blocked
    // by the inner one
    {"1k6/8/8/8/8/8/8/1KR4R w K - 0 1", 0, ""},
    {"1k6/8/8/8/8/8/8/R4RK1 w Q - 0 1", 0, ""},
    // promotions taking castling rooks, en passant, pawns on the king's path
    {"r3kr2/1P4P1/8/8/3pP3/8/1p4p1/R3KR2 b KQkq e3 0 1", 0, ""},
};

std::vector<PerftCase> perftCases() {
    std::vector<PerftCase> cases;
    // twelve start positions, the standard one among them, and double ones
    for (int n : {0, 1, 100, 191, 300, 359, 518, 600, 707, 800, 850, 959})
        cases.push_back({"fen " + chess960Start(n, n) + " 0 1", 4, 0, ""});
    cases.push_back({"fen " + chess960Start(5, 900) + " 0 1", 4, 0, ""});
    cases.push_back({"fen " + chess960Start(959, 959) + " 0 1", 5, 0, ""});
    for (const Later& l : LaterPositions) cases.push_back({std::string("fen ") + l.fen, 4, l.published, l.castle});
    // on from castling moves given as the king taking its rook
    cases.push_back({"fen rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w CAca - 0 1 moves b1c1 b8c8", 5, 0, ""});
    cases.push_back({std::string("fen ") + LaterPositions[10].fen + " moves g1h1 b8g8", 4, 0, ""});
    cases.push_back({"fen nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1", 5, 0, "f1g1"});
    return cases;
}

// The divides of every "go perft" in an output, in order: move, count.
std::vector<std::map<std::string, long long>> divides(const std::string& out) {
    static const std::regex Move("^([a-h][1-8][a-h][1-8][nbrq]?): ([0-9]+)$");
    std::vector<std::map<std::string, long long>> all(1);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, Move))
            all.back()[m[1]] = std::stoll(m[2]);
        else if (line.rfind("Nodes searched", 0) == 0)
            all.emplace_back();
    }
    all.pop_back();
    return all;
}

long long total(const std::map<std::string, long long>& divide) {
    long long sum = 0;
    for (const auto& [move, n] : divide) sum += n;
    return sum;
}

std::string perftInput(const std::vector<PerftCase>& cases) {
    std::string input = "setoption name UCI_Chess960 value true\n";
    for (const PerftCase& c : cases)
        input += "position " + c.position + "\ngo perft " + std::to_string(c.depth) + "\n";
    return input + "quit\n";
}

// Lines until bestmove; the move of the bestmove line.
std::string bestMove(UciSession& s, const std::string& position, const std::string& go,
                     std::vector<std::string>* lines = nullptr) {
    s.send("position " + position);
    s.send(go);
    const std::vector<std::string> got = s.untilBestMove(60);
    if (lines) *lines = got;
    return got.empty() ? "" : UciSession::moveOf(got.back());
}

}  // namespace

TEST(Chess960Uci, PerftMatchesStockfishMoveByMove) {
    if (!vendolino::testing::haveStockfish())
        GTEST_SKIP() << "stockfish (Debian package) is not installed and cannot be";
    const std::vector<PerftCase> cases = perftCases();
    const std::string input = perftInput(cases);
    ScratchDir dir;
    const auto ours = runEngine(dir.path(), "uci\n" + input, 600);
    ASSERT_FALSE(ours.timedOut);
    vendolino::testing::writeFile(dir.path(), "stockfish.in", input);
    std::string peer;
    ASSERT_EQ(vendolino::testing::runIn(dir.path(), std::string(vendolino::testing::Stockfish) + " < stockfish.in",
                                        peer),
              0)
        << peer;
    const auto a = divides(ours.out), b = divides(peer);
    ASSERT_EQ(a.size(), cases.size()) << ours.out;
    ASSERT_EQ(b.size(), cases.size()) << peer;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].position);
        EXPECT_EQ(a[i], b[i]);
        EXPECT_GT(total(a[i]), 0);
        if (cases[i].published) {
            EXPECT_EQ(total(a[i]), cases[i].published);
        }
        if (*cases[i].castle) {
            EXPECT_EQ(a[i].count(cases[i].castle), 1u);
        }
    }
}

// Castling goes out and comes in as the king's two-square move with
// UCI_Chess960 off and as the king taking its rook with it on, in the
// principal variation as in bestmove.
TEST(Chess960Uci, CastlingTextFollowsTheOption) {
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    const std::string standard = "fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    EXPECT_EQ(bestMove(s, standard, "go depth 3 searchmoves e1g1"), "e1g1");
    s.send("position " + standard + " moves e1h1");
    EXPECT_FALSE(s.expect("^info string illegal move e1h1: moves applied up to it$", 10).empty());
    s.send("setoption name UCI_Chess960 value true");
    std::vector<std::string> lines;
    EXPECT_EQ(bestMove(s, standard, "go depth 3 searchmoves e1h1", &lines), "e1h1");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find(" pv e1h1"), std::string::npos) << lines[lines.size() - 2];
    // b1c1 is the short castle; after it the long one of black is b8a8
    const std::string wide = "fen rkr5/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w KQkq - 0 1";
    EXPECT_EQ(bestMove(s, wide, "go depth 2 searchmoves b1a1"), "b1a1");
    EXPECT_EQ(bestMove(s, wide + " moves b1a1", "go depth 2 searchmoves b8c8"), "b8c8");
    // a mate by castling
    EXPECT_EQ(bestMove(s, "fen 2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1", "go depth 3"), "b1a1");
    s.send("setoption name UCI_Chess960 value false");
    EXPECT_EQ(bestMove(s, standard + " moves e1g1", "go depth 1 searchmoves e8c8"), "e8c8");
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// A FEN with a right whose rook is not there is refused with the usual
// line, and the game before it goes on: its castling included.
TEST(Chess960Uci, RefusedFenLeavesTheGame) {
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("setoption name UCI_Chess960 value true");
    s.send("position fen rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq - 0 1 moves a2a3 a7a6");
    for (const char* bad : {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "4k3/8/8/8/8/8/8/R3K2R w G - 0 1",
                            "4k3/8/8/8/8/8/4K3/R6R w A - 0 1"}) {
        s.send(std::string("position fen ") + bad);
        EXPECT_FALSE(s.expect(std::string("^info string FEN rejected, position unchanged: ") + bad + "$", 10).empty())
            << s.transcript();
    }
    s.send("go perft 1");
    const std::string castle = s.expect("^b1c1: ", 10);
    EXPECT_EQ(castle, "b1c1: 1") << s.transcript();
    EXPECT_EQ(s.expect("^Nodes searched: ", 10), "Nodes searched: 23") << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// The book answers the initial position in Chess960 too, and nothing else
// of a Chess960 game.
TEST(Chess960Uci, BookOnlyFromTheInitialPosition) {
    const std::string book = vendolino::testing::sharedPath("books/book.bin");
    if (book.empty()) GTEST_SKIP() << "no ../shared/books/book.bin";
    UciSession s("[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=1\nRandBook=0\nBookFile=\"" + book +
                 "\"\n[TABLEBASE]\nSyzygy=0\n");
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("setoption name UCI_Chess960 value true");
    std::vector<std::string> lines;
    bestMove(s, "startpos", "go wtime 60000 btime 60000", &lines);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    EXPECT_EQ(lines.front().rfind("info string book move ", 0), 0u) << lines.front();
    bestMove(s, "fen " + chess960Start(518, 518) + " 0 1 moves e2e4", "go wtime 60000 btime 60000", &lines);
    ASSERT_FALSE(lines.empty()) << s.transcript();
    EXPECT_EQ(lines.front().rfind("info string book move ", 0), 0u) << lines.front();
    for (int n : {0, 359, 959}) {
        bestMove(s, "fen " + chess960Start(n, n) + " 0 1", "go wtime 60000 btime 60000", &lines);
        ASSERT_FALSE(lines.empty()) << s.transcript();
        for (const std::string& l : lines) EXPECT_EQ(l.find("book move"), std::string::npos) << l;
    }
    // A game that starts after 1.e4, a position the book has (as standard
    // chess shows), and on from there: no book move in Chess960, whose
    // book covers only games from the initial position.
    const std::string afterE4 = "fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    for (const char* moves : {"", " moves e7e5 g1f3"}) {
        SCOPED_TRACE(moves);
        for (const char* chess960 : {"false", "true"}) {
            s.send(std::string("setoption name UCI_Chess960 value ") + chess960);
            bestMove(s, afterE4 + moves, "go wtime 60000 btime 60000", &lines);
            ASSERT_FALSE(lines.empty()) << s.transcript();
            const bool fromBook = lines.front().rfind("info string book move ", 0) == 0;
            EXPECT_EQ(fromBook, chess960[0] == 'f') << s.transcript();
        }
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}
