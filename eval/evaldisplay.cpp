// The console's evaluation displays.
#include "eval/evaldisplay.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/position.h"
#include "eval/eval.h"

namespace vendolino {

// Formats the evaluation for the console. scoreTable clears this shared breakdown, has
// evaluateRecorded fill it, and turns both sides' terms into text that showScore prints; the other
// displays print a single result and do not read the breakdown.
EvalBreakdown evalBreakdown;

namespace {

// printf onto the end of text.
__attribute__((format(printf, 2, 3))) void append(std::string& text, const char* fmt, ...) {
    // vsnprintf cuts longer output to 127 characters and a terminator, so each call should format
    // one short line.
    char line[128];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    text += line;
}

// The last column is the side to move's lead: terms of 30 and -10 show 40.
void row(std::string& text, const char* name, std::int32_t tratto, std::int32_t avv) {
    append(text, "%s:     %4i  |  %4i     |    %4i\n", name, tratto, avv, tratto - avv);
}

}  // namespace

std::string scoreTable(std::int32_t& score) {
    // The passes add to these fields, so old values would pile up, and an early return for lack of
    // mating material would leave them showing.
    std::memset(&evalBreakdown, 0, sizeof(evalBreakdown));
    std::string text;
    score = evaluateRecorded();
    append(text, "Score:      %i\n", score);
    append(text, "EasyVal:    %i\n", easyVal());
    const EvalTerms& t = evalBreakdown.side[0];
    const EvalTerms& a = evalBreakdown.side[1];
    text += "\nEVALUATION      :   TRATTO  |   AVV     |   TOTAL\n";
    row(text, "Materiale       ", t.material, a.material);
    row(text, "PST             ", t.pst, a.pst);
    row(text, "EasyVal         ", t.pst + t.material, a.pst + a.material);
    text += "\n";
    // Terms such as rook files and bishop mobility have no field, so the rows need not add up to
    // the score.
    row(text, "Pawn            ", t.pawn, a.pawn);
    row(text, "Bishop Pair     ", t.bishopPair, a.bishopPair);
    row(text, "Outpost Knight  ", t.outpostKnight, a.outpostKnight);
    row(text, "Knight Superfluo", t.superfluousKnight, a.superfluousKnight);
    row(text, "Hanging Knight  ", t.hangingKnight, a.hangingKnight);
    row(text, "Hanging Bishop  ", t.hangingBishop, a.hangingBishop);
    row(text, "Hanging Rook    ", t.hangingRook, a.hangingRook);
    row(text, "Hanging Queen   ", t.hangingQueen, a.hangingQueen);
    row(text, "King Safety     ", t.kingSafety, a.kingSafety);
    return text;
}

void showScore() {
    std::int32_t score = 0;
    std::fputs(scoreTable(score).c_str(), stdout);
}

void showEasyVal() { std::printf("Easy_Val:   %i\n", easyVal()); }

void showDraw() { std::printf("%s", hasMatingMaterial() ? "Gioca!" : "Materiale insufficiente!"); }

void showValutazione() { std::printf("Valutazione: %i", evaluate(mainEval)); }

}  // namespace vendolino
