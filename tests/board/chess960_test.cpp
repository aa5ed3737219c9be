// Chess960 on the board: castling rights in X-FEN and Shredder-FEN read and
// written back, the FENs refused for a right without its king or rook,
// castling of any setup made with its keys, rights and balance, the move
// text in the three notations, and the book's key of such rights.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board/position.h"
#include "book/book.h"
#include "book/random64.h"
#include "config/params.h"
#include "support/board_util.h"

using namespace vendolino;
using vendolino::testing::loadPosition;

namespace {

// Every test starts and ends in standard chess on the initial position.
class Chess960 : public ::testing::Test {
protected:
    void SetUp() override {
        castlingText = CASTLING_KING_TAKES_ROOK;
        setStartPosition();
    }
    void TearDown() override {
        castlingText = CASTLING_STANDARD;
        setStartPosition();
    }
};

std::string fenOf(bool shredder) {
    char text[120];
    writeFen(text, int(sizeof text), shredder);
    return text;
}

bool sameRecord(const Scacchiera& a, const Scacchiera& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameSetup(const CastlingSetup& a, const CastlingSetup& b) {
    return std::memcmp(a.rookFile, b.rookFile, sizeof a.rookFile) == 0 &&
           std::memcmp(a.kingFile, b.kingFile, sizeof a.kingFile) == 0 && a.standard == b.standard &&
           a.standardStart == b.standardStart;
}

// The castling field of a FEN.
std::string rightsOf(const std::string& fen) {
    const std::size_t a = fen.find(' ', fen.find(' ') + 1) + 1;
    return fen.substr(a, fen.find(' ', a) - a);
}

std::string withRights(const std::string& fen, const std::string& rights) {
    const std::size_t a = fen.find(' ', fen.find(' ') + 1) + 1;
    return fen.substr(0, a) + rights + fen.substr(fen.find(' ', a));
}

}  // namespace

// Each FEN is given in X-FEN; its Shredder form names the rooks' files.
// Both load to the same record and write back as given.
TEST_F(Chess960, RightsRoundTripInBothNotations) {
    struct Case {
        const char* xfen;
        const char* shredder;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "HAha"},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", "HFhf"},
        {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN b KQkq - 0 1", "GBgb"},
        // double Chess960: each side its own files
        {"rbbkqrnn/pppppppp/8/8/8/8/PPPPPPPP/QNBBNRKR w KQkq - 0 1", "HFfa"},
        // the castling rook is the inner one of two: its letter, in both
        {"1r2k2r/8/8/8/8/8/8/1KR4R w Ck - 0 1", "Ch"},
        {"r1r1k3/8/8/8/8/8/8/R5KR w Kc - 0 1", "Hc"},
        // K and Q with two rooks on the wing: the outer one
        {"1k6/8/8/8/8/8/8/1KR4R w K - 0 1", "H"},
        {"1k6/8/8/8/8/8/8/R4RK1 w Q - 0 1", "A"},
        // some rights gone, en passant, black to move
        {"1r2kr2/pppp1ppp/8/8/4pP2/8/PPPPP1PP/1R2KR2 b Kq f3 0 1", "Fb"},
        {"rk4r1/8/8/8/8/8/8/R5KR w Qk - 7 1", "Ag"},
        {"rk4r1/8/8/8/8/8/8/R5KR w - - 0 1", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xfen);
        const std::string shredderFen = withRights(c.xfen, c.shredder);
        loadPosition(c.xfen);
        const Scacchiera fromX = *currentPosition;
        const CastlingSetup setupX = castlingSetup;
        EXPECT_EQ(fenOf(false), c.xfen);
        EXPECT_EQ(fenOf(true), shredderFen);
        loadPosition(shredderFen);
        EXPECT_TRUE(sameRecord(*currentPosition, fromX));
        EXPECT_TRUE(sameSetup(castlingSetup, setupX));
        EXPECT_EQ(fenOf(false), c.xfen);
        EXPECT_EQ(currentPosition->key, computeKey());
    }
}

// In standard chess KQkq keep their meaning (corner rooks beside a king on
// e; a right without them is dropped) while file letters name any rook;
// in Chess960 KQkq take the outermost rook and a right without one refuses
// the FEN.
TEST_F(Chess960, KqkqByTheGameBeingPlayed) {
    struct Case {
        const char* fen;
        int standard;     // loadFen in standard chess
        int chess960;     // loadFen in Chess960
        const char* rights;  // written back after the standard load (X-FEN)
    };
    const Case cases[] = {
        {"r2k3r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 1, 1, "-"},
        {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", 1, 0, "-"},
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", 1, 0, "K"},
        {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", 1, 1, "-"},
        {"4k3/8/8/8/8/8/8/4K1R1 w G - 0 1", 1, 1, "K"},
        {"4k3/8/8/8/8/8/4K3/R6R w K - 0 1", 1, 0, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        castlingText = CASTLING_STANDARD;
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), c.standard);
        if (c.standard) {
            EXPECT_EQ(rightsOf(fenOf(false)), c.rights);
        }
        castlingText = CASTLING_KING_TAKES_ROOK;
        setStartPosition();
        EXPECT_EQ(loadFen(c.fen), c.chess960);
    }
}

// K or Q beside two rooks of one wing is the outer rook's right, which the
// inner rook blocks: no castling among the root moves (26, as an
// independent engine counts). Taking the inner rook would add a castle
// through the empty squares beyond it.
TEST_F(Chess960, KqWithTwoRooksOnOneWingCastleWithTheOuter) {
    struct Case {
        const char* fen;
        int colour, wing, rookFile;  // the right's
    };
    const Case cases[] = {
        {"1k6/8/8/8/8/8/8/1KR4R w K - 0 1", 0, 1, 7},
        {"1k6/8/8/8/8/8/8/R4RK1 w Q - 0 1", 0, 0, 0},
        {"1kr4r/8/8/8/8/8/8/6K1 b k - 0 1", 1, 1, 7},
        {"r4rk1/8/8/8/8/8/8/1K6 b q - 0 1", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        EXPECT_EQ(castlingSetup.rookFile[c.colour][c.wing], c.rookFile);
        Mossa list[MAX_CAPTURES + MAX_QUIETS];
        int count = 0;
        genLegalMoves(list, count);
        EXPECT_EQ(count, 26);
        EXPECT_EQ(perft(1), 26u);
        for (int i = 0; i < count; ++i) {
            const int type = moveType(list[i]);
            EXPECT_FALSE(type == MT_CASTLE_SHORT || type == MT_CASTLE_LONG);
        }
    }
}

// A refused FEN leaves the record and the castling setup as they were.
TEST_F(Chess960, BadRightsAreRefusedAndChangeNothing) {
    const char* const rejected[] = {
        "4k3/8/8/8/8/8/8/R3K2R w G - 0 1",        // no rook on g1
        "4k3/8/8/8/8/8/4K3/R6R w H - 0 1",        // king off the back rank
        "4k3/8/8/8/8/8/8/R3K2R w h - 0 1",        // no black rook on h8
        "4k3/8/8/8/8/8/8/1K3R1R w FH - 0 1",      // two rooks for one wing
        "4k3/8/8/8/8/8/8/R3K2R w Ka - 0 1",       // no black rook on a8
        "4k3/8/8/8/8/8/8/R3K2R w KI - 0 1",       // not a file
        "4k3/8/8/8/8/8/8/R3K2R w K- - 0 1",
    };
    for (const char* fen : rejected) {
        SCOPED_TRACE(fen);
        for (CastlingText mode : {CASTLING_STANDARD, CASTLING_KING_TAKES_ROOK}) {
            castlingText = mode;
            loadPosition("rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w CAca - 0 1");
            const Scacchiera before = *currentPosition;
            const CastlingSetup setup = castlingSetup;
            EXPECT_EQ(loadFen(fen), 0);
            EXPECT_TRUE(sameRecord(*currentPosition, before));
            EXPECT_TRUE(sameSetup(castlingSetup, setup));
        }
    }
}

// Castling of every shape: the king and rook on their squares afterwards,
// the mover's rights gone, key and balance as computed from scratch.
TEST_F(Chess960, CastlingLandsKingAndRookOnTheirSquares) {
    struct Case {
        const char* fen;
        const char* move;  // the king taking its own rook
        const char* after;
    };
    const Case cases[] = {
        // the king stays on g1
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1", "g1h1", "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq - 1 1"},
        // the rook stays on f1
        {"1r2kr2/pppppppp/8/8/8/8/PPPPPPPP/1R2KR2 w KQkq - 0 1", "e1f1", "1r2kr2/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b kq - 1 1"},
        // king and rook change places
        {"2rk3r/pppppppp/8/8/8/8/PPPPPPPP/2RK3R w KQkq - 0 1", "d1c1", "2rk3r/pppppppp/8/8/8/8/PPPPPPPP/2KR3R b kq - 1 1"},
        {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN b KQkq - 3 1", "f8g8", "nrbbqrkn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w KQ - 4 1"},
        // the long castle of a king on b1 and the short one of a king on b8
        {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w KQkq - 0 1", "b1a1", "rkr5/pppppppp/8/8/8/8/PPPPPPPP/2KR2R1 b kq - 1 1"},
        {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 b KQkq - 0 1", "b8c8", "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQ - 1 1"},
        // a standard-looking king and rook in a Chess960 setup
        {"rk4r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "rk4r1/8/8/8/8/8/8/2KR3R b kq - 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        Mossa code = 0;
        ASSERT_EQ(parseAndMakeMove(c.move, code), 1);
        const int type = moveType(code);
        EXPECT_TRUE(type == MT_CASTLE_SHORT || type == MT_CASTLE_LONG);
        EXPECT_EQ(fenOf(false), c.after);
        EXPECT_EQ(currentPosition->key, computeKey());
        EXPECT_EQ(currentPosition->score, easyVal());
    }
}

// A castling rook that moves or is taken takes its right with it; the other
// rook of the back rank does not.
TEST_F(Chess960, RightsGoWithTheirRook) {
    struct Case {
        const char* move;
        const char* rights;
    };
    const Case cases[] = {
        {"b1b2", "Kkq"},  // the long rook moves
        {"f1f2", "Bkq"},  // the short rook moves; a1 is further out than b1
        {"b1b8", "Kk"},   // the long rook takes black's long rook
        {"a1a2", "KQkq"}, // a rook that castles with nothing; b1 is now outermost
        {"e1d1", "kq"},   // the king moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        loadPosition("1r2kr2/8/8/8/8/8/8/RR2KR2 w FBfb - 0 1");
        ASSERT_EQ(parseAndMakeMove(c.move), 1);
        EXPECT_EQ(rightsOf(fenOf(false)), c.rights);
        EXPECT_EQ(currentPosition->key, computeKey());
    }
}

// The castling move as each notation writes it, read back by the same
// notation to the same move; b1c1 in a setup where it could name either
// castle names the king taking the c1 rook.
TEST_F(Chess960, CastlingTextInEveryNotation) {
    struct Case {
        const char* fen;
        int wing;
        const char* standard;
        const char* kingTakesRook;
        const char* oo;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, "e1g1", "e1h1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 0, "e8c8", "e8a8", "O-O-O"},
        {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq - 0 1", 1, "b1c1", "b1c1", "O-O"},
        {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w KQkq - 0 1", 0, "b1a1", "b1a1", "O-O-O"},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR b KQkq - 0 1", 1, "b8g8", "b8g8", "O-O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        const int type = c.wing ? MT_CASTLE_SHORT : MT_CASTLE_LONG;
        Mossa legal[MAX_CAPTURES + MAX_QUIETS];
        int count = 0;
        genLegalMoves(legal, count);
        Mossa castle = 0;
        for (int i = 0; i < count; ++i)
            if (moveType(legal[i]) == type) castle = legal[i];
        ASSERT_NE(castle, 0u);
        const std::pair<CastlingText, const char*> forms[] = {
            {CASTLING_STANDARD, c.standard}, {CASTLING_KING_TAKES_ROOK, c.kingTakesRook}, {CASTLING_O_O, c.oo}};
        for (const auto& [mode, expected] : forms) {
            castlingText = mode;
            char text[6];
            moveText(castle, text);
            std::string written = text;
            while (!written.empty() && written.back() == ' ') written.pop_back();
            EXPECT_EQ(written, expected);
            Mossa code = 0;
            ASSERT_EQ(parseAndMakeMove(text, code), 1) << text;
            EXPECT_EQ(code, castle) << text;
            takeBack(gameStack);
        }
    }
    // O-O is no move text of standard chess, nor e1h1 a castle there.
    castlingText = CASTLING_STANDARD;
    loadPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(parseAndMakeMove("O-O"), 0);
    EXPECT_EQ(parseAndMakeMove("e1h1"), 0);
}

// The path rules: squares between king, rook and their targets empty but
// for the two, the king's squares not attacked; the rook's may be.
TEST_F(Chess960, CastlingPathRules) {
    struct Case {
        const char* fen;
        const char* move;
        int legal;
    };
    const Case cases[] = {
        {"6k1/8/8/8/8/8/5r2/R5KR w KQ - 0 1", "g1h1", 1},   // f1 attacked: only the rook goes there
        {"6k1/8/8/8/8/8/5r2/R5KR w KQ - 0 1", "g1a1", 0},   // the king would cross f1
        {"4k3/8/8/8/8/8/8/qRK4R w KQ - 0 1", "c1b1", 0},    // the rook leaves, the queen gives check
        {"4k3/8/8/8/8/8/8/qRK4R w KQ - 0 1", "c1h1", 1},
        {"4k3/8/8/8/8/8/8/RNK4R w KQ - 0 1", "c1a1", 0},    // b1 taken on the rook's path
        {"4k3/8/8/8/8/8/8/RK3B1R w KQ - 0 1", "b1h1", 0},   // f1 taken on the king's path
        {"4k3/8/8/8/8/8/8/1R2K1NR w K - 0 1", "e1h1", 0},   // g1 taken
        {"4k3/8/8/8/8/8/8/1R2KN1R w Q - 0 1", "e1b1", 1},
        {"4k3/8/8/8/8/8/8/1R2K2R w K - 0 1", "e1g1", 1},    // the king's target, as standard chess writes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        loadPosition(c.fen);
        EXPECT_EQ(parseAndMakeMove(c.move), c.legal);
    }
}

// The book keys a right by its side and wing whatever the rook's file: the
// Shredder form of the initial position has the published key, and the
// rights of a Chess960 position add the four published castling numbers.
TEST_F(Chess960, PolyglotKeyOfAnyRookIsTheStandardRight) {
    loadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    EXPECT_EQ(polyglotKey(), 0x463b96181691fc9cULL);
    loadPosition("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w - - 2 9");
    const std::uint64_t none = polyglotKey();
    loadPosition("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9");
    EXPECT_EQ(polyglotKey() ^ none, Random64[768] ^ Random64[769] ^ Random64[770] ^ Random64[771]);
}

// The numbered start positions the match tests play from: the published
// first, standard and last ones, each a position the loader takes.
TEST_F(Chess960, NumberedStartPositions) {
    using vendolino::testing::chess960Rank;
    EXPECT_EQ(chess960Rank(0), "BBQNNRKR");
    EXPECT_EQ(chess960Rank(518), "RNBQKBNR");
    EXPECT_EQ(chess960Rank(959), "RKRNNQBB");
    for (int n = 0; n < 960; n += 37) {
        const std::string fen = vendolino::testing::chess960Start(n, 959 - n) + " 0 1";
        SCOPED_TRACE(fen);
        loadPosition(fen);
        EXPECT_EQ(fenOf(false), fen);
        EXPECT_EQ(currentPosition->castle, CASTLE_ALL);
    }
}
