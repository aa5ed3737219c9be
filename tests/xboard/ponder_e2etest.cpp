// Pondering and analysis transcripts: the opponent's replies are sent while
// the engine thinks on its time, as a GUI does. Under a ThreadSanitizer
// build the same transcripts also check that no race report appears.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/start_fen.h"
#include "support/xb_session.h"

using vendolino::testing::legalLine;
using vendolino::testing::moveOf;
using vendolino::testing::XbSession;
using vendolino::testing::StartFen;

namespace {

const char* const MoveRe = "^move [a-h][1-8][a-h][1-8]";
const char* const ThinkingRe = "^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ ";

std::string scratch(int safePly, int maxDepth = 64) {
    const std::string dir = vendolino::testing::makeScratchDir();
    vendolino::testing::writeFile(
        dir, "vendolino.ini",
        "[ENGINE]\nHashSize=16\nPawnHashSize=4\nsafePly=" + std::to_string(safePly) +
            "\nMaxDepth=" + std::to_string(maxDepth) +
            "\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n");
    return dir;
}

// A legal move after the line, other than avoid.
std::string someMove(const char* fen, std::vector<std::string> line, const std::string& avoid) {
    for (const char* m : {"a2a3", "h2h3", "a7a6", "h7h6", "b2b3", "g7g6", "g2g3", "b7b6", "a3a4",
                          "h3h4", "a6a5", "h6h5", "c2c3", "f7f6", "f2f3", "c7c6"}) {
        if (m == avoid) continue;
        line.push_back(m);
        if (legalLine(fen, line)) return m;
        line.pop_back();
    }
    return "";
}

// Drives a game in which the engine plays black until it ponders.
struct PonderGame {
    explicit PonderGame(const std::string& dir) : s(dir) {}

    // Returns the ponder move of the Hint line ("" when none came).
    std::string startPondering() {
        s.send("xboard");
        s.send("protover 2");
        s.expect("^feature .*done=1", 10);
        for (const char* l : {"new", "hard", "post", "time 30000", "otim 30000"}) s.send(l);
        line = {"e2e4"};
        s.send("usermove e2e4");
        const std::string first = s.expect(MoveRe, 30);
        if (first.empty()) return "";
        line.push_back(moveOf(first));
        const std::string second = someMove(StartFen, line, "");
        line.push_back(second);
        s.send("time 29000");
        s.send("otim 29000");
        s.send("usermove " + second);
        return ponderHint();
    }

    // The same from fen with black to move: the engine moves, the opponent
    // answers with reply, and the engine moves again and ponders.
    std::string startPonderingFrom(const char* setup, const char* reply) {
        fen = setup;
        s.send("xboard");
        s.send("protover 2");
        s.expect("^feature ", 10);
        for (const std::string& l : std::vector<std::string>{
                 "new", "hard", "post", "time 30000", "otim 30000", "setboard " + fen, "go"})
            s.send(l);
        line.clear();
        const std::string first = s.expect(MoveRe, 30);
        if (first.empty()) return "";
        line.push_back(moveOf(first));
        line.push_back(reply);
        s.send(std::string("usermove ") + reply);
        return ponderHint();
    }

    // The engine's move and the Hint line after it.
    std::string ponderHint() {
        const std::string reply = s.expect(MoveRe, 30);
        if (reply.empty()) return "";
        line.push_back(moveOf(reply));
        const std::string hint = s.expect("^Hint: ", 10);
        return hint.empty() ? "" : moveOf(hint);
    }

    void checkClean() {
        EXPECT_EQ(s.transcript().find("ThreadSanitizer"), std::string::npos) << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(20), 0) << s.transcript();
    }

    XbSession s;
    std::string fen = StartFen;
    std::vector<std::string> line;
};

}  // namespace

