// Perft counts: small depths of the benchmark positions and their
// colour-mirrored twins, and further positions whose counts were
// established with an independent engine's perft.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/fen.h"
#include "board/perft.h"
#include "search/think.h"
#include "support/board_util.h"
#include "support/fen_mirror.h"

using namespace vendolino;

namespace {

struct PerftCase {
    const char* fen;
    int depth;
    std::uint64_t nodes;
};

// The six benchmark positions at low depth.
constexpr PerftCase Shallow[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R w KQkq - 0 6", 2, 1352},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
};

// En passant with pins and discovered checks, promotions with and without
// capture, castling through attacked squares, bare kings with pawns.
constexpr PerftCase Further[] = {
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 5, 206379},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4, 182838},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 3, 27826},
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 5, 135655},
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 5, 185429},
    {"8/Pk6/8/8/8/8/6Kp/8 b - - 0 1", 5, 90606},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 3, 50509},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 4, 19174},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 4, 6399},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 4, 7418},
    {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 5, 38983},
    {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 5, 18135},
    {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 6, 43261},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 4, 31961},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 10", 3, 89890},
    {"r3k2r/p1p3pp/2pq1p2/4pb2/1bQ2n2/2N2N1P/PPPP1PP1/R1B1K1R1 w Qkq - 8 12 ", 3, 65766},
    {"2r5/1p1k1ppQ/p3p1n1/3pP1P1/3P4/1Pr1B3/4qP1P/R4RK1 w - - 0 28 ", 3, 45058},
};

std::uint64_t perftOf(const std::string& fen, int depth) {
    vendolino::testing::loadPosition(fen);
    return perft(std::uint32_t(depth));
}

}  // namespace

// Depth 0 counts the position itself; mate and stalemate count nothing
// below it. The stack is back at its root afterwards.
TEST(Perft, SmallDepths) {
    const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* const Mated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
    const char* const Stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
    const PerftCase Cases[] = {
        {Start, 0, 1},     {Start, 1, 20},     {Start, 2, 400},    {Start, 3, 8902},
        {Mated, 0, 1},     {Mated, 1, 0},      {Mated, 2, 0},      {Mated, 3, 0},
        {Stalemate, 0, 1}, {Stalemate, 1, 0},  {Stalemate, 2, 0},  {Stalemate, 3, 0},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        EXPECT_EQ(perftOf(c.fen, c.depth), c.nodes);
        EXPECT_EQ(currentPosition, PositionStack);
    }
}

// Each made move, legal or not, counts one node.
TEST(Perft, CountsMadeMoves) {
    setStartPosition();
    searchInfo.nodes = 0;
    EXPECT_EQ(perft(2), 400u);
    EXPECT_EQ(searchInfo.nodes, 420u);
}

TEST(Perft, BenchmarkPositionsAndTheirMirrors) {
    for (const auto& c : Shallow) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(perftOf(c.fen, c.depth), c.nodes);
        const std::string twin = vendolino::testing::mirrorFen(c.fen);
        SCOPED_TRACE(twin);
        EXPECT_EQ(perftOf(twin, c.depth), c.nodes);
    }
}

TEST(Perft, FurtherPositions) {
    for (const auto& c : Further) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(perftOf(c.fen, c.depth), c.nodes);
    }
}
