// Several lines under UCI through the built engine: how many per depth, in
// what order and with what in them, what limits them, how they agree with
// searches of the moves they leave, and the other fields of the info line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/start_fen.h"
#include "uci/uci_session.h"

using vendolino::testing::fieldOf;
using vendolino::testing::InfoRe;
using vendolino::testing::infoLines;
using vendolino::testing::legalLine;
using vendolino::testing::pvOf;
using vendolino::testing::UciSession;
using vendolino::testing::words;
using vendolino::testing::StartFen;

namespace {

const char* const Middlegame = "r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1";
// White mates in two with Qg6.
const char* const MateInTwo = "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1";
// Black's king has a7 alone.
const char* const OneMove = "k7/8/8/8/8/8/1R6/1R4K1 b - - 0 1";

// The legal moves of fen in coordinate text.
std::vector<std::string> legalMoves(const std::string& fen) {
    vendolino::testing::loadPosition(fen);
    vendolino::Mossa moves[vendolino::MAX_CAPTURES + vendolino::MAX_QUIETS];
    int n = 0;
    vendolino::genLegalMoves(moves, n);
    std::vector<std::string> out = vendolino::testing::names(moves, n);
    vendolino::setStartPosition();
    return out;
}

// An info line's score on one scale: mates beyond every centipawn score,
// a shorter mate better, a shorter mate against worse.
long long scoreOf(const std::string& info) {
    const std::vector<std::string> w = words(info);
    for (std::size_t i = 0; i + 2 < w.size(); ++i) {
        if (w[i] != "score") continue;
        const long long v = std::atoll(w[i + 2].c_str());
        if (w[i + 1] == "cp") return v;
        return v > 0 ? 1000000 - v : -1000000 - v;
    }
    ADD_FAILURE() << "no score: " << info;
    return 0;
}

// The lines of each depth, in the order they came.
std::map<long long, std::vector<std::string>> byDepth(const std::vector<std::string>& infos) {
    std::map<long long, std::vector<std::string>> out;
    for (const auto& info : infos) out[fieldOf(info, "depth")].push_back(info);
    return out;
}

// Checks the lines of one depth: multipv 1 ... expected in turn, each
// well formed and legal from fen, first moves all different, scores never
// rising from one line to the next.
void expectLines(const std::string& fen, const std::vector<std::string>& lines, std::size_t expected) {
    ASSERT_EQ(lines.size(), expected) << lines.front();
    std::set<std::string> first;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& info = lines[k];
        EXPECT_TRUE(std::regex_search(info, std::regex(InfoRe))) << info;
        EXPECT_EQ(fieldOf(info, "multipv"), (long long)(k + 1)) << info;
        EXPECT_GE(fieldOf(info, "seldepth"), fieldOf(info, "depth")) << info;
        const std::vector<std::string> pv = pvOf(info);
        ASSERT_FALSE(pv.empty()) << info;
        EXPECT_TRUE(legalLine(fen, pv)) << info;
        first.insert(pv[0]);
        if (k > 0) {
            EXPECT_GE(scoreOf(lines[k - 1]), scoreOf(info)) << lines[k - 1] << "\n" << info;
        }
    }
    EXPECT_EQ(first.size(), lines.size());
}

