// FEN loading (what is accepted, what is refused and that a refusal
// changes nothing), the board diagram, and coordinate move input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "config/params.h"
#include "board/values.h"
#include "support/board_util.h"
#include "support/capture.h"

using namespace vendolino;
using vendolino::testing::captureStdout;

namespace {

// The tests run the loader, the move input and the diagram against the one shared game stack, so
// every test calls setStartPosition before it loads or moves. Loading fills the record at
// currentPosition, and a made move pushes a new one after it. Results are judged by comparing
// records with saved copies, and by recomputing key and score with computeKey and easyVal. A
// record needed later has to be copied out first, because the next setup or load overwrites the
// stack.
constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Numbers squares from a1 = 0 to h8 = 63, rank by rank: "e4" gives 4 + 8 * 3 = 28. The name is not
// checked, so it must be a letter a-h followed by a digit 1-8.
int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Compares all bytes of the two records, so counters, flags, key and score must agree as well as
// the pieces.
bool same(const Scacchiera& a, const Scacchiera& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(Fen, StartPositionMatchesTheBuiltInOne) {
    setStartPosition();
    const Scacchiera built = PositionStack[0];
    // Wipes the record first. Otherwise a loader that skipped a field would leave the built-in
    // value there and still pass.
    PositionStack[0] = Scacchiera{};
    ASSERT_EQ(loadFen(START), 1);
    EXPECT_TRUE(same(*currentPosition, built));
    // All four rights: the low digit belongs to the side to move and the high digit to the
    // opponent, with 1 for long and 2 for short, so 1 + 2 on both sides gives 0x33.
    EXPECT_EQ(currentPosition->castle, 0x33);
    EXPECT_EQ(currentPosition->epFile, EP_NONE);
    EXPECT_EQ(currentPosition->score, 0);
}

TEST(Fen, FourFieldsBlackToMove) {
    setStartPosition();
    // The text ends after the en passant field, so the fifty counter has to come out as 0 without
    // being given.
    ASSERT_EQ(loadFen("8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - -"), 1);
    EXPECT_EQ(currentPosition->fifty, 0);
    // Exact equality also demands that the repetition count kept in the same byte is zero.
    EXPECT_EQ(currentPosition->flags, 0x80);
    EXPECT_TRUE(blackToMove(currentPosition));
    EXPECT_EQ(currentPosition->key, computeKey());
    EXPECT_EQ(currentPosition->score, easyVal());
}

// The same position as the game record after 1.e4: pieces, rights, file
// and key agree.
TEST(Fen, AfterDoublePushMatchesTheMadeMove) {
    // The played record is saved by value, since the second setStartPosition below reuses the
    // stack it lives in.
    setStartPosition();
    makeMove(gameStack, makeMossa(MT_PAWN, sq("e2"), sq("e4")));
    const Scacchiera played = *currentPosition;
    setStartPosition();
    ASSERT_EQ(loadFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"), 1);
    // File e counts as 4 from a = 0. It is kept although no black pawn stands on d4 or f4 to make
    // the capture.
    EXPECT_EQ(currentPosition->epFile, 4);
    EXPECT_EQ(currentPosition->castle, 0x33);
    EXPECT_EQ(currentPosition->flags, 0x80);
    // Whole-record equality means that a loaded position and a played one are interchangeable,
    // including their fifty counter and repetition bits.
    EXPECT_TRUE(same(*currentPosition, played));
}

TEST(Fen, AcceptedForms) {
    struct Case {
        const char* fen;
        int fifty;
        std::uint8_t castle;
        std::uint8_t epFile;
    };
    // The fifty field is read up to its first non-digit, so "12abc" gives 12 and "x" gives 0, and
    // 300 is held at 255. An epFile of 8 stands for no file. In the 0x12 case white keeps only the
    // short right (2, low digit) and black only the long one (1, high digit).
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 12abc 40", 12, 0, 8},
        {"4k3/8/8/8/8/8/8/4K3 w - - +7", 7, 0, 8},
        {"4k3/8/8/8/8/8/8/4K3 w - - x", 0, 0, 8},
        {"4k3/8/8/8/8/8/8/4K3 w - - 300 1", 255, 0, 8},
        {"4k3/8/8/8/8/8/8/4K3   w  -   -", 0, 0, 8},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1\n", 0, 0, 8},
        // a ninth description, and characters after the eighth square, are ignored
        {"4k3/8/8/8/8/8/8/4K3/ppp w - - 0 1", 0, 0, 8},
        {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", 0, 0, 8},
        {"4k3xyz/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 8},
        {"4k33/8/8/8/8/8/8/4K28 w - - 0 1", 0, 0, 8},
        // letters in any order, repeated
        {"r3k2r/8/8/8/8/8/8/R3K2R w qkQKK - 0 1", 0, 0x33, 8},
        // rights without their king or rook are dropped
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", 0, 0x12, 8},
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 0, 0x30, 8},
        // en passant: the pawn that moved must be there and its square free
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, 0, 3},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", 0, 0, 8},
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", 0, 0, 8},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", 0, 0, 3},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6x 0 1", 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        // The start position carries rights 0x33, so a load that left the castle byte alone would
        // fail the cases that expect 0.
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), 1);
        EXPECT_EQ(currentPosition->fifty, c.fifty);
        EXPECT_EQ(currentPosition->castle, c.castle);
        EXPECT_EQ(currentPosition->epFile, c.epFile);
        EXPECT_EQ(currentPosition->key, computeKey());
        EXPECT_EQ(currentPosition->score, easyVal());
    }
}

