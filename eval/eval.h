// Static evaluation: the record's material-and-placement balance plus the
// positional terms of both sides.
#pragma once

#include <cstdint>

namespace vendolino {

// Score of currentPosition from the side to move's view. Flips the record
// twice and leaves it as it was; may set engineParams.kingDanger.
std::int16_t evaluate();

// The same evaluation, also filling evalBreakdown (eval/evaldisplay.h) with
// the terms of both passes; the caller clears it first.
std::int16_t evaluateRecorded();

// Positional terms of the side to move of the record as it stands;
// mapsBuilt says whether this call of the evaluation built the attack maps.
std::int32_t evalSide(bool mapsBuilt);

}  // namespace vendolino
