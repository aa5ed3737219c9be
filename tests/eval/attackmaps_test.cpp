// Attack maps, hanging pieces and king safety.
#include "eval/attackmaps.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/attacks.h"
#include "config/params.h"
#include "eval/eval.h"
#include "eval/eval_support.h"
#include "eval/evaldisplay.h"

namespace vendolino {
namespace {

using testing::loadPosition;

struct MapByte {
    int realSquare;
    bool own;  // attTratto, else attAvv
    std::uint8_t value;
};

struct MapCase {
    const char* fen;
    MapByte bytes[5];
};

// White: Ke1 Qd1 Nc3 Pb2; black: Ke8, and the same game with colours
// exchanged. Bytes are by real square and the map of the side to move.
constexpr MapCase MapCases[] = {
    {"4k3/8/8/8/8/2N5/1P6/3QK3 w - - 0 1",
     {{11, true, 0xC2},    // d2: queen, then king
      {12, true, 0xD3},    // e2: knight, queen, king
      {18, true, 0x09},    // c3: the b2 pawn
      {51, false, 0x81},   // d7: the black king alone
      {12, false, 0x00}}},
    {"3qk3/1p6/2n5/8/8/8/8/4K3 b - - 0 1",
     {{51, true, 0xC2}, {52, true, 0xD3}, {42, true, 0x09}, {11, false, 0x81}, {52, false, 0x00}}},
    // Two pawns and eight knights on d4: the eighth attack carries into
    // bit 3 (0x0A, then 0x1B ... 0x1F, 0x30, 0x31, 0x32).
    {"4k3/8/2N1N3/1N3N2/8/1NP1PN2/2N1N3/4K3 w - - 0 1",
     {{27, true, 0x32}, {25, true, 0x1B}, {4, true, 0x12}, {51, false, 0x81}, {27, false, 0x00}}},
    {"4k3/2n1n3/1np1pn2/8/1n3n2/2n1n3/8/4K3 b - - 0 1",
     {{35, true, 0x32}, {33, true, 0x1B}, {60, true, 0x12}, {11, false, 0x81}, {35, false, 0x00}}},
};

TEST(AttackMaps, BytesCountAttackersAndMarkTheirKinds) {
    for (const auto& mc : MapCases) {
        SCOPED_TRACE(mc.fen);
        loadPosition(mc.fen);
        const Scacchiera before = *currentPosition;
        buildAttackMaps(mainEval);
        EXPECT_EQ(std::memcmp(&before, currentPosition, sizeof(Scacchiera)), 0);
        for (const auto& mb : mc.bytes) {
            SCOPED_TRACE(mb.realSquare);
            EXPECT_EQ((mb.own ? attTratto : attAvv)[mb.realSquare], mb.value);
        }
        std::uint8_t own[64], other[64];
        std::memcpy(own, attTratto, 64);
        std::memcpy(other, attAvv, 64);
        swapAttackMaps(mainEval);
        EXPECT_EQ(std::memcmp(attTratto, other, 64), 0);
        EXPECT_EQ(std::memcmp(attAvv, own, 64), 0);
    }
}

// The maps as the encoding describes them: every attack of every piece,
// pawns to king, adds 1 and ORs in its bit.
void referenceMap(std::uint8_t* map) {
    const Scacchiera* p = currentPosition;
    const TBB occ = occupied(p);
    const int flip = blackToMove(p) ? 56 : 0;
    std::memset(map, 0, 64);
    const int order[] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
    for (int piece : order)
        for (int s = 0; s < 64; ++s) {
            if (!((p->own >> s) & 1) || pieceOn(p, s) != piece) continue;
            TBB targets = 0;
            std::uint8_t bit = 0;
            switch (piece) {
                case PAWN: targets = PawnAttacks[s], bit = ATT_PAWN; break;
                case KNIGHT: targets = KnightAttacks[s], bit = ATT_MINOR; break;
                case BISHOP: targets = bishopAttacks(s, occ), bit = ATT_MINOR; break;
                case ROOK: targets = rookAttacks(s, occ), bit = ATT_ROOK; break;
                case QUEEN: targets = queenAttacks(s, occ), bit = ATT_QUEEN; break;
                default: targets = KingAttacks[s], bit = ATT_KING; break;
            }
            for (int t = 0; t < 64; ++t)
                if ((targets >> t) & 1) map[t ^ flip] = std::uint8_t((map[t ^ flip] + 1) | bit);
        }
}

TEST(AttackMaps, MatchTheEncodingOverRandomGames) {
    testing::forRandomPositions(5, 20, 200, [] {
        std::uint8_t own[64], other[64];
        referenceMap(own);
        flipPosition(currentPosition);
        referenceMap(other);
        flipPosition(currentPosition);
        buildAttackMaps(mainEval);
        ASSERT_EQ(std::memcmp(attTratto, own, 64), 0);
        ASSERT_EQ(std::memcmp(attAvv, other, 64), 0);
    });
}

struct ThreatCase {
    const char* fen;
    std::int32_t hangingBishop;
    std::int32_t kingSafety;
    std::int32_t kingDanger;
};

// Terms of the side to move (white). Pawn cover: 4 per missing front pawn,
// 2 per missing second-row pawn; then the penalty of the table.
constexpr ThreatCase ThreatCases[] = {
    // The e2 bishop, hit by the d3 pawn, is guarded by its king alone;
    // e2 (pawn) is then a king-guarded zone square: 18 + 3.
    {"k6q/8/8/8/8/3p4/4B3/1Q2K3 w - - 0 1", 0, -21, 0},
    // Away from its king it hangs; h2 and h3 under the queen: 18 + 3.
    {"k6q/8/8/8/8/3p4/4B3/1Q5K w - - 0 1", -20, -21, 0},
    // A king on its eighth rank has no cover squares: 12 + 6.
    {"7K/8/8/3N4/8/k7/8/2q5 w - - 0 1", 0, -18, 0},
    // One rook besides the queen: the counter starts at 0.
    {"7k/8/8/K7/8/7r/7q/8 w - - 0 1", 0, -18, 0},
    // Rook and knight: it starts at 4 on a5, penalty 12, no danger.
    {"7k/8/8/K6n/8/7r/7q/8 w - - 0 1", 0, -30, 0},
    // b4 hit by the knight, guarded by the king alone: +2, penalty 25.
    {"7k/8/8/K7/8/7r/2n4q/8 w - - 0 1", 0, -43, 1},
    // b4 also guarded by the d3 knight: +1, penalty 18 raises the flag.
    {"7k/8/8/K7/8/3N3r/2n4q/8 w - - 0 1", 0, -36, 1},
    // Queen and rook on four zone squares: weight 2 + 8, penalty 100.
    {"7k/8/7q/K7/8/8/8/1r6 w - - 0 1", 0, -118, 1},
};

TEST(AttackMaps, HangingPiecesAndKingSafety) {
    for (const auto& tc : ThreatCases) {
        SCOPED_TRACE(tc.fen);
        loadPosition(tc.fen);
        mainEval.kingDanger = 0;
        std::memset(&evalBreakdown, 0, sizeof(evalBreakdown));
        const std::int16_t recorded = evaluateRecorded();
        EXPECT_EQ(evalBreakdown.side[0].hangingBishop, tc.hangingBishop);
        EXPECT_EQ(evalBreakdown.side[0].kingSafety, tc.kingSafety);
        EXPECT_EQ(mainEval.kingDanger, tc.kingDanger);
        mainEval.kingDanger = 0;
        EXPECT_EQ(evaluate(mainEval), recorded);
        EXPECT_EQ(mainEval.kingDanger, tc.kingDanger);
    }
}

}  // namespace
}  // namespace vendolino
