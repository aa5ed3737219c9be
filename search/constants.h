// The search's margins, reductions, depths and windows, in one place.
// Depths are in plies, scores and margins in centipawns, times in
// centiseconds.
#pragma once

#include <cstdint>

namespace vendolino {

// Iterative deepening (think): the aspiration window either side of the
// last score, and the early stop: no new iteration once more than half of
// the allocated time, and more than EARLY_STOP_MIN_TIME, has gone.
constexpr int ASPIRATION_WINDOW = 50;
constexpr std::int32_t EARLY_STOP_MIN_TIME = 100;

// The stop poll reads the clock when the node counter's low bits are 0.
constexpr std::uint32_t POLL_MASK = 1023;

// Records the search (and the quiescence search) leave free at the top of
// the position stack.
constexpr int SEARCH_STACK_MARGIN = 8;
constexpr int QUIESCE_STACK_MARGIN = 4;

// Futility near the horizon (depth 1 to FUTILITY_DEPTH): a quiet move that
// gives no check is dropped when the incremental score is below alpha by
// FUTILITY_SCALE / pieces on the board * FUTILITY_MARGIN[depth].
constexpr int FUTILITY_DEPTH = 3;
constexpr float FUTILITY_SCALE = 18.0f;
constexpr int FUTILITY_MARGIN[FUTILITY_DEPTH + 1] = {0, 500, 890, 1600};

// Static null (reverse futility), depth 1 to STATIC_NULL_DEPTH: the
// evaluation less STATIC_NULL_MARGIN per ply at or above beta returns it;
// off when beta lies beyond STATIC_NULL_BETA (a mate score).
constexpr int STATIC_NULL_DEPTH = 3;
constexpr int STATIC_NULL_MARGIN = 70;
constexpr int STATIC_NULL_BETA = 19500;

// Null move from NULL_MOVE_DEPTH on, searched NULL_MOVE_REDUCTION plies
// shallower.
constexpr int NULL_MOVE_DEPTH = 4;
constexpr int NULL_MOVE_REDUCTION = 4;

// Internal iterative deepening above IID_DEPTH, to half the depth.
constexpr int IID_DEPTH = 5;

// Late-move reductions: above LMR_DEPTH, after LMR_QUIETS legal quiet moves,
// a quiet move that gives no check is searched LMR_LARGE plies shallower,
// LMR_SMALL at depth 3 or with a history value of LMR_HISTORY * depth^2.
constexpr int LMR_DEPTH = 2;
constexpr int LMR_QUIETS = 3;
constexpr int LMR_HISTORY = 10;
constexpr int LMR_SMALL = 2;
constexpr int LMR_LARGE = 3;

// Extensions: a single legal reply, and a horizon node in check whose
// quiescence search found the king in danger.
constexpr int SINGLE_REPLY_EXTENSION = 2;
constexpr int KING_DANGER_EXTENSION = 1;

// Quiescence: the incremental score this far outside the window returns at
// once; a stand pat this far below alpha returns alpha; a capture whose
// exchange value and DELTA_MARGIN do not reach the best score is skipped
// (below the first quiescence ply, with more than DELTA_PIECES own pieces);
// quiet checks down to QUIET_CHECK_PLY.
constexpr int LAZY_MARGIN = 499;
constexpr int STAND_PAT_MARGIN = 1000;
constexpr int DELTA_MARGIN = 50;
constexpr int DELTA_PIECES = 4;
constexpr int QUIET_CHECK_PLY = -1;

}  // namespace vendolino
