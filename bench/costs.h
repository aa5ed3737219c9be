// What the benchmark command measures beyond the engine's own counts: the
// cost of one evaluation, of one tablebase probe, and the time to a search's
// first thinking line. Figures only; nothing here is part of the engine.
#pragma once

#include <cstdint>

namespace vendolino {

// Middlegame and endgame positions of the evaluation's cost figure.
constexpr int COST_POSITIONS = 14;

// Nanoseconds per evaluate over the cost positions, each evaluated rounds
// times.
double evaluationCostNs(int rounds);

// Microseconds per WDL and per DTZ probe over the positions of a test-case
// file ("FEN,DTZ,WDL" lines), tables already registered, after one pass that
// loads them. Returns the number of positions timed (0 when the file cannot
// be read); leaves the last position on the board.
int benchProbes(const char* caseFile, double& wdlMicros, double& dtzMicros);

// Milliseconds from the start of a search of the initial position to its
// first thinking line, with a table of megabytes MB (allocated first, not
// timed); the median of several searches. 0 when the table cannot be had.
double firstLineMs(std::int32_t megabytes);

}  // namespace vendolino
