// Quiescence search at the leaves of the alpha-beta search, and the stop
// poll every search node runs.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"
#include "search/searchthread.h"

namespace vendolino {

// Position p (currentPosition) is drawn by the third repetition or the
// fifty-move rule (a check at the hundredth reversible ply may still be
// mate).
inline bool drawnByRule(const Scacchiera* p) {
    if ((p->flags & REP_MASK) == 2) return true;
    if (p->fifty > 100) return true;
    return p->fifty == 100 && checkers(p) == 0;
}
inline bool drawnByRule() { return drawnByRule(currentPosition); }

// True when the search must unwind: the stop flag is set, or (looked at
// once per 1024 nodes) a time limit has passed, which sets the flag.
// Helper threads read the time limits too (the node limit is the main
// thread's); they also unwind at once when the main thread has ended its
// search (helpersStop).
bool pollStop(SearchThread& t);

// Horizon entry of the alpha-beta search: draws by repetition and the
// fifty-move rule, the stop poll, then quiesce.
std::int16_t quiesceEntry(SearchThread& t, std::int16_t qply, std::int16_t alpha, std::int16_t beta,
                          std::int16_t mateBound, std::int16_t tbMen);

// Fail-hard captures search with stand pat, evasions when in check and
// quiet checks on its first two plies. qply counts down from 0. Searches
// thread t's current record.
std::int16_t quiesce(SearchThread& t, std::int16_t qply, std::int16_t alpha, std::int16_t beta,
                     std::int16_t mateBound, std::int16_t tbMen);

}  // namespace vendolino
