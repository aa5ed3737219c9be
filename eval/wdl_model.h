// PROVISIONAL coefficients, set by hand until scripts/wdl_fit.py replaces
// this file with a fit to the engine's games.
//
// Win probability p(s, m) = 1 / (1 + exp((a(m) - s) / b(m))) for a score s
// in centipawns and material m (0..78), with t = m / WDL_MATERIAL_SCALE:
// a(m) = A[0] + A[1] t + A[2] t^2 + A[3] t^3, b(m) the same with B.
#pragma once

namespace vendolino {

constexpr double WDL_MATERIAL_SCALE = 78.0;
constexpr double WDL_A[4] = {120.0, 80.0, 0.0, 0.0};
constexpr double WDL_B[4] = {70.0, 30.0, 0.0, 0.0};

}  // namespace vendolino