TEST(Fen, RejectedTextsChangeNothing) {
    // The text begins with the accepted start FEN of 56 characters, so only the 300 blanks after
    // it can cause the refusal.
    std::string longText = START;
    longText += std::string(300, ' ');
    std::string highBytes = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    // Overwrites the black king's letter with a byte above 127, which is a negative value where
    // char is signed.
    highBytes[1] = char(0xE9);
    // Several entries differ from an accepted form in one detail. A newline is refused right after
    // the en passant field but accepted after the counters. An en passant square on the wrong rank
    // is refused, while one on the right rank without its pawn is merely dropped.
    const std::string rejected[] = {
        "",
        "   ",
        "4k3/8/8/8/8/8/8/4K3",
        "4k3/8/8/8/8/8/8/4K3 w",
        "4k3/8/8/8/8/8/8/4K3 w -",
        "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 W - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 wb - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w KX - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w -K - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e4 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",
        "4k3/8/8/8/8/8/8/4K3 b - e6 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - i6 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - -1 1",
        // only blanks separate the fields
        "4k3/8/8/8/8/8/8/4K3\tw - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w\t- - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - -\n",
        "4k3/8/8/8/8/8/8/4K3 w - -\r",
        "4k3/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8//8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2 w - - 0 1",
        "4k3/8/8/8/8/8/8/4X3 w - - 0 1",
        "4k3/8/8/8/0/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/9/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/8 w - - 0 1",
        "8/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",
        "4kk2/8/8/8/8/8/8/4K3 w - - 0 1",
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",
        "4k3/8/8/PPPPPPPP/P7/8/8/4K3 w - - 0 1",
        "4k3/8/8/pppppppp/p7/8/8/4K3 b - - 0 1",
        // the side not to move stands in check
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",
        "4k3/8/8/8/8/8/4r3/4K3 b - - 0 1",
        "8/8/8/8/8/8/8/3Kk3 w - - 0 1",
        longText,
        highBytes,
    };
    for (const auto& text : rejected) {
        SCOPED_TRACE(text);
        setStartPosition();
        // After this move the current record is number 1 and has an en passant file set. A refused
        // load that went back to record 0 or cleared a field would therefore be noticed.
        makeMove(gameStack, makeMossa(MT_PAWN, sq("e2"), sq("e4")));
        const Scacchiera before = *currentPosition;
        // The address is kept too, because equal contents alone would not show that
        // currentPosition had moved.
        const Scacchiera* where = currentPosition;
        EXPECT_EQ(loadFen(text.c_str()), 0);
        EXPECT_EQ(currentPosition, where);
        EXPECT_TRUE(same(*currentPosition, before));
    }
    // Tested outside the loop because a std::string cannot be built from a null pointer.
    EXPECT_EQ(loadFen(nullptr), 0);
}

