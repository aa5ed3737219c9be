// The console's evaluation displays (score, val, draw, and the evaluation
// line of the trap and b1 test positions), and the per-side breakdown of
// the evaluation terms they print.
#pragma once

#include <cstdint>
#include <string>

namespace vendolino {

// Terms of one pass of the evaluation, each as it enters the pass sum
// (penalties negative). material and pst are the pass side's share of
// EasyVal; pawn holds the pawn structure with the pawn-ending and
// passed-pawn king terms; kingSafety the pawn cover and the pressure
// penalty; superfluousKnight the knights that guard each other.
struct EvalTerms {
    std::int32_t pawn;
    std::int32_t pst;
    std::int32_t material;
    std::int32_t bishopPair;
    std::int32_t kingSafety;
    std::int32_t hangingKnight;
    std::int32_t hangingBishop;
    std::int32_t hangingRook;
    std::int32_t hangingQueen;
    std::int32_t outpostKnight;
    std::int32_t superfluousKnight;
};

// side[0] TRATTO (the side to move), side[1] AVV.
struct EvalBreakdown {
    EvalTerms side[2];
};
static_assert(sizeof(EvalBreakdown) == 22 * 4);

extern EvalBreakdown evalBreakdown;

// score: the static evaluation, EasyVal and the table of terms.
void showScore();
// The text showScore prints, lines ended by newlines; score gets the static
// evaluation (the side to move's view) the table opens with.
std::string scoreTable(std::int32_t& score);
// val: "Easy_Val:   %i".
void showEasyVal();
// draw: whether the position still holds mating material (no line end).
void showDraw();
// trap, b1: "Valutazione: %i" with the static evaluation (no line end).
void showValutazione();

}  // namespace vendolino
