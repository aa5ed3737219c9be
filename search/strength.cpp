// The weaker levels: the Elo map, the root search that scores the near-best
// moves exactly, and the seeded choice among them.
#include "search/strength.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "board/makemove.h"
#include "board/splitmix.h"
#include "search/iteration.h"
#include "search/search.h"
#include "search/tt.h"

namespace vendolino {

namespace {

// A level's budget and noise follow from its place on a curve from 0 (the
// weakest play) to 1 (the budget of about a full-strength move, with a
// little noise left) and on, for the top levels, towards 2 (no noise): the
// node budget grows geometrically, the depth limit linearly, the noise
// falls with the square to its floor at 1 and then linearly.
constexpr double NODES_LOWEST = 1500.0;
constexpr double NODES_GROWTH = 256.0;  // budget at the top of the curve / at the lowest
constexpr double DEPTH_STEPS = 15.0;    // plies added over the curve
constexpr double SPREAD_LOWEST = 230.0; // noise added at the weakest play, above the floor
constexpr double SPREAD_FLOOR = 20.0;   // noise left at place 1, gone by 2

// Where each Elo lies on the curve, as matches measured it: against the
// anchor's own levels from 1400 up, and below by steps of 200 of our own
// levels; linear in between.
struct Knot {
    std::int32_t elo;
    double place;
};
constexpr Knot Calibration[] = {
    {MIN_ELO, 0.261}, {1000, 0.372}, {1200, 0.472}, {1350, 0.535}, {1400, 0.564},
    {1550, 0.650},    {1700, 0.865}, {MAX_ELO, 1.08},
};

double placeOf(std::int32_t elo) {
    int i = 1;
    while (Calibration[i].elo < elo) ++i;
    const Knot& a = Calibration[i - 1];
    const Knot& b = Calibration[i];
    return a.place + (b.place - a.place) * double(elo - a.elo) / double(b.elo - a.elo);
}

// One root move as the weaker levels' search left it.
struct ScoredMove {
    Mossa move;
    std::int32_t score;
    bool exact;  // scored inside the window, not a bound
    LineRecord line;
};

// The iteration under way and the last one completed.
ScoredMove current[MAX_ROOT_MOVES];
ScoredMove kept[MAX_ROOT_MOVES];
int keptCount = 0;

}  // namespace

std::int32_t skillElo(std::int32_t skill) {
    if (skill < 0) skill = 0;
    if (skill >= SKILL_LEVEL_MAX) return FULL_STRENGTH;
    return MIN_ELO + skill * (MAX_ELO - MIN_ELO) / SKILL_LEVEL_MAX;
}

std::int32_t settingElo(bool limitStrength, std::int32_t elo, std::int32_t skill) {
    return limitStrength ? elo : skillElo(skill);
}

StrengthPlan strengthPlan(std::int32_t elo, std::uint64_t seed) {
    StrengthPlan plan;
    if (elo <= FULL_STRENGTH) return plan;
    if (elo < MIN_ELO) elo = MIN_ELO;
    if (elo > MAX_ELO) elo = MAX_ELO;
    const double f = placeOf(elo);
    plan.limited = true;
    plan.elo = elo;
    plan.seed = seed;
    plan.nodes = std::uint64_t(NODES_LOWEST * std::pow(NODES_GROWTH, f));
    plan.maxDepth = STRENGTH_MIN_DEPTH + int(f * DEPTH_STEPS);
    // Past the top of the curve the floor of the noise gives way too, to
    // none at 2.
    plan.spread = f < 1.0 ? std::int32_t(SPREAD_FLOOR + SPREAD_LOWEST * (1.0 - f) * (1.0 - f))
                          : std::int32_t(SPREAD_FLOOR * std::max(0.0, 2.0 - f));
    plan.margin = 2 * plan.spread;
    return plan;
}

StrengthSetting strengthOfLimits(const SearchLimits& limits) {
    StrengthSetting s;
    s.elo = limits.strength;
    s.seed = limits.strengthSeed;
    return s;
}

void setStrengthLimits(SearchLimits& limits, const StrengthSetting& s) {
    limits.strength = s.elo;
    limits.strengthSeed = s.seed;
}

StrengthPlan strengthPlanOf(const StrengthSetting& setting) {
    const std::int32_t elo = setting.elo;
    if (elo <= FULL_STRENGTH) return StrengthPlan();
    std::uint64_t seed = std::uint64_t(std::uint32_t(setting.seed));
    if (seed == 0) {
        // A new seed for every search: the clock's ticks, mixed with a count.
        static std::uint64_t drawn = 0;
        std::uint64_t s = std::uint64_t(
            std::chrono::steady_clock::now().time_since_epoch().count()) ^ ++drawn;
        seed = splitMix(s);
    }
    return strengthPlan(elo, seed);
}

std::int32_t strengthNoise(std::uint64_t seed, std::uint64_t key, Mossa m, std::int32_t spread) {
    if (spread <= 0) return 0;
    const std::uint64_t r = splitMixFinal(seed ^ key ^ (std::uint64_t(m) * SPLITMIX_GAMMA));
    // The sum of two uniform halves: more often small than large.
    const double u = (double(r >> 32) + double(r & 0xFFFFFFFFu)) / 4294967296.0 - 1.0;
    return std::int32_t(std::lround(u * spread));
}

std::int16_t strengthRootSearch(SearchThread& t, RootMove* list, int count, std::int16_t depth,
                                std::int32_t margin, int lines, LineRecord& line,
                                std::int16_t mateBound, std::int16_t tbMen) {
    if (depth > 1 && count > 1) sortByScore(list, 0, count - 1);
    if (lines < 1) lines = 1;
    int best = -FULL_WINDOW;
    Mossa bestMove = 0;
    // The best exact scores so far, best first, as many as there are lines.
    int top[MAX_LINES];
    int topCount = 0;
    LineRecord child;
    for (int i = 0; i < count; ++i) {
        ScoredMove& s = current[i];
        s.move = list[i].move;
        s.exact = false;
        s.line.count = 0;
        // Until every line has a move, each move gets its exact score;
        // after, moves further below the best than the margin, or below the
        // last line, only need to be shown worse than that.
        const int floor = topCount < lines ? -FULL_WINDOW : std::min(best - margin, top[lines - 1]) - 1;
        std::memset(&child, 0, sizeof child);
        makeMove(t, s.move);
        if (oppKingAttacked(t.pos)) {
            takeBack(t);
            s.score = -FULL_WINDOW;
            list[i].score = -FULL_WINDOW;
            continue;
        }
        const int value = -search(t, std::int16_t(depth - 1), 1, std::int16_t(-FULL_WINDOW),
                                  std::int16_t(-floor),
                                  child, std::int16_t(mateBound - 1), true, false, tbMen);
        takeBack(t);
        if (searchInfo.stop) return std::int16_t(best);
        s.score = value;
        list[i].score = value;
        s.exact = value > floor;
        if (s.exact) copyLine(s.line, s.move, child);
        if (s.exact && (topCount < lines || value > top[lines - 1])) {
            int at = topCount < lines ? topCount++ : lines - 1;
            for (; at > 0 && top[at - 1] < value; --at) top[at] = top[at - 1];
            top[at] = value;
        }
        if (value > best) {
            best = value;
            bestMove = s.move;
            line = s.line;
        }
    }
    if (bestMove == 0) return std::int16_t(checkers(t.pos) ? -mateBound : 0);
    hashStore(t.pos->key, depth, std::int16_t(best), TT_EXACT, bestMove);
    if (lines > 1) {
        // A move without an exact score was shown to score below the last
        // line when it was searched, so the exact moves with the best
        // scores are the best moves; of equal scores the one searched
        // first comes first.
        int order[MAX_ROOT_MOVES];
        int exact = 0;
        for (int i = 0; i < count; ++i)
            if (current[i].exact) order[exact++] = i;
        std::stable_sort(order, order + exact,
                         [](int a, int b) { return current[a].score > current[b].score; });
        pvLineCount = std::min(exact, lines);
        for (int k = 0; k < pvLineCount; ++k) {
            const ScoredMove& s = current[order[k]];
            pvLines[k].score = s.score;
            pvLines[k].bound = Bound::EXACT;
            pvLines[k].line = s.line;
        }
    }
    return std::int16_t(best);
}

void keepStrengthIteration(int count) {
    std::memcpy(kept, current, sizeof(ScoredMove) * std::size_t(count));
    keptCount = count;
}

Mossa chooseStrengthMove(const StrengthPlan& plan, std::uint64_t rootKey, LineRecord& line,
                         std::int32_t& score) {
    int best = -1;
    for (int i = 0; i < keptCount; ++i)
        if (kept[i].exact && (best < 0 || kept[i].score > kept[best].score)) best = i;
    if (best < 0) return 0;
    int chosen = best;
    // A mate found is played; otherwise the noise decides among the moves
    // within the margin.
    if (kept[best].score <= MATE_FOUND) {
        int chosenValue = INT32_MIN;
        for (int i = 0; i < keptCount; ++i) {
            const ScoredMove& s = kept[i];
            if (!s.exact || s.score < kept[best].score - plan.margin) continue;
            const int value = s.score + strengthNoise(plan.seed, rootKey, s.move, plan.spread);
            if (value > chosenValue) {
                chosenValue = value;
                chosen = i;
            }
        }
    }
    line = kept[chosen].line;
    score = kept[chosen].score;
    return kept[chosen].move;
}

}  // namespace vendolino