// The opponent plays the expected move while the ponder search is below
// safePly: the search goes on with freshly allocated time and its move is
// played. Clock lines during pondering are applied without ending it.
TEST(XboardPonder, HitBelowSafePly) {
    PonderGame g(scratch(64));
    const std::string hint = g.startPondering();
    ASSERT_FALSE(hint.empty()) << g.s.transcript();
    EXPECT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();
    g.s.send("time 28000");
    g.s.send("otim 28000");
    // The search prints a thinking line in pieces, so a line from the input
    // thread may land behind the head of one: no anchors here.
    EXPECT_FALSE(g.s.expect("#DEBUG time:28000$", 5).empty()) << g.s.transcript();
    EXPECT_FALSE(g.s.expect("#DEBUG otim:28000$", 5).empty()) << g.s.transcript();
    EXPECT_TRUE(g.s.absent(MoveRe, 1.0)) << g.s.transcript();
    g.s.send("usermove " + hint);
    EXPECT_FALSE(g.s.expect("^#DEBUG moves: ", 10).empty()) << g.s.transcript();
    const std::string reply = g.s.expect(MoveRe, 30);
    ASSERT_FALSE(reply.empty()) << g.s.transcript();
    g.line.push_back(hint);
    g.line.push_back(moveOf(reply));
    EXPECT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();
    g.checkClean();
}

// With the ponder search at safePly or deeper the engine answers the
// expected move at once with the ponder search's move, without a new
// allocation of time.
TEST(XboardPonder, HitAtSafePly) {
    PonderGame g(scratch(2));
    const std::string hint = g.startPondering();
    ASSERT_FALSE(hint.empty()) << g.s.transcript();
    ASSERT_FALSE(g.s.expect("^ *[3-9] ", 20).empty()) << g.s.transcript();
    g.s.send("usermove " + hint);
    std::string reply;
    for (;;) {
        const std::string l = g.s.expect(".", 20);
        ASSERT_FALSE(l.empty()) << g.s.transcript();
        EXPECT_NE(l.substr(0, 13), "#DEBUG moves:") << g.s.transcript();
        if (l.rfind("move ", 0) == 0) {
            reply = l;
            break;
        }
    }
    g.line.push_back(hint);
    g.line.push_back(moveOf(reply));
    EXPECT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();
    g.checkClean();
}

// After a ponder miss the engine must have taken the pondered move back and
// made the opponent's: the opponent's piece moves on from where the missed
// move put it, which is legal only on the right board. The engine's reply
// to the miss must be legal there too. False when the reply took the piece
// (no onward move is legal), with the test skipped.
bool missThenOnward(PonderGame& g, const std::string& miss, const std::vector<std::string>& onward) {
    g.s.send("usermove " + miss);
    const std::string reply = g.s.expect(MoveRe, 30);
    EXPECT_FALSE(reply.empty()) << g.s.transcript();
    if (reply.empty()) return true;
    g.line.push_back(miss);
    g.line.push_back(moveOf(reply));
    EXPECT_TRUE(legalLine(g.fen, g.line)) << g.s.transcript();
    std::string next;
    for (const auto& m : onward) {
        std::vector<std::string> line = g.line;
        line.push_back(m);
        if (legalLine(g.fen, line)) {
            next = m;
            break;
        }
    }
    if (next.empty()) return false;
    // force ends any pondering, so that the main loop reads the move and
    // tests it on its own board.
    g.s.send("force");
    g.s.send("usermove " + next);
    EXPECT_TRUE(g.s.absent("^Illegal move", 0)) << g.s.transcript();
    g.s.send("go");
    const std::string answer = g.s.expect(MoveRe, 30);
    EXPECT_FALSE(answer.empty()) << g.s.transcript();
    g.line.push_back(next);
    g.line.push_back(moveOf(answer));
    EXPECT_TRUE(legalLine(g.fen, g.line)) << g.s.transcript();
    return true;
}

