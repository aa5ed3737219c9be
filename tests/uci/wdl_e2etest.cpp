// UCI_ShowWDL through the built engine: the chances in every scored info
// line, after the score and its bound, as the model gives them for the
// root's material; mates and tablebase results decided; the search itself
// the same with the option on or off.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "eval/wdl.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "uci/uci_session.h"

namespace vendolino {
namespace {

using testing::infoLines;
using testing::UciSession;

const std::regex WdlField(" score (cp|mate) (-?[0-9]+)( lowerbound| upperbound)? wdl ([0-9]+) ([0-9]+) ([0-9]+) nodes ");

struct Chances {
    int win, draw, loss;
    // The score before them: "cp" or "mate" and its number.
    std::string kind = "";
    int score = 0;
};

// The wdl field of an info line (right after the score and its bound).
bool chancesOf(const std::string& line, Chances& c) {
    std::smatch m;
    if (!std::regex_search(line, m, WdlField)) return false;
    c = {std::stoi(m[4].str()), std::stoi(m[5].str()), std::stoi(m[6].str()), m[1].str(), std::stoi(m[2].str())};
    return true;
}

// The info line without the fields that vary from run to run (the clock's)
// and without its chances.
std::string searchPart(std::string line) {
    line = std::regex_replace(line, std::regex(" wdl [0-9]+ [0-9]+ [0-9]+"), "");
    line = std::regex_replace(line, std::regex(" nps [0-9]+"), "");
    return std::regex_replace(line, std::regex(" time [0-9]+"), "");
}

int materialOf(const std::string& fen) {
    testing::loadPosition(fen);
    return wdlMaterial();
}

std::vector<std::string> search(UciSession& s, const std::string& fen, const std::string& go) {
    s.send("ucinewgame");
    s.send("position fen " + fen);
    s.send(go);
    return s.untilBestMove(60);
}

// On and off at a fixed depth with one thread: the same lines, moves and
// nodes, the on lines each with the model's chances for their score at the
// root's material; off, no chances anywhere. MultiPV lines get them too.
TEST(UciWdl, DisplayOnlyAndTheModelsChances) {
    struct Case {
        const char* fen;
        const char* go;
        int lines;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "go depth 8", 1},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go depth 6", 1},
        // Black to move, a piece down: the chances are black's.
        {"r1bqkb1r/pppp1ppp/2n5/4p3/2B1n3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 1", "go depth 7", 1},
        {"8/5pk1/6p1/8/3R4/6PK/5P2/r7 w - - 0 1", "go depth 9", 3},
    };
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("setoption name Threads value 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        s.send("setoption name MultiPV value " + std::to_string(c.lines));
        s.send("setoption name UCI_ShowWDL value false");
        const std::vector<std::string> offRun = search(s, c.fen, c.go);
        s.send("setoption name UCI_ShowWDL value true");
        const std::vector<std::string> onRun = search(s, c.fen, c.go);
        ASSERT_FALSE(offRun.empty()) << s.transcript();
        ASSERT_FALSE(onRun.empty()) << s.transcript();
        EXPECT_EQ(onRun.back(), offRun.back());
        // The currmove lines come by the clock; the scored ones by the search.
        const std::vector<std::string> off = infoLines(offRun), on = infoLines(onRun);
        ASSERT_EQ(on.size(), off.size()) << s.transcript();
        const int material = materialOf(c.fen);
        int scored = 0;
        for (std::size_t i = 0; i < on.size(); ++i) {
            EXPECT_EQ(searchPart(on[i]), searchPart(off[i]));
            EXPECT_EQ(off[i].find(" wdl "), std::string::npos) << off[i];
            ++scored;
            Chances w{};
            ASSERT_TRUE(chancesOf(on[i], w)) << on[i];
            EXPECT_EQ(w.win + w.draw + w.loss, 1000) << on[i];
            ASSERT_EQ(w.kind, "cp") << on[i];
            const WinDrawLoss expected = wdlOf(w.score, material);
            EXPECT_EQ(w.win, expected.win) << on[i];
            EXPECT_EQ(w.draw, expected.draw) << on[i];
            EXPECT_EQ(w.loss, expected.loss) << on[i];
        }
        EXPECT_GE(scored, c.lines * 3) << s.transcript();
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// A mate found or suffered is decided: 1000 0 0 for the mating side, 0 0
// 1000 for the mated one, whatever the depth that found it; a mated root,
// with no move at all, too.
TEST(UciWdl, MatesAreDecided) {
    struct Case {
        const char* fen;
        Chances chances;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", {1000, 0, 0}},   // Rd8 mates
        {"3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", {0, 0, 1000}},   // mated already
        {"k7/7p/1K6/8/8/8/8/6R1 b - - 0 1", {0, 0, 1000}},         // Rg8 mates after any move
    };
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("setoption name UCI_ShowWDL value true");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::vector<std::string> lines = infoLines(search(s, c.fen, "go depth 5"));
        ASSERT_FALSE(lines.empty()) << s.transcript();
        int mates = 0;
        for (const std::string& l : lines) {
            Chances w{};
            ASSERT_TRUE(chancesOf(l, w)) << l;
            if (w.kind != "mate") continue;
            ++mates;
            EXPECT_EQ(w.win, c.chances.win) << l;
            EXPECT_EQ(w.draw, c.chances.draw) << l;
            EXPECT_EQ(w.loss, c.chances.loss) << l;
        }
        EXPECT_GT(mates, 0) << s.transcript();
    }
    s.send("setoption name UCI_ShowWDL value maybe");
    EXPECT_FALSE(s.expect("^info string UCI_ShowWDL needs true or false$", 10).empty()) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// A root the tablebases resolve shows the table's result, whatever score
// the search gives its lines: a won KQ v K 1000 0 0, a lost one 0 0 1000,
// and K+B v K, which the model would give the bishop's side chances in,
// 0 1000 0.
TEST(UciWdl, TablebaseRootsShowTheTablesResult) {
    const std::string tables = testing::sharedPath("syzygy");
    if (tables.empty()) GTEST_SKIP() << "no ../shared/syzygy";
    struct Case {
        const char* fen;
        Chances chances;
    };
    const Case cases[] = {
        {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", {1000, 0, 0}},
        {"k7/8/8/2K5/8/8/8/7q w - - 0 1", {0, 0, 1000}},
        {"8/8/8/4k3/8/8/8/KB6 w - - 0 1", {0, 1000, 0}},
        {"8/8/8/4k3/8/8/8/KB6 b - - 0 1", {0, 1000, 0}},
    };
    UciSession s;
    ASSERT_TRUE(s.ready()) << s.transcript();
    s.send("setoption name SyzygyPath value " + tables);
    ASSERT_FALSE(s.expect("^info string Found [0-9]+ tablebases\\.$", 30).empty()) << s.transcript();
    s.send("setoption name UCI_ShowWDL value true");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::vector<std::string> lines = infoLines(search(s, c.fen, "go depth 6"));
        ASSERT_FALSE(lines.empty()) << s.transcript();
        for (const std::string& l : lines) {
            Chances w{};
            ASSERT_TRUE(chancesOf(l, w)) << l;
            EXPECT_EQ(w.win, c.chances.win) << l;
            EXPECT_EQ(w.draw, c.chances.draw) << l;
            EXPECT_EQ(w.loss, c.chances.loss) << l;
        }
    }
    // The model alone would not call the bishop's position a certain draw.
    const WinDrawLoss model = wdlOf(300, 3);
    EXPECT_NE(model.draw, 1000);
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

}  // namespace
}  // namespace vendolino
