// Iterative deepening, the root search and the thinking output.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/movegen.h"

namespace vendolino {

struct SearchInfo {
    std::int32_t elapsed;
    std::uint32_t nodes;
    std::atomic<std::int32_t> depth;
    std::atomic<std::int32_t> stop;
    std::int32_t startTime;
    std::atomic<std::uint32_t> bestMove;
    std::uint32_t ponderMove;
    std::atomic<std::uint32_t> threadBest;
};

extern SearchInfo searchInfo;

// A principal variation.
struct LineRecord {
    std::uint32_t count;
    std::uint32_t argmove[64];
};

extern LineRecord gs_lineH;

// Search the current position; returns the best move (0 when there is none).
Mossa think(bool onThread);

}  // namespace vendolino