// Another move than the expected one: the pondered move is taken back and
// the engine searches the real position. A knight leaves its square, then
// moves on from there. (A miss taken for a hit would leave the pondered
// move on the board.)
TEST(XboardPonder, Miss) {
    PonderGame g(scratch(64));
    const std::string hint = g.startPondering();
    ASSERT_FALSE(hint.empty()) << g.s.transcript();
    struct Knight {
        const char* out;
        std::vector<std::string> onward;
    };
    const Knight knights[] = {{"g1f3", {"f3g5", "f3e5", "f3d4", "f3h4", "f3g1"}},
                              {"b1c3", {"c3b5", "c3d5", "c3e4", "c3a4", "c3b1"}},
                              {"g1h3", {"h3g5", "h3f4", "h3g1"}},
                              {"b1a3", {"a3b5", "a3c4", "a3b1"}}};
    const Knight* knight = nullptr;
    for (const auto& k : knights) {
        std::vector<std::string> line = g.line;
        line.push_back(k.out);
        if (k.out != hint && legalLine(StartFen, line)) {
            knight = &k;
            break;
        }
    }
    ASSERT_NE(knight, nullptr) << g.s.transcript();
    if (!missThenOnward(g, knight->out, knight->onward))
        GTEST_SKIP() << "the reply took the knight\n" << g.s.transcript();
    g.checkClean();
}

// The same row with a promotion: the engine ponders on the pawn queening
// and the opponent takes a knight instead. The hit check compares the whole
// move, promotion letter included, so this is a miss, and the knight (not a
// queen) then jumps on from b8.
TEST(XboardPonder, MissByPromotionPiece) {
    PonderGame g(scratch(64, 6));
    const std::string hint =
        g.startPonderingFrom("6k1/5pp1/1P5p/8/8/8/5PPP/6K1 b - - 0 1", "b6b7");
    ASSERT_EQ(hint, "b7b8q") << g.s.transcript();
    if (!missThenOnward(g, "b7b8n", {"b8c6", "b8d7", "b8a6"}))
        GTEST_SKIP() << "the reply took the knight\n" << g.s.transcript();
    g.checkClean();
}

// easy ends pondering without a move; the next opponent move is searched
// and no further pondering follows.
TEST(XboardPonder, EasyDuringPondering) {
    PonderGame g(scratch(64));
    const std::string hint = g.startPondering();
    ASSERT_FALSE(hint.empty()) << g.s.transcript();
    g.s.send("easy");
    g.s.send("ping 9");
    EXPECT_EQ(g.s.expect("^pong", 10), "pong 9");
    EXPECT_TRUE(g.s.absent(MoveRe, 0.5)) << g.s.transcript();
    g.s.send("usermove " + hint);
    const std::string reply = g.s.expect(MoveRe, 30);
    ASSERT_FALSE(reply.empty()) << g.s.transcript();
    g.line.push_back(hint);
    g.line.push_back(moveOf(reply));
    EXPECT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();
    EXPECT_TRUE(g.s.absent("^Hint:", 1.0)) << g.s.transcript();
    g.checkClean();
}

// new during pondering starts a new game at once.
TEST(XboardPonder, NewDuringPondering) {
    PonderGame g(scratch(64));
    ASSERT_FALSE(g.startPondering().empty()) << g.s.transcript();
    g.s.send("new");
    g.s.send("time 30000");
    g.s.send("otim 30000");
    g.s.send("usermove d2d4");
    const std::string reply = g.s.expect(MoveRe, 30);
    ASSERT_FALSE(reply.empty()) << g.s.transcript();
    EXPECT_TRUE(legalLine(StartFen, {"d2d4", moveOf(reply)})) << g.s.transcript();
    g.checkClean();
}

// The game's end and the GUI's game commands do not wait for the ponder
// search: result stops it without a word and nothing more is searched,
// quit ends the program.
TEST(XboardPonder, ResultAndQuitDuringPondering) {
    PonderGame g(scratch(64));
    ASSERT_FALSE(g.startPondering().empty()) << g.s.transcript();
    g.s.send("ping 4");
    EXPECT_FALSE(g.s.expect("pong 4$", 5).empty()) << g.s.transcript();
    g.s.send("result 1-0 {White resigns}");
    // Answered by the command loop once the ponder search has ended.
    g.s.send("ping 5");
    const std::size_t from = g.s.transcript().size();
    ASSERT_FALSE(g.s.expect("pong 5$", 10).empty()) << g.s.transcript();
    EXPECT_EQ(g.s.transcript().find("< Error", from), std::string::npos) << g.s.transcript();
    EXPECT_TRUE(g.s.absent(std::string(ThinkingRe) + "|^Hint:|^Error", 1.0)) << g.s.transcript();
    g.s.send("white");
    EXPECT_TRUE(g.s.absent(MoveRe, 1.0)) << g.s.transcript();
    g.checkClean();
}

