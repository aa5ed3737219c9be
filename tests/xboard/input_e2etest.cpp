// What interfaces other than xboard send, through the built engine: moves
// without "usermove" (the first protocol version), lines that arrive while
// the engine thinks on its own move ("?" to move now, ping, force, quit,
// ...), and the set-up lines of an analysis. Under a ThreadSanitizer build
// the same transcripts check that no race report appears.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/start_fen.h"
#include "support/xb_session.h"

using vendolino::testing::moveOf;
using vendolino::testing::XbSession;
using vendolino::testing::StartFen;

namespace {

const char* const MoveRe = "^move [a-h][1-8][a-h][1-8]";
const char* const ThinkingRe = "^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ ";
const char* const MiddleFen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// A scratch folder with a small settings file, removed with the test.
struct Scratch {
    explicit Scratch(const std::string& engineLines = "") {
        dir = vendolino::testing::makeScratchDir();
        vendolino::testing::writeFile(dir, "vendolino.ini",
                                      "[ENGINE]\nHashSize=16\nPawnHashSize=4\n" + engineLines +
                                          "[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n");
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

// The moves made from fen; false when one of them is illegal. The position
// stays for the caller to look at.
bool play(const char* fen, const std::vector<std::string>& moves) {
    using namespace vendolino;
    setStartPosition();
    if (!loadFen(fen)) return false;
    for (const auto& m : moves)
        if (!parseAndMakeMove(m.c_str())) return false;
    return true;
}

bool legalLine(const char* fen, const std::vector<std::string>& moves) {
    const bool ok = play(fen, moves);
    vendolino::setStartPosition();
    return ok;
}

// The last legal move (in generation order) after the line, or "" when
// there is none.
std::string lastLegalMove(const char* fen, const std::vector<std::string>& moves) {
    using namespace vendolino;
    std::string text;
    if (play(fen, moves)) {
        Mossa list[MAX_CAPTURES + MAX_QUIETS];
        int count = 0;
        genLegalMoves(list, count);
        if (count > 0) {
            char buf[6];
            moveText(list[count - 1], buf);
            text = moveOf(std::string("m ") + buf);
        }
    }
    setStartPosition();
    return text;
}

// The engine's next move within seconds, which must be legal after the
// moves from fen; "" when none came.
std::string legalReply(XbSession& s, const char* fen, std::vector<std::string> moves,
                       double seconds) {
    const std::string line = s.expect(MoveRe, seconds);
    EXPECT_FALSE(line.empty()) << "no move\n" << s.transcript();
    if (line.empty()) return "";
    moves.push_back(moveOf(line));
    EXPECT_TRUE(legalLine(fen, moves)) << s.transcript();
    return moves.back();
}

// The lines printed before "pong n", after sending "ping n".
std::vector<std::string> untilPong(XbSession& s, int n) {
    s.send("ping " + std::to_string(n));
    std::vector<std::string> lines;
    const std::string pong = "pong " + std::to_string(n);
    for (;;) {
        const std::string l = s.expect(".", 30);
        if (l.empty() || l == pong) break;
        lines.push_back(l);
    }
    return lines;
}

bool anyMatch(const std::vector<std::string>& lines, const char* re) {
    const std::regex pattern(re);
    for (const auto& l : lines)
        if (std::regex_search(l, pattern)) return true;
    return false;
}

// No pong within seconds. (The session's own absence check ends with a
// ping, which waits for the move while the engine thinks.)
bool noPongWithin(XbSession& s, double seconds) { return !anyMatch(s.collect(seconds), "^pong"); }

std::vector<std::string> errorsIn(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind("Error", 0) == 0 || l.rfind("Illegal", 0) == 0) out.push_back(l);
    return out;
}

// Every error line the engine printed in the session so far.
std::vector<std::string> errorsSoFar(const XbSession& s) {
    std::vector<std::string> lines;
    std::istringstream in(s.transcript());
    for (std::string l; std::getline(in, l);)
        if (l.rfind("< ", 0) == 0) lines.push_back(l.substr(2));
    return errorsIn(lines);
}

void expectCleanExit(XbSession& s) {
    s.send("quit");
    EXPECT_EQ(s.waitExit(20), 0) << s.transcript();
    EXPECT_EQ(s.transcript().find("ThreadSanitizer"), std::string::npos) << s.transcript();
}

// Enter xboard mode as an interface of the second protocol version does.
void handshake(XbSession& s) {
    s.send("xboard");
    s.send("protover 2");
    s.expect("^feature .*done=1", 10);
}

// The engine plays Black, and thinks on its reply to e2e4 with a long time
// limit and its thinking lines on, until a line of depth 3 or more shows.
bool thinkingOnReply(XbSession& s) {
    handshake(s);
    for (const char* l : {"new", "post", "st 60", "usermove e2e4"}) s.send(l);
    return !s.expect("^ *([3-9]|[1-9][0-9]) ", 30).empty();
}

}  // namespace

// Until protover (and after it) a bare move is the opponent's move; a bare
// word that is no legal move is an unknown command and changes nothing.
// The sequence of an interface that never sends protover: xboard, random
// (taken silently), hard, force, moves, go.
TEST(XboardProtocolOne, BareMovesAndBadInput) {
    Scratch dir("MaxDepth=4\n");
    XbSession s(dir.dir);
    for (const char* l : {"xboard", "random", "hard", "force"}) s.send(l);
    // Illegal in the position, for the side not to move, not a whole move.
    for (const char* l : {"e2e5", "e7e5", "e2e4x", "e2e4 e7e5", "e7e8k"}) s.send(l);
    s.send("e2e4");
    const auto lines = untilPong(s, 1);
    const std::vector<std::string> expected = {
        "Error (unknown command): e2e5", "Error (unknown command): e7e5",
        "Error (unknown command): e2e4x", "Error (unknown command): e2e4 e7e5",
        "Error (unknown command): e7e8k"};
    EXPECT_EQ(errorsIn(lines), expected) << s.transcript();
    EXPECT_FALSE(anyMatch(lines, MoveRe)) << s.transcript();

    // Black to move after e2e4: go makes the engine play it.
    s.send("go");
    legalReply(s, StartFen, {"e2e4"}, 30);
    expectCleanExit(s);
}

// Whole games as such an interface plays them, with pondering: the
// engine as White and as Black, the other side's moves sent bare, the
// expected reply (a ponder hit) whenever the engine names one, else another
// legal move. Every reply of the engine must be legal in the game so far.
TEST(XboardProtocolOne, GamesWithBareMoves) {
    for (const bool engineWhite : {true, false}) {
        SCOPED_TRACE(engineWhite ? "engine White" : "engine Black");
        Scratch dir("MaxDepth=4\n");
        XbSession s(dir.dir);
        // Clocks above a minute, or the time allocation switches pondering
        // off again.
        for (const char* l : {"xboard", "random", "hard", "time 30000", "otim 30000", "force"})
            s.send(l);
        std::vector<std::string> game;
        if (!engineWhite) {
            game.push_back("d2d4");
            s.send("d2d4");
        }
        s.send("go");
        int hints = 0;
        for (int ply = 0; ply < 12; ++ply) {
            game.push_back(legalReply(s, StartFen, game, 30));
            ASSERT_FALSE(HasFailure());
            // The Hint line, when it comes, follows the move at once.
            const auto after = s.collect(0.2);
            if (anyMatch(after, "^(1-0|0-1|1/2-1/2) ")) break;
            std::string answer;
            for (const auto& l : after)
                if (l.rfind("Hint: ", 0) == 0) answer = moveOf(l);
            if (!answer.empty()) ++hints;
            game.push_back(answer);
            if (answer.empty() || !legalLine(StartFen, game)) {
                game.pop_back();
                answer = lastLegalMove(StartFen, game);
                if (answer.empty()) break;
                game.push_back(answer);
            }
            s.send(answer);
        }
        EXPECT_GT(hints, 0) << "the engine never pondered\n" << s.transcript();
        EXPECT_EQ(errorsSoFar(s), std::vector<std::string>{}) << s.transcript();
        expectCleanExit(s);
    }
}

// What xboard sends every game (random, computer) and what its user may ask
// for (hint, book moves, a draw) get no reply at all: no error line, no
// move, and while the engine thinks on its move the move still comes.
TEST(XboardQuietCommands, NoticesAndRequestsGetNoReply) {
    Scratch dir("MaxDepth=4\n");
    XbSession s(dir.dir);
    handshake(s);
    const char* const Quiet[] = {"random", "computer", "hint", "bk", "draw"};
    s.send("new");
    for (const char* q : Quiet) s.send(q);
    const auto idle = untilPong(s, 1);
    EXPECT_EQ(errorsIn(idle), std::vector<std::string>{}) << s.transcript();
    EXPECT_FALSE(anyMatch(idle, MoveRe)) << s.transcript();

    s.send("st 1");
    s.send("usermove e2e4");
    for (const char* q : Quiet) s.send(q);
    const auto thinking = untilPong(s, 2);
    EXPECT_EQ(errorsIn(thinking), std::vector<std::string>{}) << s.transcript();
    EXPECT_TRUE(anyMatch(thinking, MoveRe)) << s.transcript();
    expectCleanExit(s);
}

// After a result the engine makes no move, whatever bare words follow.
TEST(XboardProtocolOne, NoMoveAfterTheGameEnded) {
    Scratch dir;
    XbSession s(dir.dir);
    s.send("xboard");
    s.send("new");
    // White mates with Ra8; the engine plays Black.
    s.send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    s.send("a1a8");
    s.send("g7g6");
    s.send("go");
    const auto lines = untilPong(s, 2);
    EXPECT_TRUE(anyMatch(lines, "^1-0 ")) << s.transcript();
    EXPECT_FALSE(anyMatch(lines, MoveRe)) << s.transcript();
    EXPECT_EQ(errorsIn(lines), std::vector<std::string>{"Error (unknown command): g7g6"})
        << s.transcript();
    expectCleanExit(s);
}

// "?" while the engine thinks on its move: the best move found so far is
// played at once, from a search that would have gone on for a minute.
TEST(XboardThinking, MoveNow) {
    Scratch dir;
    XbSession s(dir.dir);
    ASSERT_TRUE(thinkingOnReply(s)) << s.transcript();
    s.send("?");
    legalReply(s, StartFen, {"e2e4"}, 5);
    expectCleanExit(s);
}

// "?" right behind the move, before any depth is done, still gives a legal
// move; a flood of "?" gives one move and no error, before or after it.
TEST(XboardThinking, FloodOfMoveNow) {
    Scratch dir;
    XbSession s(dir.dir);
    handshake(s);
    for (const char* l : {"new", "st 60", "usermove e2e4"}) s.send(l);
    for (int i = 0; i < 300; ++i) s.send("?");
    const auto lines = untilPong(s, 3);
    std::vector<std::string> moves;
    for (const auto& l : lines)
        if (l.rfind("move ", 0) == 0) moves.push_back(moveOf(l));
    ASSERT_EQ(moves.size(), 1u) << s.transcript();
    EXPECT_TRUE(legalLine(StartFen, {"e2e4", moves[0]})) << s.transcript();
    EXPECT_EQ(errorsIn(lines), std::vector<std::string>{}) << s.transcript();
    expectCleanExit(s);
}

// A ping sent while the engine thinks is answered after the move, never
// before it; a clock line is stored at once.
TEST(XboardThinking, PongFollowsTheMove) {
    Scratch dir;
    XbSession s(dir.dir);
    ASSERT_TRUE(thinkingOnReply(s)) << s.transcript();
    s.send("ping 4");
    s.send("time 4321");
    EXPECT_FALSE(s.expect("#DEBUG time:4321$", 5).empty()) << s.transcript();
    EXPECT_TRUE(noPongWithin(s, 1.0)) << s.transcript();
    s.send("?");
    const std::string first = s.expect("^(move |pong)", 10);
    EXPECT_EQ(first.rfind("move ", 0), 0u) << s.transcript();
    EXPECT_FALSE(s.expect("^pong 4$", 5).empty()) << s.transcript();
    expectCleanExit(s);
}

// Lines that make the move pointless end the search without one and are
// then carried out: afterwards the engine plays on from the position they
// leave (the follow-up line, its reply checked from fen and moves).
TEST(XboardThinking, LinesThatWithdrawTheMove) {
    struct Case {
        const char* line;
        const char* followUp;  // "" when nothing follows
        const char* fen;
        std::vector<std::string> moves;  // played from fen before the reply
    };
    const std::string middle = std::string("setboard ") + MiddleFen;
    const Case cases[] = {
        {"force", "go", StartFen, {"e2e4"}},
        {"new", "usermove d2d4", StartFen, {"d2d4"}},
        {"undo", "usermove d2d4", StartFen, {"d2d4"}},
        {middle.c_str(), "usermove e1g1", MiddleFen, {"e1g1"}},
        {"result 1-0 {White resigns}", "", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Scratch dir;
        XbSession s(dir.dir);
        ASSERT_TRUE(thinkingOnReply(s)) << s.transcript();
        s.send(c.line);
        const auto before = untilPong(s, 5);
        EXPECT_FALSE(anyMatch(before, MoveRe)) << s.transcript();
        if (c.fen) {
            s.send("st 1");
            s.send(c.followUp);
            legalReply(s, c.fen, c.moves, 30);
        } else {
            // The game is over without a word.
            EXPECT_EQ(errorsIn(before), std::vector<std::string>{}) << s.transcript();
            s.send("go");
            EXPECT_FALSE(anyMatch(untilPong(s, 6), MoveRe)) << s.transcript();
        }
        expectCleanExit(s);
    }
}

// However many lines wait for the move, one that withdraws it is kept.
TEST(XboardThinking, WithdrawingLineBehindManyOthers) {
    Scratch dir;
    XbSession s(dir.dir);
    ASSERT_TRUE(thinkingOnReply(s)) << s.transcript();
    for (int i = 0; i < 200; ++i) s.send("post");
    s.send(std::string("setboard ") + MiddleFen);
    EXPECT_FALSE(anyMatch(untilPong(s, 9), MoveRe)) << s.transcript();
    s.send("st 1");
    s.send("usermove e1g1");
    legalReply(s, MiddleFen, {"e1g1"}, 30);
    EXPECT_EQ(errorsSoFar(s), std::vector<std::string>{}) << s.transcript();
    expectCleanExit(s);
}

// quit while the engine thinks ends the program at once, without a move.
TEST(XboardThinking, QuitWhileThinking) {
    Scratch dir;
    XbSession s(dir.dir);
    ASSERT_TRUE(thinkingOnReply(s)) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0) << s.transcript();
    EXPECT_FALSE(anyMatch(s.collect(0.1), MoveRe)) << s.transcript();
    EXPECT_EQ(s.transcript().find("\n< move "), std::string::npos) << s.transcript();
}

// After a ponder hit below safePly the ponder search goes on as the search
// of the engine's own move, and reads input as one: "?" plays at once and
// a ping waits for the move.
TEST(XboardThinking, MoveNowAfterAPonderHit) {
    Scratch dir("safePly=64\n");
    XbSession s(dir.dir);
    handshake(s);
    for (const char* l : {"new", "hard", "post", "time 30000", "otim 30000", "usermove e2e4"})
        s.send(l);
    std::vector<std::string> game = {"e2e4"};
    game.push_back(legalReply(s, StartFen, game, 90));
    const std::string second = lastLegalMove(StartFen, game);
    game.push_back(second);
    s.send("usermove " + second);
    game.push_back(legalReply(s, StartFen, game, 90));
    ASSERT_FALSE(HasFailure()) << s.transcript();
    const std::string hint = s.expect("^Hint: ", 10);
    ASSERT_FALSE(hint.empty()) << s.transcript();
    // An hour on each clock: the search after the hit gets minutes.
    s.send("time 360000");
    s.send("otim 360000");
    s.send("usermove " + moveOf(hint));
    game.push_back(moveOf(hint));
    ASSERT_FALSE(s.expect("^#DEBUG moves: ", 10).empty()) << s.transcript();
    s.send("ping 8");
    EXPECT_TRUE(noPongWithin(s, 1.0)) << s.transcript();
    s.send("?");
    const std::string now = s.expect("^(move |pong)", 5);
    ASSERT_EQ(now.rfind("move ", 0), 0u) << s.transcript();
    game.push_back(moveOf(now));
    EXPECT_TRUE(legalLine(StartFen, game)) << s.transcript();
    EXPECT_FALSE(s.expect("^pong 8$", 5).empty()) << s.transcript();
    expectCleanExit(s);
}

// With nothing arriving, the search on its own thread is the search the
// console runs: the same thinking lines, node counts included, and the
// same move.
TEST(XboardThinking, SameSearchAsTheConsole) {
    const char* const fens[] = {MiddleFen, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Scratch dir;
        const std::string setup = std::string("setboard ") + fen + "\nsd 7\npost\n";
        const auto console = vendolino::testing::runEngine(
            dir.dir, "console\n" + setup + "go\nquit\n", 120);
        ASSERT_EQ(console.status, 0);

        XbSession s(dir.dir);
        s.send("xboard");
        s.send(std::string("setboard ") + fen);
        for (const char* l : {"sd 7", "post", "go"}) s.send(l);
        std::string fromXboard;
        for (;;) {
            const std::string l = s.expect(".", 120);
            ASSERT_FALSE(l.empty()) << s.transcript();
            fromXboard += l + "\n";
            if (l.rfind("move ", 0) == 0) break;
        }

        // Depth, score and nodes of every line, and the principal variation;
        // the time column differs from run to run. The console's first line
        // follows its prompt.
        const std::regex line("^ *([0-9]+) +(-?[0-9]+) +[0-9]+ +([0-9]+ .*)$");
        auto shape = [&](const std::string& text) {
            std::vector<std::string> out;
            std::istringstream in(text);
            for (std::string l; std::getline(in, l);) {
                const std::string prompt = "vendolino> ";
                const auto at = l.rfind(prompt);
                const std::string body = at == std::string::npos ? l : l.substr(at + prompt.size());
                std::smatch m;
                if (std::regex_match(body, m, line))
                    out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
                if (body.rfind("move ", 0) == 0) out.push_back(body);
            }
            return out;
        };
        const auto expected = shape(console.out);
        ASSERT_GE(expected.size(), 7u) << console.out;
        EXPECT_EQ(shape(fromXboard), expected) << s.transcript();
        expectCleanExit(s);
    }
}

// What an analysing interface sends: post, analyze, force, setboard. The
// analysis goes on through force and starts on the position set.
TEST(XboardAnalysisSetup, ForceThenSetboardAnalyses) {
    Scratch dir;
    XbSession s(dir.dir);
    handshake(s);
    for (const char* l : {"post", "analyze", "force"}) s.send(l);
    s.send(std::string("setboard ") + MiddleFen);
    // The lines of the start position all come before the pong.
    untilPong(s, 7);
    const std::string first = s.expect(ThinkingRe, 3);
    ASSERT_FALSE(first.empty()) << s.transcript();
    // The principal variation starts with a move of the position set.
    std::smatch m;
    const std::regex pv("^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ +([a-h][1-8][a-h][1-8][nbrq]?)");
    ASSERT_TRUE(std::regex_search(first, m, pv)) << first;
    EXPECT_TRUE(legalLine(MiddleFen, {m[1].str()})) << s.transcript();
    s.send("exit");
    const auto after = untilPong(s, 1);
    EXPECT_EQ(errorsIn(after), std::vector<std::string>{}) << s.transcript();
    expectCleanExit(s);
}

// A set-up that does not load (the empty board some interfaces send to stop
// an analyser, garbage) leaves the analysis idle, silent and alive; "?"
// changes nothing; the next position that loads, or a move, starts it
// again.
TEST(XboardAnalysisSetup, RejectedSetboardLeavesTheAnalysisIdle) {
    const char* const bad[] = {"8/8/8/8/8/8/8/8 w - - 0 1", "garbage", "", "8/8/8/8 w"};
    for (const char* fen : bad) {
        SCOPED_TRACE(fen);
        Scratch dir;
        XbSession s(dir.dir);
        handshake(s);
        for (const char* l : {"post", "analyze"}) s.send(l);
        ASSERT_FALSE(s.expect(ThinkingRe, 5).empty()) << s.transcript();
        s.send(std::string("setboard ") + fen);
        s.send("?");
        // Idle: what is pending goes out, then nothing more.
        const auto idle = untilPong(s, 2);
        EXPECT_EQ(errorsIn(idle), std::vector<std::string>{}) << s.transcript();
        EXPECT_TRUE(s.absent(ThinkingRe, 1.0)) << s.transcript();
        s.send(std::string("setboard ") + MiddleFen);
        EXPECT_FALSE(s.expect(ThinkingRe, 5).empty()) << s.transcript();
        s.send(std::string("setboard ") + fen);
        untilPong(s, 3);
        EXPECT_TRUE(s.absent(ThinkingRe, 0.5)) << s.transcript();
        s.send("usermove e2e4");
        EXPECT_FALSE(s.expect(ThinkingRe, 5).empty()) << s.transcript();
        s.send("exit");
        EXPECT_EQ(errorsIn(untilPong(s, 4)), std::vector<std::string>{}) << s.transcript();
        expectCleanExit(s);
    }
}

// Clocks nearly run out, as on the last moves before a control of 40 moves
// in 20 s or at the end of a game of two minutes, with pondering on: the
// move comes well within what is left (the engine keeps a second back, so
// it answers at once), and it is legal.
TEST(XboardClock, NearlyEmptyClockStillMovesInTime) {
    struct Case {
        const char* level;
        const char* time;
        double seconds;  // the clock the engine has left
    };
    const Case cases[] = {
        {"level 40 0:20 0", "time 60", 0.6},
        {"level 40 0:20 0", "time 150", 1.5},
        {"level 0 2 0", "time 40", 0.4},
        {"level 0 0:30 0.5", "time 30", 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + ", " + c.time);
        Scratch dir;
        XbSession s(dir.dir);
        handshake(s);
        for (const char* l : {"new", "hard", "post", c.level, c.time, "otim 3000", "usermove e2e4"})
            s.send(l);
        legalReply(s, StartFen, {"e2e4"}, c.seconds);
        expectCleanExit(s);
    }
}
