// The UCI front end: the engine as UCI GUIs, match runners and testing
// frameworks drive it.
#pragma once

namespace vendolino {

// Run the UCI loop until quit or the end of input; firstLine is the line
// that chose UCI at the mode prompt, handled as the first command.
// Allocates the tables on entry as the other front ends do.
void uciLoop(const char* firstLine);

}  // namespace vendolino