// remove while the engine ponders: the ponder search ends, the pondered
// move leaves the stack, and the opponent's move and the engine's before it
// are taken back; the engine neither moves nor thinks until the opponent
// plays another move there, whose reply is legal on that board.
TEST(XboardPonder, RemoveDuringPondering) {
    PonderGame g(scratch(64));
    ASSERT_FALSE(g.startPondering().empty()) << g.s.transcript();
    g.s.send("remove");
    g.s.send("ping 6");
    ASSERT_FALSE(g.s.expect("pong 6$", 10).empty()) << g.s.transcript();
    EXPECT_TRUE(g.s.absent(std::string(ThinkingRe) + "|^Hint:|^Error|^move ", 1.5)) << g.s.transcript();
    const std::string removed = g.line[2];
    g.line.resize(2);
    const std::string other = someMove(StartFen, g.line, removed);
    ASSERT_FALSE(other.empty());
    g.line.push_back(other);
    g.s.send("time 29000");
    g.s.send("otim 29000");
    g.s.send("usermove " + other);
    const std::string reply = g.s.expect(MoveRe, 30);
    ASSERT_FALSE(reply.empty()) << g.s.transcript();
    g.line.push_back(moveOf(reply));
    EXPECT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();
    EXPECT_EQ(g.s.transcript().find("Illegal move"), std::string::npos) << g.s.transcript();
    g.checkClean();
}

// The settings of later searches sent while the engine ponders are held:
// the ponder search goes on (a ping is still answered at once, before
// them), and once the opponent's move ends it they are applied in the
// order sent, before that move is searched. A time or otim behind them
// waits too (a level sets both clocks). A hit behind held lines is
// searched again with them. What the search for the move shows of them:
// its depth, its thinking lines, its allocation, its time.
TEST(XboardPonder, SettingsSentWhilePonderingApplyToTheNextSearch) {
    struct Observed {
        int deepest = 0;       // deepest thinking line
        int thinking = 0;      // thinking lines
        int lastTime = -1;     // centiseconds of the last thinking line
        int divisor = 0, allocated = -1;  // of the "#DEBUG moves:" line
    };
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool hit;
        bool (*check)(const Observed&);
    };
    const Case cases[] = {
        {"sd, miss", {"sd 3"}, false, [](const Observed& o) { return o.deepest == 3; }},
        {"sd, hit", {"sd 3"}, true, [](const Observed& o) { return o.deepest == 3; }},
        {"nopost", {"accepted ping", "nopost", "rejected playother"}, false,
         [](const Observed& o) { return o.thinking == 0; }},
        // 30000 after 40 moves in 60 minutes with 5 s: 299 s over 20 - 5 + 105
        // moves to go, and the increment.
        {"level then clocks", {"level 40 60 5", "time 30000", "otim 29000"}, false,
         [](const Observed& o) { return o.divisor == 120 && o.allocated == 29900 / 120 + 500; }},
        // an hour each: a search of half a minute but for st
        {"st", {"time 360000", "otim 360000", "st 1"}, false,
         [](const Observed& o) { return o.lastTime >= 0 && o.lastTime <= 300; }},
        {"st then clocks, hit", {"st 1", "time 360000", "otim 360000"}, true,
         [](const Observed& o) {
             return o.divisor == 125 && o.allocated == 359900 / 125 && o.lastTime >= 0 && o.lastTime <= 300;
         }},
    };
    const std::regex thinking(R"(^ *([0-9]+) +-?[0-9]+ +([0-9]+) +[0-9]+ )");
    const std::regex allocation(R"(^#DEBUG moves: [0-9]+ move speed: ([0-9]+)  allocated time: ([0-9]+))");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PonderGame g(scratch(64));
        const std::string hint = g.startPondering();
        ASSERT_FALSE(hint.empty()) << g.s.transcript();
        for (const std::string& l : c.lines) g.s.send(l);
        g.s.send("ping 8");
        // The ponder search runs on: its input reader answers the ping, and
        // the held lines have not been carried out yet.
        std::vector<std::string> before;
        for (;;) {
            const std::string l = g.s.expect(".", 10);
            ASSERT_FALSE(l.empty()) << g.s.transcript();
            if (std::regex_search(l, std::regex("pong 8$"))) break;
            before.push_back(l);
        }
        const std::regex applied("#DEBUG (depth|level|movetime):");
        for (const std::string& l : before) EXPECT_FALSE(std::regex_search(l, applied)) << g.s.transcript();
        const std::string move = c.hit ? hint : someMove(StartFen, g.line, hint);
        ASSERT_FALSE(move.empty());
        g.s.send("usermove " + move);
        g.line.push_back(move);
        Observed o;
        std::string reply;
        while (reply.empty()) {
            const std::string l = g.s.expect(".", 20);
            ASSERT_FALSE(l.empty()) << g.s.transcript();
            std::smatch m;
            if (l.rfind("move ", 0) == 0) {
                reply = moveOf(l);
            } else if (std::regex_search(l, m, thinking)) {
                ++o.thinking;
                o.deepest = std::max(o.deepest, std::stoi(m[1]));
                o.lastTime = std::stoi(m[2]);
            } else if (std::regex_search(l, m, allocation)) {
                // The search for the move starts here: a thinking line before
                // it is the ponder search's last, printed before the move
                // reached it.
                o = Observed{};
                o.divisor = std::stoi(m[1]);
                o.allocated = std::stoi(m[2]);
            }
        }
        EXPECT_TRUE(c.check(o)) << "depth " << o.deepest << ", " << o.thinking << " lines, last at "
                                << o.lastTime << ", speed " << o.divisor << ", allocated " << o.allocated
                                << "\n" << g.s.transcript();
        g.line.push_back(reply);
        EXPECT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();
        EXPECT_EQ(g.s.transcript().find("< Error"), std::string::npos) << g.s.transcript();
        g.checkClean();
    }
}

