// Playing strength below the full one. A weaker level searches with a node
// and depth budget that grows with the level, scores every root move within
// a margin of the best exactly, and then picks among those moves by their
// scores plus seeded noise, with more noise the lower the level.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "config/params.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/searchthread.h"

namespace vendolino {

// The iterations every level completes before its node budget counts: a
// mate in one needs the second (the quiescence search does not score a
// mate).
constexpr int STRENGTH_MIN_DEPTH = 2;

// The Elo of a setting that asks for full strength: the search with no
// limit, which plays above MAX_ELO, the strongest weaker level.
constexpr std::int32_t FULL_STRENGTH = 0;

// What a level changes in the search; full strength is !limited.
struct StrengthPlan {
    bool limited = false;
    std::int32_t elo = FULL_STRENGTH;
    std::uint64_t nodes = UINT64_MAX;  // nodes of one move, over all iterations
    std::int32_t maxDepth = MAX_PLY;   // deepest iteration
    std::int32_t spread = 0;           // noise added to a root score, +- centipawns
    std::int32_t margin = 0;           // root moves this far below the best are candidates
    std::uint64_t seed = 0;
};

// The level a search plays at: FULL_STRENGTH, or an Elo of the map; seed 0
// draws a new seed for every search.
struct StrengthSetting {
    std::int32_t elo = FULL_STRENGTH;
    std::int32_t seed = 0;
};

// The Elo of skill level `skill` (0..SKILL_LEVEL_MAX, clamped): the levels
// below the top step from MIN_ELO up by a twentieth of the range, and the
// top one is FULL_STRENGTH.
std::int32_t skillElo(std::int32_t skill);

// The Elo the settings ask for: elo with LimitStrength on, else the skill
// level's.
std::int32_t settingElo(bool limitStrength, std::int32_t elo, std::int32_t skill);

// The plan of a level of `elo` Elo (clamped to MIN_ELO..MAX_ELO);
// FULL_STRENGTH (or below) is no limit. seed goes into the plan as it is.
StrengthPlan strengthPlan(std::int32_t elo, std::uint64_t seed);

// The level a search's limits ask for (strength 0 is full strength), and
// the limits' fields for a level.
StrengthSetting strengthOfLimits(const SearchLimits& limits);
void setStrengthLimits(SearchLimits& limits, const StrengthSetting& s);

// The plan of a level, with a fresh seed when its seed is 0.
StrengthPlan strengthPlanOf(const StrengthSetting& s);

// The noise of move m in the position of key `key`: a value in
// [-spread, spread], the same for the same seed, key and move.
std::int32_t strengthNoise(std::uint64_t seed, std::uint64_t key, Mossa m, std::int32_t spread);

// Root search of a weaker level: list[0 .. count-1] at depth, each move
// searched with a window open above and closed below at margin under the
// best score so far, so that every move within the margin gets its exact
// score. With lines > 1 the floor is also kept under the score of the
// lines-th best move so far, so that the best `lines` moves are scored
// exactly too, and after a completed iteration their lines, best first,
// go to pvLines (pvLineCount of them). The list is sorted by the scores of
// the previous iteration first (after the first). Writes each move's score
// into its entry and the best move's line into line; returns the best
// score.
std::int16_t strengthRootSearch(SearchThread& t, RootMove* list, int count, std::int16_t depth,
                                std::int32_t margin, int lines, LineRecord& line,
                                std::int16_t mateBound, std::int16_t tbMen);

// Takes the root scores and lines of the iteration strengthRootSearch has
// just completed over count root moves as the ones to choose from.
void keepStrengthIteration(int count);

// The move of a weaker level after its last completed iteration: a mate
// when one was found, else the candidate with the highest score plus noise.
// Its line goes into line, its score into score. 0 when no iteration was
// kept.
Mossa chooseStrengthMove(const StrengthPlan& plan, std::uint64_t rootKey, LineRecord& line,
                         std::int32_t& score);

}  // namespace vendolino
