// UCI's side of the settings' table: the option lines of the uci command
// and setoption.
#pragma once

#include "frontend/input.h"

namespace vendolino {

// The option lines, each with the setting's current value as its default.
void showOptions();

// setoption name NAME [value VALUE] (words after "setoption"): a number is
// clamped into the option's range, and an info string says so; a value
// that cannot be read is refused with an info string.
void setoptionCommand(Words& words);

}  // namespace vendolino
