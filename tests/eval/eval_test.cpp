// Static evaluation: hand-counted terms, the dead-draw cut, the attack
// maps rule and the colour symmetry.
#include "eval/eval.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/params.h"
#include "eval/attackmaps.h"
#include "eval/eval_support.h"
#include "eval/evaldisplay.h"

namespace vendolino {
namespace {

using testing::loadPosition;
using testing::mirrorFen;

struct SideCase {
    const char* fen;
    std::int32_t terms;  // evalSide of the side to move
};

// Positional terms of white, counted by hand (no queen with a piece, so
// no attack maps).
constexpr SideCase SideCases[] = {
    // Knights c3 and h8, black pawn h7: the c3 visit already sees h8,
    // so the trap counts twice: (-20 - 20) + (-20 - 10 - 20).
    {"1k5N/7p/8/8/8/2N5/8/3K4 w - - 0 1", -90},
    // A lone knight on h8: once.
    {"1k5N/7p/8/8/8/8/8/3K4 w - - 0 1", -50},
    // Knights b4 d5 on outposts behind c4; b4 guards d5: pawn 25,
    // b4 15 - 16 - 10, d5 15 - 16.
    {"7k/8/8/3N4/1NP5/8/8/7K w - - 0 1", 13},
    // Bishop a7 trapped by b6 and hemmed in: -100 - 10.
    {"7k/B7/1p6/8/8/8/8/7K w - - 0 1", -110},
    // Pawn -8 + 15 distance; Be4 long diagonal 10, pawn colour 3;
    // Rh1 12 + 10 - 30 beside its king; Ra7 12 + 5 + 20.
    {"1k6/R7/8/p7/4B3/2P5/8/6KR w - - 0 1", 49},
    // Rook behind the passed c5 pawn (+15), then in front of it (-15).
    {"8/8/7k/2P5/8/7K/8/2R5 w - - 0 1", 90},
    {"2R5/8/7k/2P5/8/7K/8/8 w - - 0 1", 60},
    // A rook on an open file gets 10, on a half-open one 5.
    {"7k/p7/8/8/8/8/P7/3R3K w - - 0 1", 8},
    {"7k/3p4/8/8/8/8/P7/3R3K w - - 0 1", 22},
    // A boxed-in queen: -10; king next to the passed g2: +15.
    {"k7/8/8/8/8/8/6PP/6KQ w - - 0 1", 2},
    // Pawn terms 11 (b2 d2 isolated, king beside d2, distances 24), then
    // bishops: c1 alone -10 and -6 for both pawns on its colour; c1 and
    // f1 -10 and the pair 30; three bishops -10 + 10 + 10 (h1 on the long
    // diagonal lets the earlier visits see it) with no pair or colour term.
    {"4k3/8/8/8/8/8/1P1P4/2B1K3 w - - 0 1", -5},
    {"4k3/8/8/8/8/8/1P1P4/2B1KB2 w - - 0 1", 31},
    {"4k3/8/8/8/8/8/1P1P4/2B1KB1B w - - 0 1", 21},
    // Three counted pawns of a pawn ending: 200; king near them 15,
    // distances 36, structure 3.
    {"6k1/p7/8/8/8/8/5PPP/6K1 w - - 0 1", 254},
};

TEST(Evaluation, HandCountedSideTerms) {
    for (const auto& sc : SideCases) {
        SCOPED_TRACE(sc.fen);
        loadPosition(sc.fen);
        EXPECT_EQ(evalSide(false), sc.terms);
        // The colour-mirrored twin, black to move, counts the same.
        const std::string twin = mirrorFen(sc.fen);
        SCOPED_TRACE(twin);
        loadPosition(twin.c_str());
        EXPECT_EQ(evalSide(false), sc.terms);
    }
}

struct EvalCase {
    const char* fen;
    std::int16_t score;
};

constexpr EvalCase EvalCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    // K+N v K in the open: a dead draw, whatever EasyVal says.
    {"8/8/3k4/8/8/8/8/4K1N1 w - - 0 1", 0},
    {"8/8/3k4/8/8/8/8/4K1N1 b - - 0 1", 0},
    // The lone king on the edge: EasyVal 321 and the knight's -30.
    {"8/8/8/8/8/8/8/k3K1N1 w - - 0 1", 291},
    {"8/8/8/8/8/8/8/k3K1N1 b - - 0 1", -291},
    // EasyVal 200 + 254 - 3.
    {"6k1/p7/8/8/8/8/5PPP/6K1 w - - 0 1", 451},
};

TEST(Evaluation, WholeScores) {
    for (const auto& ec : EvalCases) {
        SCOPED_TRACE(ec.fen);
        loadPosition(ec.fen);
        const Scacchiera before = *currentPosition;
        EXPECT_EQ(evaluate(), ec.score);
        EXPECT_EQ(std::memcmp(&before, currentPosition, sizeof(Scacchiera)), 0);
        const std::string twin = mirrorFen(ec.fen);
        SCOPED_TRACE(twin);
        loadPosition(twin.c_str());
        EXPECT_EQ(evaluate(), ec.score);
    }
}

TEST(Evaluation, BishopPairNeedsExactlyTwo) {
    struct Case {
        const char* fen;
        std::int32_t pair;
    };
    constexpr Case Cases[] = {
        {"4k3/8/8/8/8/8/1P1P4/2B1K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/1P1P4/2B1KB2 w - - 0 1", 30},
        {"4k3/8/8/8/8/8/1P1P4/2B1KB1B w - - 0 1", 0},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        std::memset(&evalBreakdown, 0, sizeof(evalBreakdown));
        evaluateRecorded();
        EXPECT_EQ(evalBreakdown.side[0].bishopPair, c.pair);
    }
}

TEST(Evaluation, PassedPawnKingTermsOnlyWithSixteenPiecesOrFewer) {
    struct Case {
        const char* fen;
        std::int32_t pawn;
    };
    constexpr Case Cases[] = {
        // e2 passed, structure -11; with 16 pieces +15 (king beside it)
        // and 6 x 2 for the distance from the e8 king.
        {"rnb1kbnr/p7/8/8/8/8/4P3/RNB1KBNR w - - 0 1", 16},
        {"rnb1kbnr/p6p/8/8/8/8/4P3/RNB1KBNR w - - 0 1", -11},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        std::memset(&evalBreakdown, 0, sizeof(evalBreakdown));
        evaluateRecorded();
        EXPECT_EQ(evalBreakdown.side[0].pawn, c.pawn);
    }
}

// The maps are built only with a queen and a knight, bishop or rook on
// the board; otherwise neither they nor the king danger flag change.
TEST(Evaluation, WithoutQueenAndPieceTheMapsStayUntouched) {
    int untouched = 0;
    testing::forRandomPositions(3, 30, 250, [&] {
        const Scacchiera* p = currentPosition;
        const bool maps = queens(p) && (knights(p) | bishops(p) | rooks(p));
        std::memset(attTratto, 0x5A, 64);
        std::memset(attAvv, 0xA5, 64);
        engineParams.kingDanger = 0;
        evaluate();
        if (maps) return;
        ++untouched;
        for (int s = 0; s < 64; ++s) {
            ASSERT_EQ(attTratto[s], 0x5A);
            ASSERT_EQ(attAvv[s], 0xA5);
        }
        ASSERT_EQ(engineParams.kingDanger, 0);
    });
    EXPECT_GT(untouched, 0);
}

// Over random games: the record comes back as it was, recording the
// breakdown changes nothing, and the colour-mirrored twin (the same
// record with the other colour to move) scores the same.
TEST(Evaluation, RandomGamesKeepTheInvariants) {
    testing::usePawnTable(4096);
    testing::forRandomPositions(11, 30, 250, [&] {
        const Scacchiera before = *currentPosition;
        const std::int16_t v = evaluate();
        ASSERT_EQ(std::memcmp(&before, currentPosition, sizeof(Scacchiera)), 0);
        std::memset(&evalBreakdown, 0, sizeof(evalBreakdown));
        ASSERT_EQ(evaluateRecorded(), v);
        currentPosition->flags ^= FLAG_BLACK;
        ASSERT_EQ(evaluate(), v);
        currentPosition->flags ^= FLAG_BLACK;
    });
}

}  // namespace
}  // namespace vendolino
