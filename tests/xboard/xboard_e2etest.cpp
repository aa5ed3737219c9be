// Protocol transcripts: the engine driven line by line as a GUI drives it,
// with time limits on waiting only.
#include <gtest/gtest.h>

#include <regex>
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

const char* const FeatureLine =
    "feature ping=1 setboard=1 debug=1 playother=0 analyze=1 colors=0 usermove=1 memory=1 "
    "time=1 reuse=0 myname=\"vendolino 0.12\" name=1 variants=\"normal,fischerandom\" exclude=1 "
    "option=\"MultiPV -spin 1 1 256\" done=1";

const char* const MoveRe = "^move [a-h][1-8][a-h][1-8]";

const char* const QuietIni =
    "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n";

std::string scratch(const std::string& ini = QuietIni) {
    const std::string dir = vendolino::testing::makeScratchDir();
    vendolino::testing::writeFile(dir, "vendolino.ini", ini);
    return dir;
}

// Enter xboard mode and read the feature line.
std::string handshake(XbSession& s) {
    s.send("xboard");
    s.send("protover 2");
    return s.expect("^feature .*done=1", 10);
}

// The lines printed before "pong n", after sending "ping n".
std::vector<std::string> untilPong(XbSession& s, int n) {
    s.send("ping " + std::to_string(n));
    std::vector<std::string> lines;
    const std::string pong = "pong " + std::to_string(n);
    for (;;) {
        const std::string l = s.expect(".", 20);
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

std::vector<std::string> withoutComments(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (!l.empty() && l[0] != '#') out.push_back(l);
    return out;
}

// The move of a "move ..." line, without its trailing blank.
// 1 when move is legal after the moves from fen.
int legalAfter(const char* fen, const std::vector<std::string>& moves, const std::string& move) {
    using namespace vendolino;
    setStartPosition();
    if (!loadFen(fen)) return 0;
    for (const auto& m : moves)
        if (!parseAndMakeMove(m.c_str())) return 0;
    const int ok = parseAndMakeMove(move.c_str());
    setStartPosition();
    return ok;
}

// An entry of an opening book file for the position with key and a move
// in coordinate text, weight 1.
std::string bookEntry(std::uint64_t key, const char* m) {
    const int move = (m[2] - 'a') | (m[3] - '1') << 3 | (m[0] - 'a') << 6 | (m[1] - '1') << 9;
    std::string e;
    for (int i = 7; i >= 0; --i) e += char(key >> (8 * i));
    e += char(move >> 8);
    e += char(move);
    e += std::string("\x00\x01\x00\x00\x00\x00", 6);
    return e;
}

// The book's key of the position after 1.e4.
constexpr std::uint64_t afterE4 = 0x823c9b50fd114196ULL;

// Settings with the book b.bin of the engine's folder.
const char* const BookIni =
    "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=1\nRandBook=0\nBookFile=b.bin\n"
    "[TABLEBASE]\nSyzygy=0\n";

}  // namespace

// protover, the feature line on a line of its own, ping answered in order
// after the commands before it, and the GUI's other lines answered as
// unknown commands without disturbing the session; "?" (move now) with
// nothing to move, the GUI's answers to the features and a result are
// passed over in silence.
TEST(XboardProtocol, HandshakeAndUnknownCommands) {
    XbSession s(scratch());
    EXPECT_EQ(handshake(s), FeatureLine) << s.transcript();
    for (const char* l : {"accepted ping", "accepted usermove", "rejected foo", "rejected playother",
                          "random", "computer", "?", "result 1-0 {White mates}",
                          "result 1/2-1/2 {Draw by repetition}", "result *"})
        s.send(l);
    s.send("name Fairy-Max 5.0b");
    s.send(std::string("name odd \x01\xfe\x7f bytes"));
    const auto lines = withoutComments(untilPong(s, 12));
    // random, computer and the answers to the feature line are taken
    // silently.
    const std::vector<std::string> expected = {};
    EXPECT_EQ(lines, expected) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// remove takes back the opponent's last move and the engine's reply: the
// GUI's board and the engine's agree again, the opponent's move is taken
// again and the engine's next reply is legal on that board. Nothing moves
// or thinks in between. Each row plays the given moves, removes, and then
// plays again.
TEST(XboardProtocol, RemoveTakesBackAWholeMove) {
    struct Case {
        const char* name;
        std::vector<std::string> first;  // the opponent's moves before remove
        std::string again;               // the move after remove
    };
    const Case cases[] = {
        {"the issue's game", {"e2e4"}, "e2e4"},
        {"another move", {"e2e4"}, "d2d4"},
        {"later in the game", {"e2e4", "g1f3"}, "b1c3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XbSession s(scratch());
        handshake(s);
        for (const char* l : {"new", "post", "sd 3"}) s.send(l);
        std::vector<std::string> game;
        for (const std::string& m : c.first) {
            game.push_back(m);
            if (!legalLine(StartFen, game)) game.back() = "b1c3";
            s.send("usermove " + game.back());
            const std::string reply = s.expect(MoveRe, 30);
            ASSERT_FALSE(reply.empty()) << s.transcript();
            game.push_back(moveOf(reply));
        }
        s.send("remove");
        EXPECT_EQ(withoutComments(untilPong(s, 1)), std::vector<std::string>{}) << s.transcript();
        EXPECT_TRUE(s.absent(MoveRe, 0.5)) << s.transcript();
        game.resize(game.size() - 2);
        game.push_back(c.again);
        ASSERT_TRUE(legalLine(StartFen, game));
        s.send("usermove " + c.again);
        const std::string reply = s.expect("^(move |Illegal move)", 30);
        ASSERT_EQ(reply.rfind("move ", 0), 0u) << s.transcript();
        game.push_back(moveOf(reply));
        EXPECT_TRUE(legalLine(StartFen, game)) << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
    }
}

// remove with fewer than two moves in the game (at the start, after one
// move, at a set-up position) keeps the board, with an error line the GUI
// passes over; remove while the engine thinks withdraws its move and takes
// back two moves. The board is checked by a move that is legal only on the
// board expected.
TEST(XboardProtocol, RemoveWithoutTwoMovesOrWhileThinking) {
    struct Case {
        const char* name;
        std::vector<std::string> before;  // sent before remove
        std::string probe;                // legal on the board expected only
    };
    const Case cases[] = {
        {"start", {"force"}, "e2e4"},
        {"one move", {"force", "usermove e2e4"}, "e7e5"},
        {"set-up position", {"force", "setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"}, "e8d7"},
        {"one move from a set-up position",
         {"force", "setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", "usermove e8d7"}, "e2e4"},
        // white thinks after 1.e4 e5: both moves go, white to move again
        {"while thinking", {"force", "usermove e2e4", "usermove e7e5", "st 60", "go"}, "d2d4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XbSession s(scratch());
        handshake(s);
        s.send("new");
        for (const std::string& l : c.before) s.send(l);
        if (c.before.back() == "go") {
            ASSERT_FALSE(s.expect("^#DEBUG moves: ", 10).empty()) << s.transcript();
            s.send("remove");
            EXPECT_FALSE(anyMatch(untilPong(s, 1), MoveRe)) << s.transcript();
        } else {
            s.send("remove");
            const std::vector<std::string> answer = withoutComments(untilPong(s, 1));
            ASSERT_EQ(answer.size(), 1u) << s.transcript();
            EXPECT_EQ(answer[0].rfind("Error (", 0), 0u) << s.transcript();
        }
        EXPECT_TRUE(s.absent(MoveRe, 0.5)) << s.transcript();
        s.send("force");
        s.send("usermove " + c.probe);
        EXPECT_EQ(withoutComments(untilPong(s, 2)), std::vector<std::string>{}) << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
    }
}

// Range checks of sd, st and memory, with both error lines, and the
// minutes:seconds and fractional forms of level.
TEST(XboardProtocol, SettingsCommands) {
    XbSession s(scratch());
    handshake(s);
    struct Case {
        const char* command;
        std::vector<std::string> lines;
    };
    const std::string depthError = "Error (depth out of bound): Insert depth between 2 and 64";
    const std::string timeError = "Error (movetime out of bound): Insert movetime > 0 ";
    const std::vector<std::string> memoryError = {
        "Error: insert a number between 4 and 4096 ",
        "tellusererror Error (size out of bound): Insert size between 4 and 4096"};
    const std::vector<Case> cases = {
        {"sd 65", {depthError, "tellusererror " + depthError}},
        {"sd 1", {depthError, "tellusererror " + depthError}},
        {"sd", {depthError, "tellusererror " + depthError}},
        {"sd 9999", {}},
        {"sd 64", {"#DEBUG depth:64"}},
        {"st 0", {timeError, "tellusererror " + timeError}},
        {"st x", {timeError, "tellusererror " + timeError}},
        {"st 5", {"#DEBUG movetime:5"}},
        {"memory 3", memoryError},
        {"memory 4097", memoryError},
        {"memory", memoryError},
        {"level 40 5 0", {"#DEBUG level:40 5 0"}},
        {"level 40 0:20 0", {"#DEBUG level:40 0:20 0"}},
        {"level 0 0:30 0.5", {"#DEBUG level:0 0:30 0.50"}},
        {"level 0 2 12", {"#DEBUG level:0 2 12"}},
        {"level nonsense", {}},
        {"time 3000", {"#DEBUG time:3000"}},
        {"otim 2500", {"#DEBUG otim:2500"}},
        {"hard", {"#DEBUG Pondering ON"}},
        {"easy", {"#DEBUG Pondering OFF"}},
        {".", {"#DEBUG stat"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        s.send(c.command);
        EXPECT_EQ(untilPong(s, ++n), c.lines) << s.transcript();
    }
    s.send("memory 8");
    const auto lines = untilPong(s, ++n);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Allocated 8 MB for the Hash Table");
}

// After new the engine plays black: a move by white is answered at once by
// a legal move. force, moves and go make it play the side to move.
TEST(XboardProtocol, PlaysItsSide) {
    XbSession s(scratch());
    handshake(s);
    s.send("new");
    s.send("sd 3");
    s.send("usermove e2e4");
    const std::string reply = s.expect(MoveRe, 30);
    ASSERT_FALSE(reply.empty()) << s.transcript();
    EXPECT_EQ(legalAfter(StartFen, {"e2e4"}, moveOf(reply)), 1) << reply;
    EXPECT_EQ(reply.back(), ' ');

    s.send("new");
    s.send("force");
    s.send("usermove d2d4");
    s.send("usermove d7d5");
    EXPECT_TRUE(s.absent(MoveRe, 0.5)) << s.transcript();
    s.send("go");
    const std::string white = s.expect(MoveRe, 30);
    EXPECT_EQ(legalAfter(StartFen, {"d2d4", "d7d5"}, moveOf(white)), 1) << s.transcript();

    // An illegal move is refused and the position stays as it was.
    s.send("force");
    s.send("usermove e2e5");
    EXPECT_EQ(s.expect("^Illegal move", 5), "Illegal move: e2e5");
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// setboard then go, promotions for both colours printed with their letter.
TEST(XboardProtocol, SetboardAndPromotion) {
    struct Case {
        const char* fen;
        const char* move;
    };
    const Case cases[] = {
        {"8/1P6/8/8/8/8/6k1/K7 w - - 0 1", "move b7b8q"},
        {"k7/8/8/8/8/8/1p4K1/8 b - - 0 1", "move b2b1q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        XbSession s(scratch());
        handshake(s);
        s.send("new");
        s.send("force");
        s.send(std::string("setboard ") + c.fen);
        s.send("sd 4");
        s.send("go");
        EXPECT_EQ(s.expect(MoveRe, 30), c.move) << s.transcript();
    }
}

// usermove with a promotion letter puts that piece on e8: the piece's next
// move is legal or not as its kind says (a queen would take every one of
// the rook's and bishop's moves, and none of the knight's).
TEST(XboardProtocol, UnderPromotion) {
    const struct {
        const char* promotion;
        const char* next;
        bool legal;
    } cases[] = {
        {"e7e8n", "e8f6", true},  {"e7e8n", "e8e5", false}, {"e7e8b", "e8d7", true},
        {"e7e8b", "e8e5", false}, {"e7e8r", "e8e5", true},  {"e7e8r", "e8d7", false},
        {"e7e8q", "e8d7", true},  {"e7e8q", "e8e5", true},  {"e7e8q", "e8f6", false},
    };
    int ping = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.promotion) + " " + c.next);
        XbSession s(scratch());
        handshake(s);
        for (const char* l : {"new", "force", "setboard 7k/4P3/8/8/8/8/8/K7 w - - 0 1"}) s.send(l);
        s.send(std::string("usermove ") + c.promotion);
        s.send("usermove h8h7");
        s.send(std::string("usermove ") + c.next);
        const std::vector<std::string> lines = withoutComments(untilPong(s, ++ping));
        if (c.legal)
            EXPECT_TRUE(lines.empty()) << s.transcript();
        else
            EXPECT_EQ(lines, std::vector<std::string>{std::string("Illegal move: ") + c.next}) << s.transcript();
    }
}

// undo takes one move back.
TEST(XboardProtocol, Undo) {
    XbSession s(scratch());
    handshake(s);
    s.send("new");
    s.send("force");
    s.send("usermove e2e4");
    s.send("undo");
    s.send("usermove d2d4");
    s.send("usermove e7e5");
    EXPECT_EQ(withoutComments(untilPong(s, 1)), std::vector<std::string>{}) << s.transcript();
}

// A finished game prints its result line once and the engine then does not
// move, whatever it is asked.
TEST(XboardProtocol, FinishedGames) {
    struct Case {
        const char* fen;  // nullptr: the initial position
        std::vector<const char*> moves;
        const char* result;
    };
    const Case cases[] = {
        {nullptr, {"f2f3", "e7e5", "g2g4", "d8h4"}, "0-1 {Black mates}"},
        {"k7/8/8/2Q5/8/8/8/7K w - - 0 1", {"c5b6"}, "1/2-1/2 {Stalemate}"},
        {nullptr,
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         "1/2-1/2 {Draw by repetition}"},
        {"k7/8/8/8/8/8/8/K6R w - - 99 80", {"h1h2"}, "1/2-1/2 {Draw by 50 move rule}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        XbSession s(scratch());
        handshake(s);
        s.send("new");
        s.send("force");
        if (c.fen) s.send(std::string("setboard ") + c.fen);
        s.send("sd 3");
        for (const char* m : c.moves) s.send(std::string("usermove ") + m);
        EXPECT_EQ(s.expect("^(1-0|0-1|1/2-1/2) ", 10), c.result) << s.transcript();
        s.send("go");
        EXPECT_TRUE(s.absent(MoveRe, 1.5)) << s.transcript();
    }

    // The engine's own mating move prints the result, then nothing more.
    XbSession s(scratch());
    handshake(s);
    s.send("new");
    s.send("force");
    s.send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    s.send("sd 3");
    s.send("go");
    EXPECT_EQ(s.expect(MoveRe, 20), "move a1a8 ") << s.transcript();
    EXPECT_EQ(s.expect("^(1-0|0-1|1/2-1/2) ", 5), "1-0 {White mates}");
    s.send("go");
    EXPECT_TRUE(s.absent(MoveRe, 1.5)) << s.transcript();
}

// After a result line from the GUI the engine does not move, even when the
// position has it to move.
TEST(XboardProtocol, NoMoveAfterResult) {
    XbSession s(scratch());
    handshake(s);
    s.send("new");
    s.send("force");
    s.send("sd 3");
    s.send("result 1-0 {White wins on time}");
    s.send("white");
    EXPECT_TRUE(s.absent(MoveRe, 1.5)) << s.transcript();
}

// SIGINT (sent by xboard before each opponent move) is survived; lines
// longer than 255 characters count as one line; end of input is quit.
TEST(XboardProtocol, SignalsLongLinesAndEndOfInput) {
    XbSession s(scratch());
    handshake(s);
    s.signalEngine(SIGINT);
    s.send(std::string(1000, 'x'));
    s.send("ping 3" + std::string(400, ' '));
    s.send("ping 4");
    const auto lines = untilPong(s, 5);
    ASSERT_GE(lines.size(), 2u) << s.transcript();
    EXPECT_EQ(lines[0], "Error (unknown command): " + std::string(255, 'x'));
    EXPECT_EQ(lines[1].substr(0, 6), "pong 3");
    EXPECT_EQ(lines.back(), "pong 4");
    s.closeInput();
    EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
}

// Book moves in xboard mode: the first entry is played; a missing book is
// reported behind "#" (a GUI drops engines that print "No such file"); a
// book move that is not legal is never sent.
TEST(XboardProtocol, BookMoves) {
    struct Case {
        std::string book;  // "" : no file
        std::string reply;
    };
    const Case cases[] = {
        {bookEntry(afterE4, "c7c5"), "move c7c5"},
        {bookEntry(afterE4, "c7c4"), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string dir = scratch(BookIni);
        if (!c.book.empty()) vendolino::testing::writeFile(dir, "b.bin", c.book);
        XbSession s(dir);
        handshake(s);
        s.send("new");
        s.send("post");
        s.send("sd 2");
        s.send("usermove e2e4");
        const std::string reply = s.expect(MoveRe, 30);
        ASSERT_FALSE(reply.empty()) << s.transcript();
        if (!c.reply.empty()) {
            EXPECT_EQ(reply, c.reply);
        } else {
            EXPECT_EQ(legalAfter(StartFen, {"e2e4"}, moveOf(reply)), 1) << reply;
        }
        s.send("quit");
        s.waitExit(10);
        for (const char* l : {"No such file", "not found", "Permission denied"}) {
            size_t at = 0;
            const std::string& t = s.transcript();
            while ((at = t.find(l, at)) != std::string::npos) {
                const size_t start = t.rfind('\n', at) + 1;
                EXPECT_EQ(t.substr(start, 3), "< #") << t;
                ++at;
            }
        }
    }
}

// A book move's thinking line, "0 0 0 0 MOVE (move from book)", comes just
// before the move with post, and not at all with nopost.
TEST(XboardProtocol, BookMoveThinkingLineOnlyWithPost) {
    const std::string dir = scratch(BookIni);
    vendolino::testing::writeFile(dir, "b.bin", bookEntry(afterE4, "c7c5"));
    for (const char* post : {"post", "nopost"}) {
        SCOPED_TRACE(post);
        XbSession s(dir);
        ASSERT_FALSE(handshake(s).empty()) << s.transcript();
        for (const char* l : {"new", post, "sd 2", "usermove e2e4"}) s.send(l);
        std::vector<std::string> before;
        std::string reply;
        while (reply.empty()) {
            const std::string l = s.expect(".", 30);
            ASSERT_FALSE(l.empty()) << s.transcript();
            if (l.rfind("move ", 0) == 0)
                reply = l;
            else
                before.push_back(l);
        }
        EXPECT_EQ(reply, "move c7c5") << s.transcript();
        if (std::string(post) == "post") {
            ASSERT_FALSE(before.empty()) << s.transcript();
            EXPECT_EQ(before.back(), "0 0 0 0 c7c5 (move from book)") << s.transcript();
        } else {
            for (const std::string& l : before)
                EXPECT_EQ(l.find("(move from book)"), std::string::npos) << s.transcript();
        }
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
    }
}

// The book under variant fischerandom serves only games from the initial
// position: a game set up after 1.e4, a position the book has (standard
// chess plays its move at once), is searched, with thinking lines.
TEST(XboardProtocol, NoBookMoveInAFischerandomGameFromAnotherPosition) {
    const std::string dir = scratch(BookIni);
    vendolino::testing::writeFile(dir, "b.bin", bookEntry(afterE4, "c7c5"));
    for (const bool fischerandom : {false, true}) {
        SCOPED_TRACE(fischerandom ? "fischerandom" : "normal");
        XbSession s(dir);
        ASSERT_FALSE(handshake(s).empty()) << s.transcript();
        s.send("new");
        if (fischerandom) s.send("variant fischerandom");
        for (const char* l : {"post", "sd 3", "force",
                              "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "go"})
            s.send(l);
        // A book move comes with its own line; a search with thinking lines
        // from depth 1 on.
        bool bookLine = false, depthOne = false;
        std::string reply;
        while (reply.empty()) {
            const std::string l = s.expect(".", 30);
            ASSERT_FALSE(l.empty()) << s.transcript();
            if (l.rfind("move ", 0) == 0) reply = l;
            if (l.find("(move from book)") != std::string::npos) bookLine = true;
            if (l.rfind(" 1 ", 0) == 0) depthOne = true;
        }
        EXPECT_EQ(bookLine, !fischerandom) << s.transcript();
        EXPECT_EQ(depthOne, fischerandom) << s.transcript();
        if (!fischerandom) {
            EXPECT_EQ(reply, "move c7c5") << s.transcript();
        }
        EXPECT_EQ(legalAfter("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", {},
                             moveOf(reply)), 1) << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0) << s.transcript();
    }
}

// variant fischerandom: setboard takes X-FEN and Shredder-FEN, castling
// comes in and goes out as O-O and O-O-O; new is standard chess again,
// where O-O is no move, and an unknown variant is an unknown command.
TEST(XboardProtocol, FischerandomCastlesAsOO) {
    XbSession s(scratch());
    handshake(s);
    struct Step {
        const char* line;
        std::vector<std::string> answer;
    };
    const std::vector<Step> steps = {
        {"variant fischerandom", {}},
        {"force", {}},
        {"setboard rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w CAca - 0 1", {}},
        {"usermove O-O-O", {"Illegal move: O-O-O"}},  // the c1 rook stands on the king's path
        {"usermove O-O", {}},
        {"usermove O-O", {}},
        {"setboard 2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1", {}},
        {"new", {}},
        {"force", {}},
        {"setboard r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", {}},
        {"usermove O-O", {"Illegal move: O-O"}},
        {"usermove e1g1", {}},
        {"variant crazyhouse", {"Error (unknown command): variant crazyhouse"}},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        s.send(step.line);
        EXPECT_EQ(withoutComments(untilPong(s, ++n)), step.answer) << s.transcript();
        if (std::string(step.line).rfind("setboard 2rkr3", 0) == 0) {
            // the only mate is the long castle
            s.send("sd 3");
            s.send("go");
            EXPECT_FALSE(s.expect("^move O-O-O$", 20).empty()) << s.transcript();
            EXPECT_FALSE(s.expect("^1-0 \\{White mates\\}$", 5).empty()) << s.transcript();
        }
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}
