// The alpha-beta search of interior nodes.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "search/report.h"
#include "search/searchthread.h"

namespace vendolino {

// Scores, from the side to move's view. A side checkmated at ply p scores
// -(MATE_BOUND - p); beyond MATE_FOUND a score is a mate found. A window of
// FULL_WINDOW either way holds every score.
constexpr std::int16_t MATE_BOUND = 20000;
constexpr std::int16_t MATE_FOUND = 18999;
constexpr std::int16_t FULL_WINDOW = 32000;

// line = m followed by the moves of child, cut at the ply limit.
inline void copyLine(LineRecord& line, Mossa m, const LineRecord& child) {
    line.argmove[0] = m;
    for (int i = 1; i < MAX_PLY; ++i) line.argmove[i] = child.argmove[i - 1];
    line.count = child.count < MAX_PLY ? child.count + 1 : MAX_PLY;
}

// Fail-hard negamax to remaining depth at distance ply from the root.
// Writes the principal variation into line when a move raises alpha.
// mateBound is the score of mating at this node; nullAllowed permits the
// null move; noFutility switches futility pruning off in the subtree;
// tbMen is the largest piece count probed in the tablebases (0 in helper
// threads: only the main thread probes). Searches thread t's current record
// with t's tables.
std::int16_t search(SearchThread& t, std::int16_t depth, std::int16_t ply, std::int16_t alpha,
                    std::int16_t beta, LineRecord& line, std::int16_t mateBound, bool nullAllowed,
                    bool noFutility, std::int16_t tbMen);

// 1 when m fits position p (currentPosition) well enough to be made: the
// right own piece on its from-square and a destination its type allows.
// Every move taken from the shared table passes this test first.
bool validHashMove(const Scacchiera* p, Mossa m);
inline bool validHashMove(Mossa m) { return validHashMove(currentPosition, m); }

// Push the position with the other side to move and no move made (key,
// en-passant file, fifty counter and repetition count adjusted); takeBack
// removes it.
void makeNullMove(SearchThread& t);

}  // namespace vendolino