// A ponder search that reached its depth limit leaves the reader waiting;
// the expected move then gets the ponder search's answer at once.
TEST(XboardPonder, SearchEndedByItself) {
    PonderGame g(scratch(2, 4));
    const std::string hint = g.startPondering();
    ASSERT_FALSE(hint.empty()) << g.s.transcript();
    ASSERT_FALSE(g.s.expect("^ *4 ", 20).empty()) << g.s.transcript();
    g.s.send("time 28000");
    EXPECT_EQ(g.s.expect("^#DEBUG time:", 5), "#DEBUG time:28000");
    g.s.send("usermove " + hint);
    const std::string reply = g.s.expect(MoveRe, 10);
    ASSERT_FALSE(reply.empty()) << g.s.transcript();
    g.line.push_back(hint);
    g.line.push_back(moveOf(reply));
    EXPECT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();
    g.checkClean();
}

// analyze prints thinking lines while reading commands. The GUI's analysis
// mode sends the game's moves and takebacks: the analysis goes on with the
// new position and the engine never plays a move of its own. exit ends it
// and the engine keeps answering; end of input ends the program.
TEST(XboardAnalysis, AnalyzeMovesAndExit) {
    XbSession s(scratch(10));
    s.send("xboard");
    s.send("protover 2");
    s.expect("^feature .*done=1", 10);
    const std::string thinking = "^ *[3-9] +-?[0-9]+ +[0-9]+ +[0-9]+ ";
    for (const char* l : {"new", "force", "post", "analyze"}) s.send(l);
    ASSERT_FALSE(s.expect(thinking, 20).empty()) << s.transcript();
    s.send(".");
    s.send("usermove e2e4");
    // Thinking lines for black now: the first move of the line is legal
    // after 1.e4.
    for (int i = 0; i < 3; ++i) {
        const std::string l = s.expect(thinking + "[a-h][1-8][a-h][1-8]", 20);
        ASSERT_FALSE(l.empty()) << s.transcript();
        const std::string first = l.substr(l.find_first_of("abcdefgh"), 4);
        if (legalLine(StartFen, {"e2e4", first})) break;
        ASSERT_LT(i, 2) << "no line for black after 1.e4\n" << s.transcript();
    }
    s.send("undo");
    s.send("usermove d2d4");
    ASSERT_FALSE(s.expect(thinking, 20).empty()) << s.transcript();
    s.send("exit");
    s.send("ping 2");
    EXPECT_EQ(s.expect("^pong", 10), "pong 2") << s.transcript();
    EXPECT_EQ(s.transcript().find("\n< move "), std::string::npos) << s.transcript();

    // After exit the game goes on from the analysed position.
    s.send("usermove d7d5");
    s.send("st 1");
    s.send("go");
    const std::string reply = s.expect(MoveRe, 30);
    EXPECT_TRUE(legalLine(StartFen, {"d2d4", "d7d5", moveOf(reply)})) << s.transcript();

    s.send("analyze");
    ASSERT_FALSE(s.expect(thinking, 20).empty()) << s.transcript();
    s.closeInput();
    EXPECT_EQ(s.waitExit(20), 0) << s.transcript();
    EXPECT_EQ(s.transcript().find("ThreadSanitizer"), std::string::npos) << s.transcript();
}

