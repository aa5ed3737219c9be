// The standard start position as FEN text, for the tests that load it or
// send it to the engine.
#pragma once

namespace vendolino::testing {

inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace vendolino::testing
