// The interactive console: a person at a terminal sets up positions, plays
// moves against the engine and runs diagnostics.
#pragma once

namespace vendolino {

// Runs until quit, q or end of input; each entry starts a game of its own
// with the engine playing neither side.
void consoleLoop();

// Plays the engine's move when it is the engine's turn (book, else search);
// does nothing otherwise.
void engineTurn();

// The console's see command: the exchange value of the best-ordered legal
// capture of the current position.
void seeTest();

}  // namespace vendolino
