// The engine's move under xboard: a book move, the answer a ponder search
// kept for this very position, or a search; after a searched move, the
// ponder search on the expected reply, and the ponder move taken back off
// the stack before anything else sees the position.
#pragma once

namespace vendolino {

// Engine to move (when it plays the side to move and the game goes on):
// book, ponder shortcut, or a search; after a searched move, pondering on
// the expected reply.
void engineMove();

// A pondered move still on the stack is not part of the game.
void takeBackPonderMove();

}  // namespace vendolino
