// Move ordering: hash-move removal, killers and history.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "config/params.h"
#include "search/searchthread.h"

namespace vendolino {

// history[colour of the mover][from][to], squares in the mover's view.
// Cleared at the start of every search. Every search thread has its own;
// this is the main thread's.
inline std::int32_t (&history)[2][64][64] = mainThread.history;
// Two killers per ply, slot 0 the most recent. Cleared every iteration.
inline std::uint32_t (&killer)[MAX_PLY][2] = mainThread.killer;

// Remove the first entry equal to m, the last entry taking its place.
bool removeMove(MoveList& list, Mossa m);
bool removeCapture(CaptureList& list, Mossa m);

// Move a killer of this ply to the end of the quiet list, if one is there.
// The killers and history are thread t's.
bool killerFirst(const SearchThread& t, int ply, MoveList& list);

// One scan that moves a quiet move with a high history value to the end.
void historyPass(const SearchThread& t, MoveList& list);

void updateKiller(SearchThread& t, int ply, Mossa m);

// At a quiet beta cut-off at remaining depth d.
inline void updateHistory(SearchThread& t, int colour, Mossa m, int depth) {
    t.history[colour][moveFrom(m)][moveTo(m)] += depth * depth;
}

}  // namespace vendolino