// Under analysis remove takes back two moves as undo takes back one, and
// the analysis goes on from there; a setting of the searches (here the
// depth) starts it again with that setting: it stops at that depth by
// itself and waits, then exit ends it. Before remove the analysis sees
// 1.e4 d5 2.exd5, where black takes back on d5, which it cannot after 1.e4.
TEST(XboardAnalysis, RemoveAndSettingsDuringAnalysis) {
    XbSession s(scratch(10));
    s.send("xboard");
    s.send("protover 2");
    s.expect("^feature .*done=1", 10);
    const std::string thinking = "^ *([0-9]+) +-?[0-9]+ +[0-9]+ +[0-9]+ +([a-h][1-8][a-h][1-8].*)$";
    for (const char* l :
         {"new", "force", "post", "usermove e2e4", "usermove d7d5", "usermove e4d5", "analyze"})
        s.send(l);
    ASSERT_FALSE(s.expect(thinking, 20).empty()) << s.transcript();
    s.send("remove");
    s.send("sd 4");
    // Once the depth is set, lines of the position after 1.e4, the last at
    // depth 4; nothing after it until exit.
    ASSERT_FALSE(s.expect("#DEBUG depth:4$", 20).empty()) << s.transcript();
    const std::regex line(thinking);
    int deepest = 0;
    while (deepest < 4) {
        const std::string l = s.expect(thinking, 20);
        ASSERT_FALSE(l.empty()) << s.transcript();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(l, m, line));
        deepest = std::max(deepest, std::stoi(m[1]));
        std::vector<std::string> pv = {"e2e4"};
        std::istringstream words(m[2].str());
        for (std::string w; words >> w;) pv.push_back(w);
        EXPECT_TRUE(legalLine(StartFen, pv)) << l << "\n" << s.transcript();
    }
    EXPECT_EQ(deepest, 4) << s.transcript();
    EXPECT_TRUE(s.absent(thinking, 1.0)) << s.transcript();
    s.send("exit");
    s.send("ping 3");
    EXPECT_EQ(s.expect("^pong", 10), "pong 3") << s.transcript();
    EXPECT_EQ(s.transcript().find("\n< move "), std::string::npos) << s.transcript();
    EXPECT_EQ(s.transcript().find("\n< Error"), std::string::npos) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(20), 0) << s.transcript();
}

