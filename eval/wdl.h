// Win, draw and loss chances: a model fitted to the engine's own games
// (scripts/wdl_fit.py) that turns a search score and the material on the
// board into the side to move's chances.
#pragma once

#include "board/position.h"

namespace vendolino {

// Chances of the side to move, per mille, summing to 1000.
struct WinDrawLoss { int win; int draw; int loss; };

// The material the model reads: pawns 1, knights and bishops 3, rooks 5, queens 9, both sides (0..78).
int wdlMaterial();            // of currentPosition
int wdlMaterial(const Scacchiera* p);

// The chances for a search score (centipawns, side to move's view) at that material.
// Mate scores (|score| > 18999) give 1000 0 0 or 0 0 1000; tablebase wins/losses (the search's +-10000
// band: see how think reports them) 1000 0 0 / 0 0 1000.
WinDrawLoss wdlOf(int score, int material);

// The chances of a root the tablebases resolved, from its table score
// (10000 a win, 2 a win the fifty-move rule turns into a draw, 0 a draw,
// and their negatives): 1000 0 0, 0 1000 0 or 0 0 1000.
WinDrawLoss wdlOfTablebase(int tbScore);

// The model's win probability for a score at a material, 0..1, before the
// rounding to per mille (the loss probability is winProbability(-score, m)).
double winProbability(int score, int material);

}  // namespace vendolino