// Every completed depth prints min(K, legal moves) lines, line 1 first;
// the answer is the last depth's line 1 with its second move to ponder.
TEST(UciMultiPv, EachDepthPrintsItsLinesBestFirst) {
    struct Case {
        const char* fen;
        int depth, lines;
        const char* score;  // line 1's score at the last depth, when fixed
    };
    const Case cases[] = {
        {StartFen, 5, 3, nullptr},     {StartFen, 4, 300, nullptr},  {Middlegame, 5, 3, nullptr},
        {MateInTwo, 4, 3, "mate 2"},   {MateInTwo, 4, 300, "mate 2"}, {OneMove, 5, 3, "cp 0"},
        {OneMove, 5, 300, "cp 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " MultiPV " + std::to_string(c.lines));
        const std::vector<std::string> legal = legalMoves(c.fen);
        const std::size_t expected = std::size_t(c.lines) < legal.size() ? c.lines : legal.size();
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send("setoption name MultiPV value " + std::to_string(c.lines));
        s.send(std::string("position fen ") + c.fen);
        s.send("go depth " + std::to_string(c.depth));
        const std::vector<std::string> lines = s.untilBestMove(60);
        ASSERT_FALSE(lines.empty()) << s.transcript();
        const auto depths = byDepth(infoLines(lines));
        ASSERT_FALSE(depths.empty()) << s.transcript();
        // A single legal move is answered at depth 0 without a search.
        const long long last = legal.size() == 1 ? 0 : c.depth;
        EXPECT_EQ(depths.rbegin()->first, last) << s.transcript();
        for (const auto& [depth, group] : depths) {
            SCOPED_TRACE(depth);
            expectLines(c.fen, group, expected);
        }
        const std::vector<std::string>& top = depths.rbegin()->second;
        if (c.score) {
            EXPECT_NE(top[0].find(std::string(" score ") + c.score + " "), std::string::npos) << top[0];
        }
        const std::vector<std::string> pv = pvOf(top[0]);
        const std::string answer = pv.size() >= 2 ? "bestmove " + pv[0] + " ponder " + pv[1] : "bestmove " + pv[0];
        EXPECT_EQ(lines.back(), answer) << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
}

// A weaker level with several lines prints the lines it searched: every
// depth min(K, legal moves) of them, each a legal line from the root, first
// moves all different, best first; the move it plays is legal. A search of
// several lines at full strength comes first, so that lines left from it
// would show. Two depths as in the first report, then the level's own
// limits.
TEST(UciMultiPv, WeakerLevelPrintsTheLinesItSearched) {
    struct Case {
        const char* fen;
        int lines;
        const char* go;
    };
    // Black's king alone has three moves.
    const char* const KingAlone = "k7/8/8/8/8/8/8/7K b - - 0 1";
    const Case cases[] = {
        {StartFen, 3, "go depth 2"}, {Middlegame, 3, "go depth 2"}, {Middlegame, 4, "go depth 30"},
        {MateInTwo, 3, "go depth 30"}, {KingAlone, 5, "go depth 3"},
    };
    UciSession s;
    ASSERT_TRUE(s.ready());
    s.send("setoption name MultiPV value 3");
    s.send(std::string("position fen ") + MateInTwo);
    s.send("go depth 4");
    ASSERT_FALSE(s.untilBestMove(30).empty()) << s.transcript();
    for (const char* l : {"setoption name Skill Level value 3", "setoption name Strength Seed value 5"}) s.send(l);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " MultiPV " + std::to_string(c.lines) + " " + c.go);
        const std::vector<std::string> legal = legalMoves(c.fen);
        const std::size_t expected = std::size_t(c.lines) < legal.size() ? c.lines : legal.size();
        s.send("setoption name MultiPV value " + std::to_string(c.lines));
        s.send(std::string("position fen ") + c.fen);
        s.send(c.go);
        const std::vector<std::string> lines = s.untilBestMove(60);
        ASSERT_FALSE(lines.empty()) << s.transcript();
        const auto depths = byDepth(infoLines(lines));
        ASSERT_GE(depths.size(), 2u) << s.transcript();
        for (const auto& [depth, group] : depths) {
            SCOPED_TRACE(depth);
            expectLines(c.fen, group, expected);
        }
        const std::string best = UciSession::moveOf(lines.back());
        EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << lines.back();
        if (::testing::Test::HasFailure()) break;
    }
    if (::testing::Test::HasFailure()) ADD_FAILURE() << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// Line 1 of the first depth is the one-line search's first depth, move,
// score and moves: both are the same search of every root move on a
// cleared table in the same order. (Later lines, and later depths, search
// on the table and history the earlier lines left, with the quiescence
// search pruning captures by the window: their scores are the scores of
// those searches, not those of a fresh search of one move.)
TEST(UciMultiPv, LineOneOfTheFirstDepthIsTheOneLineSearch) {
    for (const char* fen : {StartFen, Middlegame, MateInTwo}) {
        SCOPED_TRACE(fen);
        UciSession s;
        ASSERT_TRUE(s.ready());
        std::string first[2];
        for (int i = 0; i < 2; ++i) {
            s.send(i == 0 ? "setoption name MultiPV value 256" : "setoption name MultiPV value 1");
            s.send("ucinewgame");
            s.send(std::string("position fen ") + fen);
            s.send("go depth 1");
            const std::vector<std::string> lines = infoLines(s.untilBestMove(30));
            ASSERT_FALSE(lines.empty()) << s.transcript();
            first[i] = lines[0];
        }
        EXPECT_EQ(fieldOf(first[0], "multipv"), 1) << first[0];
        EXPECT_EQ(scoreOf(first[0]), scoreOf(first[1])) << first[0] << "\n" << first[1];
        EXPECT_EQ(pvOf(first[0]), pvOf(first[1])) << first[0] << "\n" << first[1];
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
}

// searchmoves and the tablebase root filter choose the moves the lines
// come from; more lines than moves give a line per move.
TEST(UciMultiPv, SearchmovesAndTheTablebaseFilterLimitTheLines) {
    UciSession s;
    ASSERT_TRUE(s.ready());
    s.send("setoption name MultiPV value 300");
    s.send("position startpos");
    s.send("go depth 4 searchmoves a2a3 h2h3 e2e4");
    auto depths = byDepth(infoLines(s.untilBestMove(30)));
    ASSERT_EQ(depths.size(), 4u) << s.transcript();
    for (const auto& [depth, group] : depths) {
        expectLines(StartFen, group, 3);
        for (const auto& info : group) EXPECT_TRUE(std::set<std::string>({"a2a3", "h2h3", "e2e4"}).count(pvOf(info)[0])) << info;
    }

    const std::string syzygy = vendolino::testing::sharedPath("syzygy");
    if (syzygy.empty()) GTEST_SKIP() << "no ../shared/syzygy: the tablebase case is left out";
    s.send("setoption name SyzygyPath value " + syzygy);
    ASSERT_FALSE(s.expect("^info string Found [0-9]+ tablebases\\.$", 30).empty()) << s.transcript();
    // A won KQ v K: the moves that leave the queen to be taken draw, and the
    // filter drops them.
    const char* const kqk = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1";
    const std::size_t legal = legalMoves(kqk).size();
    std::size_t kept = 0;
    for (int lines : {300, 3}) {
        SCOPED_TRACE(lines);
        s.send("setoption name MultiPV value " + std::to_string(lines));
        s.send(std::string("position fen ") + kqk);
        s.send("go depth 3");
        depths = byDepth(infoLines(s.untilBestMove(30)));
        ASSERT_FALSE(depths.empty()) << s.transcript();
        const std::vector<std::string>& top = depths.rbegin()->second;
        if (lines == 300) {
            // Every move the filter keeps has its line, and no other.
            kept = top.size();
            EXPECT_LT(kept, legal) << s.transcript();
            EXPECT_GE(kept, 3u) << s.transcript();
        }
        expectLines(kqk, top, lines == 300 ? kept : 3);
        for (const auto& info : top) {
            EXPECT_GE(scoreOf(info), 10000) << info;
            EXPECT_GE(fieldOf(info, "tbhits"), (long long)legal) << info;
        }
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// The fields around the lines: seldepth from the depth on (and past it in
// some line), hashfull in per mille (a small table filled by a long search
// shows at least 200), a depth searched again after a failed window first
// shows its bound, and the root move under search once the search has run
// a second, a few times a second at most.
TEST(UciMultiPv, InfoFieldsBoundsAndCurrentMove) {
    UciSession s;
    ASSERT_TRUE(s.ready());
    s.send(std::string("position fen ") + Middlegame);
    s.send("go depth 6");
    const std::vector<std::string> infos = infoLines(s.untilBestMove(60));
    ASSERT_FALSE(infos.empty()) << s.transcript();
    bool repeated = false, deeper = false;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const std::string& info = infos[i];
        EXPECT_TRUE(std::regex_search(info, std::regex(InfoRe))) << info;
        EXPECT_GE(fieldOf(info, "seldepth"), fieldOf(info, "depth")) << info;
        deeper = deeper || fieldOf(info, "seldepth") > fieldOf(info, "depth");
        EXPECT_LE(fieldOf(info, "hashfull"), 1000) << info;
        EXPECT_EQ(fieldOf(info, "multipv"), -1) << info;
        const bool again = i + 1 < infos.size() && fieldOf(infos[i + 1], "depth") == fieldOf(info, "depth");
        const bool bound = info.find(" lowerbound ") != std::string::npos ||
                           info.find(" upperbound ") != std::string::npos;
        EXPECT_EQ(again, bound) << info;
        repeated = repeated || again;
    }
    EXPECT_TRUE(repeated) << "no failed window in this search: pick another position\n" << s.transcript();
    // The quiescence search goes past the depth of a middlegame line.
    EXPECT_TRUE(deeper) << s.transcript();

    // A small table fills up: in per mille, not per cent.
    s.send("setoption name Hash value 4");
    s.send(std::string("position fen ") + Middlegame);
    s.send("go nodes 2000000");
    const std::vector<std::string> filled = infoLines(s.untilBestMove(120));
    ASSERT_FALSE(filled.empty()) << s.transcript();
    EXPECT_GE(fieldOf(filled.back(), "hashfull"), 200) << filled.back();
    EXPECT_LE(fieldOf(filled.back(), "hashfull"), 1000) << filled.back();
    s.send("setoption name Hash value 16");

    s.send("setoption name MultiPV value 3");
    s.send("setoption name UCI_AnalyseMode value true");
    s.send("position startpos");
    s.send("go infinite");
    const std::vector<std::string> early = s.collect(0.8);
    const std::vector<std::string> later = s.collect(2.2);
    s.send("stop");
    const std::vector<std::string> rest = s.untilBestMove(30);
    ASSERT_FALSE(rest.empty()) << s.transcript();
    const std::regex currmove("^info currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber ([0-9]+)$");
    int seen = 0;
    for (const auto& l : early) EXPECT_FALSE(std::regex_search(l, currmove)) << l;
    for (const auto& l : later) {
        std::smatch m;
        if (!std::regex_search(l, m, currmove)) continue;
        ++seen;
        EXPECT_GE(std::stoi(m[1]), 1) << l;
        EXPECT_LE(std::stoi(m[1]), 20) << l;
    }
    EXPECT_GE(seen, 1) << s.transcript();
    EXPECT_LE(seen, 10) << s.transcript();
    // The single legal move after a deep search: its line reached no ply.
    s.send(std::string("position fen ") + OneMove);
    s.send("go depth 3");
    const std::vector<std::string> forced = infoLines(s.untilBestMove(30));
    ASSERT_EQ(forced.size(), 1u) << s.transcript();
    EXPECT_EQ(fieldOf(forced[0], "seldepth"), 0) << forced[0];
    EXPECT_EQ(fieldOf(forced[0], "multipv"), 1) << forced[0];
    // The option is taken without a word.
    EXPECT_EQ(s.transcript().find("info string UCI_AnalyseMode"), std::string::npos) << s.transcript();
    EXPECT_EQ(s.transcript().find("info string unknown option"), std::string::npos) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// Time limits, pondering and helper threads with several lines: the answer
// is line 1 of the last depth that came out whole.
TEST(UciMultiPv, StopPonderAndThreadsAnswerWithLineOne) {
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(threads);
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send(std::string("setoption name Threads value ") + threads);
        s.send("setoption name MultiPV value 4");
        s.send(std::string("position fen ") + Middlegame);
        for (const char* go : {"go movetime 700", "go ponder wtime 2000 btime 2000", "go infinite"}) {
            SCOPED_TRACE(go);
            s.send(go);
            std::vector<std::string> lines;
            if (std::string(go).find("ponder") != std::string::npos) {
                lines = s.collect(0.4);
                s.send("ponderhit");
            } else if (std::string(go).find("infinite") != std::string::npos) {
                // Depth 5 whole, within a deadline for the whole wait: lines
                // that keep coming must not keep the test waiting.
                const std::regex whole("^info depth 5 .*multipv 4 ");
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (lines.empty() || !std::regex_search(lines.back(), whole)) {
                    const double left =
                        std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
                    ASSERT_GT(left, 0) << "no whole depth 5 within 60 s\n" << s.transcript();
                    const std::string line = s.expect(".", left);
                    ASSERT_FALSE(line.empty()) << s.transcript();
                    lines.push_back(line);
                }
                s.send("stop");
            }
            const std::vector<std::string> rest = s.untilBestMove(30);
            ASSERT_FALSE(rest.empty()) << s.transcript();
            lines.insert(lines.end(), rest.begin(), rest.end());
            const auto depths = byDepth(infoLines(lines));
            ASSERT_FALSE(depths.empty()) << s.transcript();
            const std::vector<std::string>& top = depths.rbegin()->second;
            expectLines(Middlegame, top, 4);
            EXPECT_EQ(UciSession::moveOf(lines.back()), pvOf(top[0]).at(0)) << s.transcript();
        }
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
}

}  // namespace
