// Helpers of the evaluation tests: pawn tables of a chosen size and
// positions from reproducible random games.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "config/params.h"
#include "eval/pawns.h"
#include "support/board_util.h"
#include "support/fen_mirror.h"

namespace vendolino::testing {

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
    Random rng{seed * 0x9E3779B97F4A7C15ULL + 1};
    for (int g = 0; g < games; ++g) {
        setStartPosition();
        playRandomGame(rng, plies, [&](Mossa) { visit(); });
    }
}

}  // namespace vendolino::testing
