// The alpha-beta search of interior nodes.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "search/think.h"

namespace vendolino {

// Fail-hard negamax to remaining depth d at distance ply from the root.
// Writes the principal variation into line when a move raises alpha.
// mateBound is the score of mating at this node; nullAllowed permits the
// null move; noFutility switches futility pruning off in the subtree;
// tbMen is the largest piece count probed in the tablebases (0 in helper
// threads: only the main thread probes). Searches thread t's current record
// with t's tables; the form without a thread searches the main thread's.
std::int16_t search(SearchThread& t, std::int16_t d, std::int16_t ply, std::int16_t alpha,
                    std::int16_t beta, LineRecord& line, std::int16_t mateBound, bool nullAllowed,
                    bool noFutility, std::int16_t tbMen);
inline std::int16_t search(std::int16_t d, std::int16_t ply, std::int16_t alpha, std::int16_t beta,
                           LineRecord& line, std::int16_t mateBound, bool nullAllowed,
                           bool noFutility, std::int16_t tbMen) {
    return search(mainThread, d, ply, alpha, beta, line, mateBound, nullAllowed, noFutility, tbMen);
}

// 1 when m fits position p (currentPosition) well enough to be made: the
// right own piece on its from-square and a destination its type allows.
// Every move taken from the shared table passes this test first.
bool validHashMove(const Scacchiera* p, Mossa m);
inline bool validHashMove(Mossa m) { return validHashMove(currentPosition, m); }

// Push the position with the other side to move and no move made (key,
// en-passant file, fifty counter and repetition count adjusted); takeBack
// removes it.
void makeNullMove(SearchThread& t);
inline void makeNullMove() { makeNullMove(mainThread); }

}  // namespace vendolino
