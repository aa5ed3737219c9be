// Game end: repetition, mate, stalemate and the fifty-move rule.
#pragma once

#include <cstdint>

namespace vendolino {

// Print the result line of every rule that ends the game in the current
// position; 1 when at least one was printed, else 0. The position stack is
// left as it was.
std::int32_t gameEnd();

}  // namespace vendolino
