// WDL and DTZ probing of the current position: table lookups combined
// with small searches over captures, pawn moves and en-passant captures.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace vendolino {

struct DtzTable;

// The DTZ tables used most recently, slot 0 the latest. Slot 0 answers to
// either key, the others only to key1 (the table's key as named).
struct DtzCacheSlot {
    std::uint64_t key1;
    std::uint64_t key2;
    DtzTable* table;
};

constexpr int DTZ_ENTRIES = 64;
extern DtzCacheSlot DtzCache[DTZ_ENTRIES];

// Empty every slot, releasing the tables held.
void clearDtzCache();

// Indexed by wdl + 2.
constexpr int WdlToMap[5] = {1, 3, 0, 2, 0};
constexpr int ExactDtzFlags[5] = {8, 0, 0, 0, 4};
constexpr int WdlToDtz[5] = {-1, -101, 0, 101, 1};

// Pieces of real colour (0 white, 1 black) and code, real orientation.
TBB tbPieces(int colour, int code);
// "K..vK.." of the current position, real white first unless mirror is 1.
void materialName(int mirror, char out[16]);

// Every probe sets success: 0 failed (no table, a table that cannot be
// loaded, a failed sub-probe), 1 done, 2 done and decided by a capture or
// promotion (WDL search only), -1 the DTZ table holds the other side to
// move (probeDtzTable only).

// WDL class (-2..2) of the position from the table alone.
int probeWdlTable(int& success);
// Raw DTZ distance of the table for a position of class wdl.
int probeDtzTable(int wdl, int& success);
// WDL class resolving captures and promotions by an alpha-beta search.
int probeCaptures(int alpha, int beta, int& success);
// WDL class of the current position, en passant included: -2 loss,
// -1 loss saved by the fifty-move rule, 0 draw, 1 win spoiled by it, 2 win.
int probeWdl(int& success);
// DTZ value of the current position, en passant included: plies to the
// zeroing move that keeps the result, +-100 more for a cursed win or a
// blessed loss, negative when losing, 0 for a draw.
int probeDtz(int& success);

}  // namespace vendolino
