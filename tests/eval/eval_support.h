// Helpers of the evaluation tests: loading positions, colour-mirrored FEN
// twins and positions from reproducible random games.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "eval/pawns.h"

namespace vendolino::testing {

inline void loadPosition(const char* fen) {
    setStartPosition();
    ASSERT_EQ(loadFen(fen), 1) << fen;
}

// The same game with colours exchanged: ranks reversed, case swapped, the
// other side to move.
inline std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castle, ep, rest;
    in >> placement >> side >> castle >> ep;
    std::getline(in, rest);
    std::string ranks[8];
    int r = 0;
    for (char c : placement) {
        if (c == '/') {
            ++r;
            continue;
        }
        ranks[r] += std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c))
                                                                : char(std::toupper(c));
    }
    std::string out;
    for (int i = 7; i >= 0; --i) out += ranks[i] + (i ? "/" : "");
    std::string swapped = castle;
    if (castle != "-")
        for (char& c : swapped)
            c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    std::string epOut = ep;
    if (ep != "-" && ep.size() == 2) epOut[1] = ep[1] == '3' ? '6' : '3';
    return out + " " + (side == "w" ? "b" : "w") + " " + swapped + " " + epOut + rest;
}

// A table with the given entry count (0: no table).
inline void usePawnTable(std::uint64_t entries) {
    engineParams.PawnHashSize = 1;
    engineParams.pawnHashEntries = entries;
    ::testing::internal::CaptureStdout();
    pawnHashAlloc();
    ::testing::internal::GetCapturedStdout();
}

// Calls visit() on every position of `games` random games of at most
// `plies` plies, all from the initial position, moves picked by a fixed
// pseudo-random sequence. currentPosition is the position when visit runs.
template <class Visit>
void forRandomPositions(std::uint32_t seed, int games, int plies, Visit visit) {
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (int g = 0; g < games; ++g) {
        setStartPosition();
        for (int ply = 0; ply < plies; ++ply) {
            visit();
            Mossa moves[MAX_CAPTURES + MAX_QUIETS];
            int count = 0;
            genLegalMoves(moves, count);
            if (count == 0 || currentPosition->fifty >= 100) break;
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            makeMove(moves[(state >> 33) % std::uint64_t(count)]);
        }
    }
}

}  // namespace vendolino::testing
