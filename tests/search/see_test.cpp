// Static exchange evaluation on small positions.
#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/see.h"
#include "search/think.h"
#include "shell/console.h"

namespace vendolino {
namespace {

// A square named in real coordinates, seen from the side to move.
int sq(const char* name) {
    const int s = (name[0] - 'a') + 8 * (name[1] - '1');
    return blackToMove(currentPosition) ? s ^ 56 : s;
}

struct SeeCase {
    const char* fen;
    int type;
    const char* from;
    const char* to;
    int promotion;
    int see;
    int losing;
};

constexpr SeeCase Cases[] = {
    // Pawn takes a queen defended by a pawn: 950 - 100.
    {"4k3/8/2p5/3q4/4P3/8/8/4K3 w - - 0 1", MT_PAWN_CAPTURE, "e4", "d5", 0, 850, 0},
    {"4k3/8/8/4p3/3Q4/2P5/8/4K3 b - - 0 1", MT_PAWN_CAPTURE, "e5", "d4", 0, 850, 0},
    // A king taking a defended pawn is charged the king.
    {"4k3/8/8/8/8/3p4/2p5/3K4 w - - 0 1", MT_KING_CAPTURE, "d1", "c2", 0, 100 - 10000, -1},
    // Knight takes a pawn: defended by a pawn, and undefended.
    {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", MT_KNIGHT_CAPTURE, "e3", "d5", 0, -225, -1},
    {"4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", MT_KNIGHT_CAPTURE, "e3", "d5", 0, 100, 0},
    // Both black rooks leave the exchange together after the first
    // recapture, so the white rook's recapture stands: 100 - max(0, 325 - 500).
    {"3r2k1/8/8/3p3r/8/2N5/8/3RK3 w - - 0 1", MT_KNIGHT_CAPTURE, "c3", "d5", 0, 100, 0},
    // A slider behind a removed attacker joins in (x-ray through the file).
    {"3rk3/3r4/8/3p4/8/2N5/3R4/3RK3 w - - 0 1", MT_KNIGHT_CAPTURE, "c3", "d5", 0, 100, 0},
    // Pawn takes knight: never losing, whatever the exchange.
    {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", MT_PAWN_CAPTURE, "e4", "d5", 0, 225, 0},
    // Queen takes a pawn defended by a pawn.
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", MT_QUEEN_CAPTURE, "d1", "d5", 0, -850, -1},
    // A quiet knight move onto a square a pawn guards.
    {"4k3/8/8/2p5/8/8/2N5/4K3 w - - 0 1", MT_KNIGHT, "c2", "d4", 0, -325, -1},
    {"4k3/8/8/8/8/8/2N5/4K3 w - - 0 1", MT_KNIGHT, "c2", "d4", 0, 0, 0},
    // En passant wins the pawn behind the target square.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", MT_EN_PASSANT, "e5", "d6", 0, 100, 0},
    {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", MT_EN_PASSANT, "e5", "d6", 0, 0, 0},
    // A quiet move onto the en-passant square captures nothing.
    {"4k3/8/8/3pP3/1B6/8/8/4K3 w - d6 0 1", MT_BISHOP, "b4", "d6", 0, 0, 0},
    // A promotion counts 100, then the new queen is at stake.
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", MT_PROMOTION, "a7", "a8", QUEEN, 100, 0},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", MT_PROMOTION, "a7", "a8", QUEEN, 100 - 950, -1},
    // Knight against knight after the pawns: nobody wins the knight.
    {"4k3/8/1n6/3p4/4PN2/8/8/4K3 w - - 0 1", MT_PAWN_CAPTURE, "e4", "d5", 0, 100, 0},
    // The queen declines to recapture: the bishop behind the pawn would take her.
    {"2q1k3/8/8/2b5/3P4/4B3/8/4K3 w - - 0 1", MT_PAWN_CAPTURE, "d4", "c5", 0, 325, 0},
};

TEST(StaticExchange, Cases) {
    for (const SeeCase& c : Cases) {
        SCOPED_TRACE(c.fen);
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), 1);
        const Scacchiera before = *currentPosition;
        const Scacchiera* where = currentPosition;
        const Mossa m = makeMossa(c.type, sq(c.from), sq(c.to), c.promotion);
        EXPECT_EQ(see(mainThread, m), c.see);
        EXPECT_EQ(seeLosing(mainThread, m), c.losing);
        EXPECT_EQ(currentPosition, where);
        EXPECT_EQ(std::memcmp(&before, currentPosition, sizeof before), 0);
    }
}

TEST(StaticExchange, KingOnTheDestinationEndsItAtOnce) {
    setStartPosition();
    ASSERT_EQ(loadFen("4k3/8/8/8/8/8/8/4RK2 b - - 0 1"), 1);
    flipPosition(currentPosition);  // white to move, able to take the king
    const Scacchiera* where = currentPosition;
    const std::uint32_t nodes = searchInfo.nodes;
    EXPECT_EQ(see(mainThread, makeMossa(MT_ROOK_CAPTURE, 4, 60)), 10000);
    EXPECT_EQ(searchInfo.nodes, nodes);  // no move was made
    EXPECT_EQ(currentPosition, where);
}

TEST(StaticExchange, DiagnosticReport) {
    setStartPosition();
    ASSERT_EQ(loadFen("4k3/8/2p5/3q4/4P3/8/8/4K3 w - - 0 1"), 1);
    ::testing::internal::CaptureStdout();
    seeTest();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Tratto:         0\nMossa valutata: e4d5 \n- SEE Value:    850\n");
    setStartPosition();
    ::testing::internal::CaptureStdout();
    seeTest();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Nessuna cattura legale!\n");
}

}  // namespace
}  // namespace vendolino
