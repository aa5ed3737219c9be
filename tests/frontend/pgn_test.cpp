// The PGN reader against the constructs real game files hold, the replay
// of their moves with its errors naming game and move, and the writer's
// text read back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/position.h"
#include "frontend/pgn.h"

using namespace vendolino;

namespace {

// The main line's moves in coordinates after a replay that must succeed.
std::string mainLine(PgnGame& game) {
    std::string error;
    // The loop below makes each m.move without checking it, so the replay comes first and has to
    // accept the whole game. The count equals moves.size() only when no move failed.
    const int made = replayGame(game, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(made, int(game.moves.size()));
    std::string out;
    // Walk the moves again from the first position, writing each move as made.
    setStartPosition();
    // The start position is set first, so a game without a FEN tag begins there and one with the
    // tag replaces it. Starting from the wrong position would make the walk below meaningless.
    if (const std::string* fen = tagValue(game, "FEN")) loadFen(fen->c_str());
    for (const PgnMove& m : game.moves) {
        char text[6];
        moveText(m.move, text);
        if (!out.empty()) out += ' ';
        // A space in the fifth place means no promotion and is cut off: "e2e4 " becomes "e2e4",
        // while "b7b8q" keeps its five characters.
        out += text[4] == ' ' ? std::string(text, 4) : std::string(text, 5);
        // This advances the shared game position, which stays at the end of the line until a later
        // call sets a new start.
        makeMove(gameStack, m.move);
    }
    return out;
}

// One PGN text and what its first game has to give. The moves are compared as one string, so they
// need mainLine's form: coordinates, single spaces between them and a small promotion letter.
struct ReaderCase {
    const char* what;
    const char* text;
    const char* moves;   // the first game's main line
    const char* result;
};

// Moves inside variations or comments must not show up in the expected line. A brace comment ends
// at the first closing brace, so "{a { brace}" is complete and e5 after it is a move. Castling is
// given as the king's move, e1g1 or e8c8, whether written with zeros or letters.
const ReaderCase ReaderCases[] = {
    {"tags and numbered moves", "[Event \"x\"]\n[White \"A\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n",
     "e2e4 e7e5 g1f3 b8c6", "1-0"},
    {"numbers glued to moves, black's numbers with three dots", "1.e4 1...e5 2.Nf3 2...Nc6 *",
     "e2e4 e7e5 g1f3 b8c6", "*"},
    {"comments with a brace inside and over lines",
     "1. e4 {a { brace} e5 {over\ntwo lines} 2. Nf3 0-1", "e2e4 e7e5 g1f3", "0-1"},
    {"rest-of-line comments and escape lines",
     "% an escape line\n1. e4 ; e5 here is no move\ne5 2. Nf3 *", "e2e4 e7e5 g1f3", "*"},
    {"nested variations", "1. e4 (1. d4 d5 (1... Nf6 2. c4 (2. Nf3)) 2. c4) e5 (1... c5 2. Nf3) 2. Nf3 *",
     "e2e4 e7e5 g1f3", "*"},
    {"NAGs and suffix marks", "1. e4! $1 e5?! 2. Qh5?? $4 Nc6!! 3. Bc4!? Nf6?? 4. Qxf7# 1-0",
     "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7", "1-0"},
    {"castling with zeros and letters",
     "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 5. d3 d6 6. Bg5 Bg4 7. Nc3 Qd7 8. Qd2 O-O-O *",
     "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 d7d6 c1g5 c8g4 b1c3 d8d7 d1d2 e8c8", "*"},
    {"promotions with and without =, check and mate marks",
     "[SetUp \"1\"]\n[FEN \"4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1\"]\n\n1. b8=Q+ Kd7 2. Qb5+ Ke7 3. Kd2 g1Q 4. Qe5+ Kd7 0-1",
     "b7b8q e8d7 b8b5 d7e7 e1d2 g2g1q b5e5 e7d7", "0-1"},
    {"a black first move after a FEN", "[FEN \"4k3/8/8/8/8/8/8/R3K3 b Q - 0 30\"]\n30... Kd7 31. O-O-O+ *",
     "e8d7 e1c1", "*"},
    {"a byte-order mark and CR LF line ends",
     "\xEF\xBB\xBF[Event \"x\"]\r\n[Site \"y\"]\r\n\r\n1. e4 {a\r\ncomment} e5\r\n2. Nf3 1/2-1/2\r\n",
     "e2e4 e7e5 g1f3", "1/2-1/2"},
    {"no result at the end of the file", "1. d4 d5 2. c4", "d2d4 d7d5 c2c4", "*"},
};

TEST(Pgn, ReadsRealConstructs) {
    for (const ReaderCase& c : ReaderCases) {
        SCOPED_TRACE(c.what);
        std::vector<PgnGame> games = readPgn(c.text);
        // Fatal, because games[0] is used next.
        ASSERT_EQ(games.size(), 1u);
        EXPECT_EQ(mainLine(games[0]), c.moves);
        EXPECT_EQ(games[0].result, c.result);
    }
}

// What comes with the moves is kept where it belongs.
TEST(Pgn, KeepsCommentsNagsVariationsAndTags) {
    std::vector<PgnGame> games = readPgn(
        "[Event \"Club \\\"open\\\" \\\\ 2\"]\n[White \"A\"]\n\n{before} 1. e4 $1 {after e4} "
        "(1. d4 {the queen's pawn} d5 (1... Nf6)) 1... e5?! $14 2. Nf3 *\n");
    ASSERT_EQ(games.size(), 1u);
    const PgnGame& g = games[0];
    // Inside a tag value a backslash escapes a quote or another backslash, and the reader has to
    // remove it.
    EXPECT_EQ(*tagValue(g, "Event"), "Club \"open\" \\ 2");
    // A comment before the first move has no move to belong to, so it is kept with the game.
    ASSERT_EQ(g.leadComments.size(), 1u);
    EXPECT_EQ(g.leadComments[0], "before");
    ASSERT_EQ(g.moves.size(), 3u);
    EXPECT_EQ(g.moves[0].nags, std::vector<int>{1});
    EXPECT_EQ(g.moves[0].comments, std::vector<std::string>{"after e4"});
    // A variation is kept as text without its outer parentheses. Its comment stays in place, and
    // the nested one comes back with spaces inside its parentheses.
    EXPECT_EQ(g.moves[0].variations, std::vector<std::string>{"1. d4 {the queen's pawn} d5 ( 1... Nf6 )"});
    EXPECT_EQ(g.moves[1].san, "e5");
    // The suffix ?! is taken off the san and becomes NAG 6, ahead of the written $14. The extra
    // parentheses keep the comma from splitting the macro's arguments.
    EXPECT_EQ(g.moves[1].nags, (std::vector<int>{6, 14}));
}

// Several games a file: a result or the next game's tags ends one.
TEST(Pgn, SeveralGamesAFile) {
    std::vector<PgnGame> games = readPgn(
        "[White \"A\"]\n\n1. e4 e5 1-0\n\n[White \"B\"]\n\n1. d4 *\n[White \"C\"]\n\n1. c4\n"
        "[White \"D\"]\n\n1. Nf3\n");
    ASSERT_EQ(games.size(), 4u);
    const char* whites[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(games[std::size_t(i)].number, i + 1);
        EXPECT_EQ(*tagValue(games[std::size_t(i)], "White"), whites[i]);
    }
    // Game C has no result, so D's tag has to end it before Nf3 is read.
    EXPECT_EQ(games[2].moves.size(), 1u);
    // Lines count from 1, and a game's line is that of its first tag: here [White "D"] stands on
    // the eleventh.
    EXPECT_EQ(games[3].line, 11);
}

struct ErrorCase {
    const char* text;
    const char* error;
    // Half-moves made before the failure: with 2... Ke5 refused, e4, e5 and Nf3 give 3.
    int made;
};

// A missing player name shows as "?", and a black move is named with three dots. In the ambiguous
// case the knights on b3 and f3 both reach d2. A refused FEN fails before any move, so that
// message names none.
const ErrorCase ErrorCases[] = {
    {"[White \"Ann\"]\n[Black \"Bob\"]\n\n1. e4 e5 2. Bc5 *", "game 1 (Ann - Bob), move 2. Bc5: illegal move", 2},
    {"[White \"Ann\"]\n\n1. Nf3 d5 2. d3 e5 3. Nc3 Nc6 4. Ne3 *", "game 1 (Ann - ?), move 4. Ne3: illegal move", 6},
    {"1. Nf3 d5 2. d3 e5 3. Nbd2 f6 4. Nb3 a6 5. Nd2 *", "game 1 (? - ?), move 5. Nd2: ambiguous move", 8},
    {"1. e4 e5 2. Nf3 Ke5 *", "game 1 (? - ?), move 2... Ke5: illegal move", 3},
    {"1. e4 e5 2. Nf3 -- *", "game 1 (? - ?), move 2... --: not a move", 3},
    {"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n1. e4 *", "game 1 (? - ?): the FEN tag is not a position the engine can play", 0},
};

TEST(Pgn, ReplayNamesTheGameAndTheMoveThatFails) {
    for (const ErrorCase& c : ErrorCases) {
        SCOPED_TRACE(c.text);
        std::vector<PgnGame> games = readPgn(c.text);
        ASSERT_EQ(games.size(), 1u);
        std::string error;
        EXPECT_EQ(replayGame(games[0], error), c.made);
        EXPECT_EQ(error, c.error);
    }
}

// The writer's text reads back to the same game: tags, moves, comments,
// NAGs and variations, through every wrapped line.
TEST(Pgn, WrittenGamesReadBackUnchanged) {
    const char* text =
        "[Event \"Club \\\"open\\\"\"]\n[White \"A\"]\n[Black \"B\"]\n[ECO \"C20\"]\n\n"
        "{A long comment before the game that is sure to need more than one line when it is written "
        "out again by the writer} 1. e4 e5 2. Qh5 $2 {[%eval -0.20]} (2. Nf3 {[%eval 0.30]} Nc6 (2... d6 "
        "3. d4) 3. Bb5) 2... Nc6 3. Bc4 Nf6 $4 {[%eval #1]} (3... g6 4. Qf3) 4. Qxf7# 1-0\n";
    std::vector<PgnGame> games = readPgn(text);
    ASSERT_EQ(games.size(), 1u);
    const std::string written = writePgn(games[0]);
    // The length leaves out the newline, so a written line may hold at most 79 characters.
    for (std::size_t from = 0, to; (to = written.find('\n', from)) != std::string::npos; from = to + 1)
        EXPECT_LT(to - from, 80u) << written.substr(from, to - from);
    std::vector<PgnGame> again = readPgn(written);
    ASSERT_EQ(again.size(), 1u);
    const PgnGame &a = games[0], &b = again[0];
    // The seven standard tags lead, filled in where missing.
    EXPECT_EQ(b.tags[0].first, "Event");
    EXPECT_EQ(*tagValue(b, "Date"), "????.??.??");
    // The input has no Result tag; the writer takes the value from the result that ends the moves.
    EXPECT_EQ(*tagValue(b, "Result"), "1-0");
    // Checked from a's side only, since b also holds the tags the writer filled in.
    for (const auto& tag : a.tags) EXPECT_EQ(*tagValue(b, tag.first.c_str()), tag.second) << tag.first;
    EXPECT_EQ(b.leadComments, a.leadComments);
    // Fatal, because the loop indexes b.moves up to a's size.
    ASSERT_EQ(b.moves.size(), a.moves.size());
    for (std::size_t i = 0; i < a.moves.size(); ++i) {
        SCOPED_TRACE(a.moves[i].san);
        EXPECT_EQ(b.moves[i].san, a.moves[i].san);
        EXPECT_EQ(b.moves[i].nags, a.moves[i].nags);
        EXPECT_EQ(b.moves[i].comments, a.moves[i].comments);
        EXPECT_EQ(b.moves[i].variations, a.moves[i].variations);
    }
    // Writing the reread game must give the same text, which also covers what is not compared
    // above, such as tag order.
    EXPECT_EQ(writePgn(b), written);
}

}  // namespace

namespace {

// Files cut short or garbled: the reader takes what is there and ends.
TEST(Pgn, BrokenFilesEndCleanly) {
    struct Broken {
        const char* text;
        std::size_t games;
        std::size_t moves;   // of the last game
    };
    // An unclosed comment or variation swallows the rest, leaving only e4. A stray parenthesis or
    // bracket is passed over without ending the game, and an unfinished tag still opens a game
    // with no moves.
    const Broken cases[] = {
        {"1. e4 {a comment never closed e5 2. Nf3", 1, 1},
        {"1. e4 (1. d4 d5 2. c4", 1, 1},
        {"1. e4 e5 ) 2. Nf3 *", 1, 3},
        {"[White \"A", 1, 0},
        {"[White \"A\"]\n\n1. e4 e5 [", 1, 2},
        {"[White \"A\"]\n\n1. e4 e5 [ ] [] 2. Nf3", 1, 3},
        {"\x01\x02 1. e4 \xff\xfe e5 *", 1, 2},
        {"", 0, 0},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<PgnGame> games = readPgn(c.text);
        ASSERT_EQ(games.size(), c.games);
        // The empty text gives no game, and back() on an empty vector is undefined.
        if (c.games) {
            EXPECT_EQ(games.back().moves.size(), c.moves);
        }
    }
}

}  // namespace
