// The xboard (WinBoard) protocol front end.
#pragma once

namespace vendolino {

// Reads protocol commands until quit (or end of input).
void xboardLoop();

}  // namespace vendolino