// Random texts built from FEN characters never crash the loader, and an
// accepted one is a position the generators can work on.
TEST(Fen, GarbageNeverBreaksTheLoader) {
    // The fixed seed makes each run produce the same texts, so a failure can be repeated.
    vendolino::testing::Random rng{0xFE11ULL};
    const char alphabet[] = "pnbrqkPNBRQK12345678/ wb-KQkqabcdefgh36\xff";
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds damage a nearly complete FEN, which gets further into the parser than the
        // even rounds that grow a text from nothing.
        std::string text = i % 2 ? "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1" : "";
        // This counts edits, 0 to 79, not the final length: some edits replace a character instead
        // of adding one.
        const int length = int(rng.next() % 80);
        for (int j = 0; j < length; ++j) {
            // About one edit in four overwrites. An empty text must take the append branch, or the
            // modulo by text.size() would divide by zero. The sizeof alphabet - 1 keeps the
            // terminating zero out of the choice.
            if (!text.empty() && rng.next() % 4 == 0)
                text[rng.next() % text.size()] = alphabet[rng.next() % (sizeof alphabet - 1)];
            else
                text += alphabet[rng.next() % (sizeof alphabet - 1)];
        }
        setStartPosition();
        const Scacchiera before = *currentPosition;
        if (loadFen(text.c_str())) {
            ASSERT_EQ(currentPosition->key, computeKey()) << text;
            Mossa moves[MAX_CAPTURES + MAX_QUIETS];
            int count = 0;
            // The moves themselves are not examined; the point is that the generator can run on
            // whatever the loader let through.
            genLegalMoves(moves, count);
        } else {
            ASSERT_TRUE(same(*currentPosition, before)) << text;
        }
    }
}

TEST(Fen, BoardDiagram) {
    // White is drawn at the bottom in upper case even though black is to move after e2e4 and the
    // record is then in black's view.
    const std::string start =
        "\n\n"
        "  +---+---+---+---+---+---+---+---+\n"
        "8 | t | c | a | d | r | a | c | t |\n"
        "  +---+---+---+---+---+---+---+---+\n"
        "7 | p | p | p | p | p | p | p | p |\n"
        "  +---+---+---+---+---+---+---+---+\n"
        "6 |   |   |   |   |   |   |   |   |\n"
        "  +---+---+---+---+---+---+---+---+\n"
        "5 |   |   |   |   |   |   |   |   |\n"
        "  +---+---+---+---+---+---+---+---+\n"
        "4 |   |   |   |   | P |   |   |   |\n"
        "  +---+---+---+---+---+---+---+---+\n"
        "3 |   |   |   |   |   |   |   |   |\n"
        "  +---+---+---+---+---+---+---+---+\n"
        "2 | P | P | P | P |   | P | P | P |\n"
        "  +---+---+---+---+---+---+---+---+\n"
        "1 | T | C | A | D | R | A | C | T |\n"
        "  +---+---+---+---+---+---+---+---+\n"
        "\n"
        "    A   B   C   D   E   F   G   H\n"
        "\n";
    // Guards the offsets used below: 2 leading newlines, 17 lines of 36 characters, then 36 more
    // for the blank line, the file letters and the last newline make 650.
    ASSERT_EQ(start.size(), 650u);
    setStartPosition();
    ASSERT_EQ(parseAndMakeMove("e2e4"), 1);
    EXPECT_EQ(captureStdout(showBoard), start);
    // Every square is written again: the pawn leaves e4 in the next diagram.
    setStartPosition();
    std::string initial = start;
    // The letter of a8 is at 2 + 36 + 4 = 42. Each file adds 4 and each rank downwards adds two
    // lines, 72, so e4 is at 42 + 16 + 288 = 346 and e2 at 490.
    initial[42 + 4 * 4 + 72 * 4] = ' ';
    initial[42 + 4 * 4 + 72 * 6] = 'P';
    EXPECT_EQ(captureStdout(showBoard), initial);
    EXPECT_TRUE(same(*currentPosition, PositionStack[0]));
}

