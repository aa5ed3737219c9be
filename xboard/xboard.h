// The xboard (WinBoard) protocol front end, version 2.
#pragma once

namespace vendolino {

// The command loop; returns on quit or at the end of input.
void xboardLoop();

}  // namespace vendolino