// A forced reply leaves no expected move to ponder on: the engine says so
// on a comment line, prints no hint and waits.
TEST(XboardPonder, NothingToPonderOn) {
    XbSession s(scratch(64));
    s.send("xboard");
    s.send("protover 2");
    s.expect("^feature .*done=1", 10);
    for (const char* l : {"new", "hard", "post", "time 30000", "otim 30000", "force",
                          "setboard 7k/5K1p/7P/1p6/8/8/8/R7 w - - 0 1", "usermove a1a2", "go"})
        s.send(l);
    EXPECT_EQ(s.expect(MoveRe, 20), "move b5b4 ") << s.transcript();
    s.send("usermove a2a1");
    EXPECT_EQ(s.expect(MoveRe, 20), "move b4b3 ") << s.transcript();
    EXPECT_EQ(s.expect("^#DEBUG Errore", 10), "#DEBUG Errore ponderMove vuota (gs_lineH.argmove[1]) ")
        << s.transcript();
    s.send("ping 1");
    EXPECT_EQ(s.expect("^pong", 10), "pong 1");
    EXPECT_EQ(s.transcript().find("Hint:"), std::string::npos) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(20), 0);
}

// force during pondering ends the ponder search: the moves that follow in
// force mode are only recorded, and go then plays the side to move.
TEST(XboardPonder, ForceDuringPondering) {
    PonderGame g(scratch(64));
    const std::string hint = g.startPondering();
    ASSERT_FALSE(hint.empty()) << g.s.transcript();
    g.s.send("force");
    g.s.send("usermove " + hint);
    // Longer than the time a search of this move would take.
    EXPECT_TRUE(g.s.absent(MoveRe, 4)) << g.s.transcript();
    g.s.send("undo");
    g.s.send("usermove " + hint);
    g.s.send("go");
    const std::string reply = g.s.expect(MoveRe, 30);
    ASSERT_FALSE(reply.empty()) << g.s.transcript();
    g.line.push_back(hint);
    g.line.push_back(moveOf(reply));
    EXPECT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();
    g.checkClean();
}

// A ponder miss, then a line that arrives during the search of the real
// position (so no pondering follows the move), then the opponent plays the
// reply that search expected: the engine searches the new position. It must
// not answer at once with what the earlier ponder search found for the
// position after the missed move.
TEST(XboardPonder, NoPonderAnswerFromAnEarlierPosition) {
    PonderGame g(scratch(2));
    const std::string hint = g.startPondering();
    ASSERT_FALSE(hint.empty()) << g.s.transcript();
    ASSERT_FALSE(g.s.expect("^ *[3-9] ", 20).empty()) << g.s.transcript();
    const std::string miss = someMove(StartFen, g.line, hint);
    ASSERT_FALSE(miss.empty()) << g.s.transcript();
    g.s.send("usermove " + miss);
    g.s.send("ping 7");
    ASSERT_FALSE(g.s.expect("^#DEBUG moves: ", 10).empty()) << g.s.transcript();
    // The last thinking line of that search holds the reply it expects.
    const std::regex thinking("^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ +[a-h][1-8][a-h][1-8] +"
                              "([a-h][1-8][a-h][1-8][nbrq]?)");
    std::string expected, reply;
    while (reply.empty()) {
        const std::string l = g.s.expect(".", 30);
        ASSERT_FALSE(l.empty()) << g.s.transcript();
        std::smatch m;
        if (std::regex_search(l, m, thinking)) expected = m[1];
        if (l.rfind("move ", 0) == 0) reply = moveOf(l);
    }
    ASSERT_FALSE(expected.empty()) << g.s.transcript();
    EXPECT_EQ(g.s.expect("^pong", 10), "pong 7") << g.s.transcript();
    ASSERT_TRUE(g.s.absent("^Hint:", 0.5)) << g.s.transcript();
    g.line.insert(g.line.end(), {miss, reply, expected});
    ASSERT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();

    g.s.send("time 28000");
    g.s.send("otim 28000");
    g.s.send("usermove " + expected);
    std::string next;
    bool searched = false;
    while (next.empty()) {
        const std::string l = g.s.expect(".", 30);
        ASSERT_FALSE(l.empty()) << g.s.transcript();
        if (l.rfind("#DEBUG moves: ", 0) == 0) searched = true;
        if (l.rfind("move ", 0) == 0) next = moveOf(l);
    }
    EXPECT_TRUE(searched) << g.s.transcript();
    g.line.push_back(next);
    EXPECT_TRUE(legalLine(StartFen, g.line)) << g.s.transcript();
    g.checkClean();
}
