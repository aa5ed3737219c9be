// The console's evaluation displays.
#include "eval/evaldisplay.h"

#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/position.h"
#include "eval/eval.h"

namespace vendolino {

EvalBreakdown evalBreakdown;

namespace {

void row(const char* name, std::int32_t tratto, std::int32_t avv) {
    std::printf("%s:     %4i  |  %4i     |    %4i\n", name, tratto, avv, tratto - avv);
}

}  // namespace

void showScore() {
    std::memset(&evalBreakdown, 0, sizeof(evalBreakdown));
    std::printf("Score:      %i\n", evaluateRecorded());
    std::printf("EasyVal:    %i\n", easyVal());
    const EvalTerms& t = evalBreakdown.side[0];
    const EvalTerms& a = evalBreakdown.side[1];
    std::printf("\nEVALUATION      :   TRATTO  |   AVV     |   TOTAL\n");
    row("Materiale       ", t.material, a.material);
    row("PST             ", t.pst, a.pst);
    row("EasyVal         ", t.pst + t.material, a.pst + a.material);
    std::printf("\n");
    row("Pawn            ", t.pawn, a.pawn);
    row("Bishop Pair     ", t.bishopPair, a.bishopPair);
    row("Outpost Knight  ", t.outpostKnight, a.outpostKnight);
    row("Knight Superfluo", t.superfluousKnight, a.superfluousKnight);
    row("Hanging Knight  ", t.hangingKnight, a.hangingKnight);
    row("Hanging Bishop  ", t.hangingBishop, a.hangingBishop);
    row("Hanging Rook    ", t.hangingRook, a.hangingRook);
    row("Hanging Queen   ", t.hangingQueen, a.hangingQueen);
    row("King Safety     ", t.kingSafety, a.kingSafety);
}

void showEasyVal() { std::printf("Easy_Val:   %i\n", easyVal()); }

void showDraw() { std::printf("%s", hasMatingMaterial() ? "Gioca!" : "Materiale insufficiente!"); }

void showValutazione() { std::printf("Valutazione: %i", evaluate(mainEval)); }

}  // namespace vendolino