TEST(Fen, MoveInput) {
    struct Case {
        const char* fen;
        const char* text;
        int result;
    };
    // A trailing blank is tolerated but a newline or other character is not. A piece letter is
    // accepted only on a promotion. The last en passant case has the same pawns as the accepted
    // one and fails only because its FEN names no en passant square.
    const Case cases[] = {
        {START, "e2e4", 1},
        {START, "e2e4 ", 1},
        {START, "g1f3", 1},
        {START, "e2e5", 0},
        {START, "e1g1", 0},
        {START, "e2e4x", 0},
        {START, "e2e4\n", 0},
        {START, "e2", 0},
        {START, "", 0},
        {START, "i2i4", 0},
        {START, "e0e4", 0},
        {START, "e7e5", 0},
        {START, "e3e4", 0},
        {START, "g1f3q", 0},
        {START, "e2e3q", 0},
        // pawns push only straight ahead, capture only diagonally one step
        {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", "e2d3", 0},
        {"4k3/8/8/8/8/8/P6r/4K3 w - - 0 1", "a2h2", 0},
        {"4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", "e2e4", 0},
        // into check, and out of it
        {"4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1", "a1a2", 0},
        {"4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1", "e1e2", 1},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", 1},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", 1},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "e1g1", 0},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", 1},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", 0},
        {"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", 1},
        {"3kr3/3P4/8/8/8/8/8/4K3 w - - 0 1", "d7e8r", 1},
        {"4k3/8/8/8/8/8/4p3/2K5 b - - 0 1", "e2e1q", 1},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", 1},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), 1);
        const Scacchiera before = *currentPosition;
        EXPECT_EQ(parseAndMakeMove(c.text), c.result);
        if (c.result) {
            // An accepted move pushes exactly one record above the loaded one.
            EXPECT_EQ(currentPosition - PositionStack, 1);
            EXPECT_EQ(currentPosition->key, computeKey());
            EXPECT_EQ(currentPosition->score, easyVal());
        } else {
            // A refused move must leave no trace, even when it is refused only because the king
            // would stand in check, as with a1a2.
            EXPECT_EQ(currentPosition, PositionStack);
            EXPECT_TRUE(same(*currentPosition, before));
        }
    }
}

// Castling and en passant checked by the board they make: the rook stands
// beside the king and its corner is empty; the pawn taken en passant is
// gone. The board after the move must be the one the FEN after it loads
// (pieces, castling rights, key).
TEST(Fen, MoveInputMakesTheRightBoard) {
    const struct {
        const char* fen;
        const char* text;
        const char* after;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", "4k3/8/8/8/8/3p4/8/4K3 w - - 0 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        setStartPosition();
        // The expected board is loaded first and copied, because the starting FEN is then loaded
        // into the same record.
        ASSERT_EQ(loadFen(c.after), 1);
        const Scacchiera expected = *currentPosition;
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), 1);
        ASSERT_EQ(parseAndMakeMove(c.text), 1);
        const Scacchiera& made = *currentPosition;
        // The record keeps its pieces in these four bitboards, seen from the side to move, so
        // comparing them covers every square.
        EXPECT_EQ(made.own, expected.own);
        EXPECT_EQ(made.plane1, expected.plane1);
        EXPECT_EQ(made.plane2, expected.plane2);
        EXPECT_EQ(made.plane4, expected.plane4);
        EXPECT_EQ(made.castle, expected.castle);
        // Only the side bit is compared; the same byte also holds the repetition count.
        EXPECT_EQ(made.flags & FLAG_BLACK, expected.flags & FLAG_BLACK);
        EXPECT_EQ(made.key, expected.key);
    }
}

