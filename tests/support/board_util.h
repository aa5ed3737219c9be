// Helpers shared by the tests that set up positions: loading a FEN, move
// text in real squares, list lookups, and random games from a seeded
// generator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"

namespace vendolino::testing {

// A fresh stack holding fen as its root position; a FEN the loader refuses
// fails the test.
inline void loadPosition(const char* fen) {
    setStartPosition();
    ASSERT_EQ(loadFen(fen), 1) << fen;
}

inline void loadPosition(const std::string& fen) { loadPosition(fen.c_str()); }

// Whether every move of the list (coordinate text) is legal in turn from
// fen; the stack is back at the start position afterwards.
inline bool legalLine(const std::string& fen, const std::vector<std::string>& moves) {
    setStartPosition();
    bool ok = loadFen(fen.c_str()) == 1;
    for (const auto& m : moves) ok = ok && parseAndMakeMove(m.c_str());
    setStartPosition();
    return ok;
}

// "e2e4", "e7e8q": real squares of the side to move of the current record.
inline std::string moveName(Mossa m) {
    const int flip = blackToMove(currentPosition) ? 56 : 0;
    const int from = moveFrom(m) ^ flip, to = moveTo(m) ^ flip;
    std::string s;
    s += char('a' + from % 8);
    s += char('1' + from / 8);
    s += char('a' + to % 8);
    s += char('1' + to / 8);
    if (movePromotion(m)) s += " nbrq"[movePromotion(m) - 1];
    return s;
}

inline std::vector<std::string> names(const Mossa* moves, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(moveName(moves[i]));
    return out;
}

inline std::vector<std::string> names(const MoveList& list) { return names(list.moves, list.count); }

inline std::vector<std::string> names(const CaptureList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i) out.push_back(moveName(list.entries[i].move));
    return out;
}

inline std::vector<int> scores(const CaptureList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.count; ++i) out.push_back(list.entries[i].score);
    return out;
}

struct Random {
    std::uint64_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return std::uint32_t(state >> 20);
    }
};

// A game of random legal moves from the current position. visit(next) runs
// in every position reached, the first included, with the move about to be
// played (0 in the last position) and must leave the position as it found
// it. The game ends at mate or stalemate, at the fifty-move count, after
// `plies` moves, or at a fatal test failure.
template <class Visit>
void playRandomGame(Random& rng, int plies, Visit visit) {
    for (int ply = 0;; ++ply) {
        Mossa moves[MAX_CAPTURES + MAX_QUIETS];
        int count = 0;
        if (ply < plies && currentPosition->fifty < 100) genLegalMoves(moves, count);
        const Mossa next = count ? moves[rng.next() % std::uint32_t(count)] : Mossa(0);
        visit(next);
        if (!next || ::testing::Test::HasFatalFailure()) return;
        makeMove(gameStack, next);
    }
}

// The console's test positions: varied middlegames and endings.
inline const std::vector<const char*>& seedPositions() {
    static const std::vector<const char*> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "8/RP6/2k5/8/8/6P1/7P/7K w - - 1 62",
        "8/7K/8/8/8/8/R7/7k w - - 0 1",
        "r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1",
        "rnb1kbnr/pppp1p1Q/6p1/4p1q1/3PP3/8/PPP2PPP/RNB1KBNR w - - 8 1 ",
        "r3k2r/p1p3pp/2pq1p2/4pb2/1bQ2n2/2N2N1P/PPPP1PP1/R1B1K1R1 w Qkq - 8 12 ",
        "r1bqkb1r/ppp2ppp/2n1pn2/8/2pP4/3BPN2/PP3PPP/RNBQK2R w KQkq - 0 6 ",
        "6k1/7p/3p3b/2pN4/4p3/8/1Pn2PPP/4K2R w K - 0 24 ",
        "r3kb2/1pp5/p4qp1/7r/3pPnQ1/3P1P2/PPP2RPP/RN4K1 w q - 3 21",
        "3r1rk1/pp1b1p1p/3b1qp1/3P4/2B5/2NQ4/PP3PPP/R4RK1 b - - 4 21 ",
        "r1b2rk1/ppn1ppb1/2pq2p1/4N3/3P1PP1/2N4p/PP1QBP1P/R2R2K1 b - - 1 21 ",
        "8/pr6/1p4R1/1Pkp1p2/8/P5P1/3n1PKP/1R6 w - - 0 43",
        "r3q1k1/n4pp1/8/6N1/b7/3Q3R/1B3PPP/6K1 b - - 0 1",
        "4r1k1/6p1/P7/1P6/2p5/3p4/R5P1/6K1 b - - 0 1 ",
        "6k1/6p1/8/8/P2P4/P2P4/5P2/5K2 w - - 0 1 ",
        "8/7k/8/PK6/8/7p/8/8 w - - 0 1 ",
        "8/p1Pk4/7p/p1n5/4p1rP/2KBR3/2P5/8 w - - 1 47",
        "r4k1r/1p3ppp/p4B2/q1bp4/3p2b1/1B1P1Q2/PPP2PPP/RN2R1K1 w - - 1 1",
        "2r5/1p1k1ppQ/p3p1n1/3pP1P1/3P4/1Pr1B3/4qP1P/R4RK1 w - - 0 28 ",
        "rqb3k1/pp6/2n5/6B1/8/1R4R1/Q4P1P/7K w - - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
    };
    return fens;
}

}  // namespace vendolino::testing
