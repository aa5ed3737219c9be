// Standard algebraic notation: reading move texts as game files write them
// (and refusing those no move or more than one move fits), and writing them
// with the disambiguation, promotion and check marks a reader expects.
#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/san.h"

using namespace vendolino;

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Knights on b3 and f3 both reach d2; rooks on a1 and f1 both reach d1
// and e1; a pawn on b7 ready to promote onto a8 or b8; en passant on d6.
constexpr const char* TWINS = "r3k3/1P4pp/8/3pP3/8/1N3N2/PPP2PPP/R4RK1 w q d6 0 1";
// Three queens that reach e4: h4 alone on its rank, e1 alone on its file,
// h1 told apart only by file and rank together.
constexpr const char* QUEENS = "1k6/8/8/8/7Q/8/8/4Q1KQ w - - 0 1";
// Black to move with mate on the back rank: ...Re1#.
constexpr const char* BACK_RANK = "4r1k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1";

// The coordinate text of a move code of the current position.
std::string coordinates(Mossa m) {
    char text[6];
    moveText(m, text);
    std::string s(text);
    if (s.back() == ' ') s.pop_back();
    return s;
}

struct ReadCase {
    const char* fen;
    const char* text;
    SanResult result;
    const char* move;  // coordinates when read
};

constexpr ReadCase ReadCases[] = {
    {START, "e4", SAN_OK, "e2e4"},
    {START, "Nf3", SAN_OK, "g1f3"},
    {START, "Ng1f3", SAN_OK, "g1f3"},
    {START, "Ng1-f3", SAN_OK, "g1f3"},
    {START, "Nf3!?", SAN_OK, "g1f3"},
    {START, "e5", SAN_ILLEGAL, ""},
    {START, "Ke2", SAN_ILLEGAL, ""},
    {START, "Zz9", SAN_MALFORMED, ""},
    {START, "", SAN_MALFORMED, ""},
    {START, "--", SAN_MALFORMED, ""},
    {TWINS, "Nd2", SAN_AMBIGUOUS, ""},
    {TWINS, "Nbd2", SAN_OK, "b3d2"},
    {TWINS, "Nfd2", SAN_OK, "f3d2"},
    {TWINS, "Rd1", SAN_AMBIGUOUS, ""},
    {TWINS, "Rad1", SAN_OK, "a1d1"},
    {TWINS, "exd6", SAN_OK, "e5d6"},
    {TWINS, "exd", SAN_OK, "e5d6"},
    {TWINS, "bxa8=Q+", SAN_OK, "b7a8q"},
    {TWINS, "bxa8Q", SAN_OK, "b7a8q"},
    {TWINS, "bxa8=N", SAN_OK, "b7a8n"},
    {TWINS, "b8=R", SAN_OK, "b7b8r"},
    {TWINS, "b8", SAN_ILLEGAL, ""},
    {TWINS, "e6=Q", SAN_ILLEGAL, ""},
    {QUEENS, "Qe4", SAN_AMBIGUOUS, ""},
    {QUEENS, "Qh4e4", SAN_OK, "h4e4"},
    {QUEENS, "Q1e4", SAN_AMBIGUOUS, ""},
    {QUEENS, "Qee4", SAN_OK, "e1e4"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", SAN_OK, "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", SAN_OK, "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", SAN_OK, "e8c8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b Qq - 0 1", "0-0", SAN_ILLEGAL, ""},
    {BACK_RANK, "Re1#", SAN_OK, "e8e1"},
    {BACK_RANK, "Re1+", SAN_OK, "e8e1"},
    // Coordinates, as some programs export games.
    {START, "g1f3", SAN_OK, "g1f3"},
    {START, "e2e5", SAN_ILLEGAL, ""},
    {TWINS, "b7a8q", SAN_OK, "b7a8q"},
    {TWINS, "b7a8", SAN_ILLEGAL, ""},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", SAN_OK, "e1g1"},
    {BACK_RANK, "e8e1", SAN_OK, "e8e1"},
};

TEST(San, ReadsWhatGameFilesWrite) {
    for (const ReadCase& c : ReadCases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), 1);
        const Scacchiera before = *currentPosition;
        Mossa m = 0;
        EXPECT_EQ(readSan(c.text, m), c.result);
        if (c.result == SAN_OK) {
            EXPECT_EQ(coordinates(m), c.move);
        }
        EXPECT_EQ(currentPosition->key, before.key);
    }
}

struct WriteCase {
    const char* fen;
    const char* move;
    const char* text;
};

constexpr WriteCase WriteCases[] = {
    {START, "e2e4", "e4"},
    {START, "g1f3", "Nf3"},
    {TWINS, "b3d2", "Nbd2"},
    {TWINS, "f3d2", "Nfd2"},
    {TWINS, "a1d1", "Rad1"},
    {TWINS, "f1e1", "Rfe1"},
    {TWINS, "e5d6", "exd6"},
    {TWINS, "b7a8q", "bxa8=Q+"},
    {TWINS, "b7b8n", "b8=N"},
    {QUEENS, "h4e4", "Q4e4"},
    {QUEENS, "e1e4", "Qee4"},
    {QUEENS, "h1e4", "Qh1e4"},
    {"4k3/1R6/8/8/8/8/8/1R4K1 w - - 0 1", "b1b5", "R1b5"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
    {BACK_RANK, "e8e1", "Re1#"},
    {"7k/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8+"},
};

TEST(San, WritesTheShortestTextThatTellsTheMoveApart) {
    for (const WriteCase& c : WriteCases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.move);
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), 1);
        Mossa m = 0;
        ASSERT_EQ(parseAndMakeMove(c.move, m), 1);
        takeBack(gameStack);
        char text[12];
        writeSan(m, text);
        EXPECT_STREQ(text, c.text);
        // And it reads back as the same move.
        Mossa back = 0;
        EXPECT_EQ(readSan(text, back), SAN_OK);
        EXPECT_EQ(back, m);
    }
}

}  // namespace