TEST(Fen, MoveInputCodes) {
    setStartPosition();
    ASSERT_EQ(loadFen("4k3/4P3/8/8/8/8/8/R3K2R w KQ - 0 1"), 1);
    Mossa code = 0;
    EXPECT_EQ(parseAndMakeMove("e7e8q", code), 0);  // the king stands on e8: no code is built
    // Still the initial 0, which shows that the refused text did not write to the caller's
    // variable.
    EXPECT_EQ(code, 0u);

    setStartPosition();
    ASSERT_EQ(loadFen("2k5/4P3/8/8/8/8/8/R3K2R w KQ - 0 1"), 1);
    ASSERT_EQ(parseAndMakeMove("e7e8q", code), 1);
    EXPECT_EQ(code, makeMossa(MT_PROMOTION, sq("e7"), sq("e8"), QUEEN));
    // Gives the move back to white with the castling rights as loaded, which the next input needs.
    takeBack(gameStack);
    ASSERT_EQ(parseAndMakeMove("e1g1", code), 1);
    EXPECT_EQ(code, MOVE_CASTLE_SHORT);
    // Black's moves are coded in black's own view; an illegal one still
    // leaves its code.
    EXPECT_EQ(parseAndMakeMove("c8d8", code), 0);
    // Black's view mirrors the ranks with ^ 56: c8 is 58 and becomes 2, c1, while d8 is 59 and
    // becomes 3, d1. The move is illegal because the pawn on e7 attacks d8.
    EXPECT_EQ(code, makeMossa(MT_KING, sq("c1"), sq("d1")));
    // Text that names no move leaves the code as it was.
    EXPECT_EQ(parseAndMakeMove("c8c9", code), 0);
    EXPECT_EQ(code, makeMossa(MT_KING, sq("c1"), sq("d1")));
    ASSERT_EQ(parseAndMakeMove("c8b7", code), 1);
    // b7 is 49, and 49 ^ 56 = 9, which is b2.
    EXPECT_EQ(code, makeMossa(MT_KING, sq("c1"), sq("b2")));
    // Castling and the king move remain on the stack; the promotion was taken back and the refused
    // inputs left no record.
    EXPECT_EQ(currentPosition - PositionStack, 2);
}

// The promoted piece stands on e8 as the white piece its letter names.
TEST(Fen, PromotionPutsTheNamedPiece) {
    const struct {
        const char* move;
        int piece;
    } cases[] = {{"e7e8q", QUEEN}, {"e7e8r", ROOK}, {"e7e8b", BISHOP}, {"e7e8n", KNIGHT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        setStartPosition();
        ASSERT_EQ(loadFen("2k5/4P3/8/8/8/8/8/4K3 w - - 0 1"), 1);
        Mossa code = 0;
        ASSERT_EQ(parseAndMakeMove(c.move, code), 1);
        // Black to move: e8 is square 4 of the record, an opponent piece.
        EXPECT_EQ(pieceOn(currentPosition, sq("e1")), c.piece);
        // pieceOn gives only the kind of piece. The clear bit in own shows that it belongs to
        // white, since own marks the pieces of the side to move.
        EXPECT_FALSE((currentPosition->own >> sq("e1")) & 1);
        EXPECT_EQ(moveType(code), MT_PROMOTION);
        EXPECT_EQ(movePromotion(code), c.piece);
    }
}
