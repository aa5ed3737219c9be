// Static evaluation: the record's material-and-placement balance plus the
// positional terms of both sides.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/evalthread.h"

namespace vendolino {

// Score of thread t's current record from the side to move's view. Flips
// the record twice and leaves it as it was; may set t.kingDanger.
std::int16_t evaluate(EvalThread& t);

// The main thread's evaluation, also filling evalBreakdown
// (eval/evaldisplay.h), the main thread's breakdown, with the terms of both
// passes; the caller clears it first.
std::int16_t evaluateRecorded();

// Positional terms of the side to move of the record as it stands;
// mapsBuilt says whether this call of the evaluation built the attack maps.
std::int32_t evalSide(bool mapsBuilt);

}  // namespace vendolino
