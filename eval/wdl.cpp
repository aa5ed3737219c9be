// The win/draw/loss model: two logistic curves in the score, one for the
// win and its mirror for the loss, whose centre and width follow the
// material left (eval/wdl_model.h holds the fitted coefficients).
#include "eval/wdl.h"

#include <cmath>

#include "eval/wdl_model.h"

namespace vendolino {

namespace {

// Scores at or beyond this are decided: a tablebase result (+-10000) or a
// mate found (beyond 18999).
constexpr int DECIDED_SCORE = 10000;
constexpr int MAX_WDL_MATERIAL = 78;

double polynomial(const double (&c)[4], double t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

}  // namespace

int wdlMaterial(const Scacchiera* p) {
    const int m = popCount(pawns(p)) + 3 * popCount(knights(p) | bishops(p)) + 5 * popCount(rooks(p)) +
                  9 * popCount(queens(p));
    return m < MAX_WDL_MATERIAL ? m : MAX_WDL_MATERIAL;
}

int wdlMaterial() { return wdlMaterial(currentPosition); }

double winProbability(int score, int material) {
    if (material < 0) material = 0;
    if (material > MAX_WDL_MATERIAL) material = MAX_WDL_MATERIAL;
    const double t = material / WDL_MATERIAL_SCALE;
    const double a = polynomial(WDL_A, t);
    double b = polynomial(WDL_B, t);
    if (b < 1.0) b = 1.0;
    return 1.0 / (1.0 + std::exp((a - score) / b));
}

WinDrawLoss wdlOf(int score, int material) {
    if (score >= DECIDED_SCORE) return {1000, 0, 0};
    if (score <= -DECIDED_SCORE) return {0, 0, 1000};
    int win = int(std::lround(1000.0 * winProbability(score, material)));
    int loss = int(std::lround(1000.0 * winProbability(-score, material)));
    // Curves centred below zero would overlap; the larger chance keeps its
    // share and the smaller gives way.
    if (win + loss > 1000) {
        if (win >= loss) loss = 1000 - win;
        else win = 1000 - loss;
    }
    return {win, 1000 - win - loss, loss};
}

WinDrawLoss wdlOfTablebase(int tbScore) {
    if (tbScore >= DECIDED_SCORE) return {1000, 0, 0};
    if (tbScore <= -DECIDED_SCORE) return {0, 0, 1000};
    return {0, 1000, 0};
}

}  // namespace vendolino
