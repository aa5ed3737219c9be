// Root move filtering by the tablebases: every root move gets a value from
// the DTZ it leads to, and only the moves that keep the result stay.
#pragma once

#include <cstdint>

#include "board/movegen.h"

namespace vendolino {

// Scores of a root resolved by the tablebases: a win within the fifty-move
// rule, a win the rule turns into a draw, and their negatives.
constexpr std::int32_t TB_ROOT_WIN = 10000;
constexpr std::int32_t TB_ROOT_CURSED = 2;

// Give each of the legal root moves list[0 .. count-1] its tablebase value
// (1 a mate, +-plies to the next zeroing move from the root with 100 more
// for a cursed win or a blessed loss, 0 a draw), then move the moves that
// keep the result to the front and cut count to them. dtz is written first,
// even when a probe then fails; score gets 10000, 2, 0, -2 or -10000.
// 1 when the tablebases decided the list, 0 when a probe failed (count and
// score are then left alone).
int rootProbe(RootMove* list, int& count, std::int32_t& score, std::int32_t& dtz);

// Quicksort of root entries first..last by ascending tablebase value, so
// that the fastest win comes first. Ties come out in the order the
// partition leaves them.
void sortByTbValue(RootMove* list, int first, int last);

}  // namespace vendolino
