// WDL and DTZ probing: table lookups for the current position, with the
// capture, pawn-move and en-passant searches the tables leave to the prober.
#include "tablebase/probe.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "tablebase/registry.h"
#include "tablebase/tbfile.h"
#include "tablebase/tbindex.h"

namespace vendolino {

namespace {

// How a position meets a table: which colour of the table is the real
// white (colourFlip 8 swaps them), whether pawn squares are mirrored
// vertically (squareFlip 56), and which side's section is read.
struct TableView {
    // XORed with a table's piece kind, whose bit 3 is the colour, so 8 turns the table's white
    // into the real black and 0 leaves it alone.
    int colourFlip;
    // XORed with a square number. 56 changes the rank and keeps the file, so square 12 (e2)
    // becomes 52 (e7). The pieces-only lookups pass 0 instead.
    int squareFlip;
    int side;
};

// A symmetric material has one section, written for white to move, so black to move is answered by
// swapping colours. Otherwise a key that differs from the table's means the real black plays the
// table's white. With a KQvK table and a black queen, black to move reads section 0, the section
// where the table's white moves.
TableView viewOf(std::uint64_t K, std::uint64_t tableKey, int symmetric) {
    const bool black = blackToMove(currentPosition);
    if (symmetric) return black ? TableView{8, 56, 0} : TableView{0, 0, 0};
    if (K != tableKey) return TableView{8, 56, black ? 0 : 1};
    return TableView{0, 0, black ? 1 : 0};
}

// Append the squares of the pieces of kind k (colour * 8 + code), lowest
// first; false when a pawn stands where no table places one.
bool appendSquares(int k, const TableView& v, int flip, int* p, int& count, int limit) {
    TBB b = tbPieces((k ^ v.colourFlip) >> 3, k & 7);
    // The mask covers the first and last ranks, where a pawn cannot stand.
    if ((k & 7) == PAWN && (b & 0xFF000000000000FFULL)) return false;
    while (b) {
        // The limit keeps the writes inside the caller's p[6] when the board holds more pieces
        // than the table describes.
        if (count >= limit) return false;
        p[count++] = std::countr_zero(b) ^ flip;
        b &= b - 1;
    }
    return true;
}

// Squares for order[from..n-1]; a group's squares are appended once.
bool fillSquares(const std::uint8_t* order, int from, int n, const TableView& v, int flip, int* p,
                 int& count) {
    // The order array names a kind once for each piece, so two rooks give two equal neighbours.
    // One call to appendSquares already collects both, and the repeat is skipped to avoid entering
    // them twice.
    for (int i = from; i < n; ++i)
        if (i == from || order[i] != order[i - 1])
            if (!appendSquares(order[i], v, flip, p, count, n)) return false;
    // A lower count means a kind in the description is not on the board in the expected number,
    // and the index would then be computed from unset entries of p.
    return count == n;
}

// Index of the current position in a pieces-only section; false when the
// pieces do not fit its description.
bool piecesIndex(const TableView& v, int n, int encoding, const std::uint8_t* order,
                 const std::uint8_t* groups, const std::int32_t* factor, std::uint64_t& idx) {
    int p[6];
    int count = 0;
    if (!fillSquares(order, 0, n, v, 0, p, count)) return false;
    idx = encodePieces(n, encoding, groups, p, factor);
    return true;
}

// The squares of the leading pawns (of kind lead) into p[0..], and the file
// block they choose; -1 when they do not fit.
int leadingPawnBlock(int lead, int leading, int n, const TableView& v, int* p, int& count) {
    // These squares must come first in p, because the file block they select decides which order,
    // groups and factors apply to the remaining pieces.
    if (!appendSquares(lead, v, v.squareFlip, p, count, n) || count != leading) return -1;
    return leadingPawnFile(leading, p);
}

// Index in the section of the chosen block, the leading pawns already in p[].
bool pawnsIndex(const TableView& v, int n, const std::uint8_t pawnCount[2], const std::uint8_t* order,
                const std::uint8_t* groups, const std::int32_t* factor, int* p, int& count,
                std::uint64_t& idx) {
    // Starts after the leading pawns, which leadingPawnBlock has already placed, so count enters
    // equal to pawnCount[0] and must end at n.
    if (!fillSquares(order, pawnCount[0], n, v, v.squareFlip, p, count)) return false;
    idx = encodePawns(n, pawnCount, groups, p, factor);
    return true;
}

// A probe without an answer.
int noAnswer(int& success) {
    success = 0;
    return 0;
}

// Maps and decodes a table on its first probe. Threads may arrive here together; the mutex lets
// one load while the others wait, and the second look at ready makes them return without loading
// again. The relaxed read is enough because the mutex already orders it after the loader's writes.
bool loadWdlLocked(WdlTable* t, std::uint64_t K) {
    std::lock_guard<std::mutex> lock(tbMutex);
    if (t->ready.load(std::memory_order_relaxed)) return true;
    char name[16];
    // The file is named from the table's own white. If the position has the colours the other way
    // round, mirror 1 puts black first and still gives the name the table was registered under.
    materialName(K != t->key ? 1 : 0, name);
    if (!loadWdlTable(t, name)) {
        // The material is disabled under both of its keys.
        for (auto& bucket : TableIndex)
            for (auto& slot : bucket)
                if (slot.table == t) slot.key = 0;
        return false;
    }
    // Pairs with the acquire load in probeWdlTable: a thread that sees 1 without taking the mutex
    // also sees the finished sections. The store therefore has to come after loading is complete.
    t->ready.store(1, std::memory_order_release);
    return true;
}

// On true the move stays made and the caller must take it back; on false it has already been
// undone. This lets the callers use generators that may leave the king attacked.
bool legalAfterMake(Mossa m) {
    makeMoveFast(gameStack, m);
    if (oppKingAttacked()) {
        takeBack(gameStack);
        return false;
    }
    return true;
}

// The tables know nothing of en passant: the best WDL class among the
// en-passant captures of the position (NO_EN_PASSANT when there is none),
// and whether they are all its legal moves.
constexpr int NO_EN_PASSANT = -3;

// Each en-passant capture is made and its result negated, since the probe answers for the
// opponent. When success comes back 0 the loop stops early and neither output is meaningful, so
// callers test success first.
int bestEnPassant(bool& onlyEnPassant, int& success) {
    Mossa moves[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genLegalMoves(moves, count);
    // The start value lies below the worst real class, -2, so even a losing capture replaces it
    // and can be told apart from having none.
    int best = NO_EN_PASSANT, enPassant = 0;
    for (int i = 0; i < count; ++i) {
        if (moveType(moves[i]) != MT_EN_PASSANT) continue;
        ++enPassant;
        makeMoveFast(gameStack, moves[i]);
        int c = -probeCaptures(-2, 2, success);
        takeBack(gameStack);
        if (success == 0) break;
        best = std::max(best, c);
    }
    onlyEnPassant = enPassant == count;
    return best;
}

}  // namespace

// The position keeps its pieces as the mover's and the opponent's, so the colour asked for is
// first matched with the side to move.
TBB tbPieces(int colour, int code) {
    const Scacchiera* pos = currentPosition;
    const bool black = blackToMove(pos);
    TBB side = (colour == 1) == black ? pos->own : opponent(pos);
    TBB set;
    switch (code) {
        case PAWN: set = pawns(pos); break;
        case KNIGHT: set = knights(pos); break;
        case BISHOP: set = bishops(pos); break;
        case ROOK: set = rooks(pos); break;
        case QUEEN: set = queens(pos); break;
        case KING: set = kings(pos); break;
        default: return 0;
    }
    set &= side;
    // With black to move the board is stored with its ranks reversed. Swapping the bytes restores
    // real orientation, because each byte is one rank.
    return black ? __builtin_bswap64(set) : set;
}

// Writes each side as K followed by its pieces from queen down to pawn, the same letter order in
// which the registry forms its names. With mirror 1, a lone white king against a black king and
// queen gives KQvK.
void materialName(int mirror, char out[16]) {
    static const int Codes[5] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    static const char Letters[] = "QRBNP";
    int n = 0;
    for (int c = 0; c < 2; ++c) {
        int colour = c ^ mirror;
        if (c == 1) out[n++] = 'v';
        out[n++] = 'K';
        for (int i = 0; i < 5; ++i) {
            int count = std::popcount(tbPieces(colour, Codes[i]));
            for (int j = 0; j < count && n < 14; ++j) out[n++] = Letters[i];
        }
    }
    out[n] = 0;
}

// The caller must have set success beforehand: a found value leaves it untouched and only a
// failure writes 0. Bare kings are a draw and need no table.
int probeWdlTable(int& success) {
    const std::uint64_t K = materialKey(0);
    if (K == KvKKey) return 0;
    WdlTable* t = findTable(K);
    if (!t || (!t->ready.load(std::memory_order_acquire) && !loadWdlLocked(t, K))) return noAnswer(success);
    const TableView v = viewOf(K, t->key, t->symmetric);
    const int n = t->pieceCount;
    const SectionDecoder* d;
    std::uint64_t idx = 0;
    bool placed;
    if (!t->hasPawns) {
        const WdlPieceTable* pt = static_cast<const WdlPieceTable*>(t);
        d = pt->sections[v.side];
        placed = piecesIndex(v, n, pt->encoding, pt->order[v.side], pt->groups[v.side], pt->factor[v.side], idx);
    } else {
        const WdlPawnTable* pt = static_cast<const WdlPawnTable*>(t);
        int p[6];
        int count = 0;
        // The leading pawn kind is read from the first file block, because the block that really
        // applies is not known until those pawns are placed.
        const int f = leadingPawnBlock(pt->file[0].order[0][0], pt->pawnCount[0], n, v, p, count);
        if (f < 0) return noAnswer(success);
        const WdlPawnFile& b = pt->file[f];
        d = b.sections[v.side];
        placed = pawnsIndex(v, n, pt->pawnCount, b.order[v.side], b.groups[v.side], b.factor[v.side], p, count,
                            idx);
    }
    std::uint8_t value;
    // Stored values run from 0 to 4 and become -2 to 2, so 4 is a win and 2 a draw. Anything
    // larger is refused, since callers use the class as an array index after adding 2.
    if (!d || !placed || !decodeValueChecked(d, idx, value) || value > 4) return noAnswer(success);
    return int(value) - 2;
}

// Finds the table in the cache or loads it, then decodes one value. The class wdl must already be
// known, because it selects both the value map and the unit of the stored distance.
int probeDtzTable(int wdl, int& success) {
    const std::uint64_t K = materialKey(0);
    int slot = -1;
    if (DtzCache[0].key1 == K || DtzCache[0].key2 == K) {
        slot = 0;
    } else {
        for (int i = 1; i < DTZ_ENTRIES; ++i)
            if (DtzCache[i].key1 == K) {
                slot = i;
                break;
            }
        if (slot > 0) {
            // Moves the hit to the front. Slots 0 to slot-1 shift up by one over its old place, so
            // the least recently used table drifts to the end, where it is the one released.
            DtzCacheSlot used = DtzCache[slot];
            std::memmove(&DtzCache[1], &DtzCache[0], sizeof(DtzCacheSlot) * std::size_t(slot));
            DtzCache[0] = used;
        }
    }
    if (slot < 0) {
        WdlTable* w = findTable(K);
        if (!w) return noAnswer(success);
        const int mirror = K != w->key ? 1 : 0;
        char name[16];
        materialName(mirror, name);
        // The last slot's table is released before the shift overwrites the only pointer to it
        // here.
        freeDtzTable(DtzCache[DTZ_ENTRIES - 1].table);
        std::memmove(&DtzCache[1], &DtzCache[0], sizeof(DtzCacheSlot) * (DTZ_ENTRIES - 1));
        // The slot is filled even when loading then gives null. Later probes of this material hit
        // that slot and fail at once, without trying the file again while the slot lasts.
        DtzCache[0] = DtzCacheSlot{materialKey(mirror), materialKey(1 - mirror), nullptr};
        DtzCache[0].table = loadDtzTable(name, w);
    }
    const DtzTable* t = DtzCache[0].table;
    if (!t) return noAnswer(success);

    const TableView v = viewOf(K, t->key, t->symmetric);
    const int n = t->pieceCount;
    const SectionDecoder* d;
    std::uint64_t idx = 0;
    bool placed;
    std::uint8_t flags;
    const std::uint8_t* map;
    std::uint64_t mappedSize;
    if (!t->hasPawns) {
        const DtzPieceTable* pt = static_cast<const DtzPieceTable*>(t);
        flags = pt->sectionFlags;
        // A DTZ table holds one side to move only. A mismatch is no failure: -1 tells
        // dtzWithoutEnPassant to look one ply ahead instead. Symmetric material skips the test, as
        // its view always reads side 0.
        if (!t->symmetric && (flags & DTZ_FLAG_SIDE) != v.side) {
            success = -1;
            return 0;
        }
        d = pt->sections;
        placed = piecesIndex(v, n, pt->encoding, pt->order, pt->groups, pt->factor, idx);
        map = pt->valueMaps + pt->mapIndex[WdlToMap[wdl + 2]];
        mappedSize = pt->mappedSize;
    } else {
        const DtzPawnTable* pt = static_cast<const DtzPawnTable*>(t);
        int p[6];
        int count = 0;
        const int f = leadingPawnBlock(pt->file[0].order[0], pt->pawnCount[0], n, v, p, count);
        if (f < 0) return noAnswer(success);
        const DtzPawnFile& b = pt->file[f];
        flags = pt->sectionFlags[f];
        if ((flags & DTZ_FLAG_SIDE) != v.side) {
            success = -1;
            return 0;
        }
        d = b.sections;
        placed = pawnsIndex(v, n, pt->pawnCount, b.order, b.groups, b.factor, p, count, idx);
        map = pt->valueMaps + pt->mapIndex[f][WdlToMap[wdl + 2]];
        mappedSize = pt->mappedSize;
    }
    std::uint8_t value;
    if (!d || !placed || !decodeValueChecked(d, idx, value)) return noAnswer(success);
    int res = value;
    if (flags & DTZ_FLAG_MAPPED) {
        // The offset from the start of the file is checked before the map is read, so a damaged
        // index fails the probe instead of reading beyond the mapping.
        if (std::uint64_t(map + res - t->data) >= mappedSize) return noAnswer(success);
        res = map[res];
    }
    // Distances count plies only if the flag for this class is set; otherwise they count moves and
    // are doubled. For a win, 7 stays 7 with flag 4 set and becomes 14 without it. Classes 1 and
    // -1 are doubled in every case.
    if (!(flags & ExactDtzFlags[wdl + 2]) || (wdl & 1)) res *= 2;
    return res;
}

// Returns the better of the best capture and the table value, within the window. Each capture is
// searched by the same method, and as captures remove pieces the recursion ends.
int probeCaptures(int alpha, int beta, int& success) {
    CaptureList list;
    clearCaptureList(list);
    genCapturesNoEp(list);
    for (int k = list.count; k > 0; --k) {
        Mossa m = pickCapture(list);
        --list.count;
        if (!legalAfterMake(m)) continue;
        int v = -probeCaptures(-beta, -alpha, success);
        takeBack(gameStack);
        if (success == 0) return 0;
        if (v > alpha) {
            if (v >= beta) {
                success = 2;
                return v;
            }
            alpha = v;
        }
    }
    int v = probeWdlTable(success);
    if (success == 0) return 0;
    if (alpha >= v) {
        // Success 2 tells the DTZ code that a winning capture settles the result. If a capture
        // reaches 1 and the table says 0, the answer is 1 with success 2; a capture that merely
        // equals a draw or a loss gives 1.
        success = alpha > 0 ? 2 : 1;
        return alpha;
    }
    success = 1;
    return v;
}

int probeWdl(int& success) {
    success = 1;
    int v = probeCaptures(-2, 2, success);
    if (currentPosition->epFile == EP_NONE) return v;
    if (success == 0) return 0;

    bool onlyEnPassant;
    const int best = bestEnPassant(onlyEnPassant, success);
    if (success == 0) return 0;
    if (best == NO_EN_PASSANT) return v;
    if (best >= v) return best;
    if (v != 0) return v;
    // The table took the position for stalemate, not knowing the capture. If en passant is the
    // only legal move it is forced, so v 0 with best -2 gives -2. With another legal move the draw
    // stands.
    if (onlyEnPassant) return best;
    return 0;
}

namespace {

// The DTZ value before en passant is considered.
int dtzWithoutEnPassant(int& success) {
    const int wdl = probeCaptures(-2, 2, success);
    if (wdl == 0 || success == 0) return 0;
    // The winning capture zeroes the counter on this ply, so no table is needed: 1 for a true win,
    // 101 for a cursed one.
    if (success == 2) return wdl == 2 ? 1 : 101;

    if (wdl > 0) {
        // A winning pawn move zeroes at once.
        CaptureList pawnMoves;
        clearCaptureList(pawnMoves);
        genPawnQuiet(pawnMoves);
        for (int i = 0; i < pawnMoves.count; ++i) {
            if (!legalAfterMake(pawnMoves.entries[i].move)) continue;
            // The narrow window only has to show whether the opponent is left with exactly -wdl.
            // For a win it is -2 to -1, which separates a lost reply from everything better.
            int v = -probeCaptures(-2, 1 - wdl, success);
            takeBack(gameStack);
            if (success == 0) return 0;
            if (v == wdl) return wdl == 2 ? 1 : 101;
        }
    }

    int r = probeDtzTable(wdl, success);
    if (success >= 0) {
        // The table's distance is one ply short of the value returned. A win with r 14 gives 15,
        // and a blessed loss with r 20 gives -121.
        int d = r + 1 + ((wdl & 1) ? 100 : 0);
        return wdl < 0 ? -d : d;
    }

    // The table holds the other side to move: one ply more.
    if (wdl > 0) {
        int best = 0xFFFF;
        MoveList quiet;
        clearMoveList(quiet);
        // Winning captures and pawn moves were ruled out above, leaving piece moves. These keep
        // the material and pass the turn to the side the table holds, so the nested probeDtz needs
        // no further ply. The shortest win is kept, one ply longer than after the move.
        genPieceQuiet(quiet);
        for (int i = 0; i < quiet.count; ++i) {
            if (!legalAfterMake(quiet.moves[i])) continue;
            int v = -probeDtz(success);
            takeBack(gameStack);
            if (success == 0) return 0;
            if (v > 0 && v + 1 < best) best = v + 1;
        }
        return best;
    }

    // The loser prolongs the game, so the most negative value is kept. The start value is also the
    // answer for a checkmated side, which has no move to try.
    int best = -1;
    MoveList quiet;
    clearMoveList(quiet);
    genQuiet(quiet);
    CaptureList pawnMoves;
    clearCaptureList(pawnMoves);
    genPawnQuiet(pawnMoves);
    const int total = quiet.count + pawnMoves.count;
    for (int i = 0; i < total; ++i) {
        Mossa m = i < quiet.count ? quiet.moves[i] : pawnMoves.entries[i - quiet.count].move;
        if (!legalAfterMake(m)) continue;
        int v;
        // A counter that is not 0 after the move means nothing was zeroed, so the distance goes
        // on: 14 for the opponent becomes -15 here. After a zeroing pawn move, a lost position
        // gives -1. In a blessed loss, 0 marks a move that would lose outright, and min then
        // passes over it.
        if (currentPosition->fifty != 0)
            v = -probeDtz(success) - 1;
        else if (wdl == -2)
            v = -1;
        else
            v = probeCaptures(1, 2, success) == 2 ? 0 : -101;
        takeBack(gameStack);
        if (success == 0) return 0;
        best = std::min(best, v);
    }
    return best;
}

}  // namespace

int probeDtz(int& success) {
    success = 1;
    int d = dtzWithoutEnPassant(success);
    if (currentPosition->epFile == EP_NONE) return d;
    if (success == 0) return 0;

    bool onlyEnPassant;
    int e = bestEnPassant(onlyEnPassant, success);
    if (success == 0) return 0;
    if (e == NO_EN_PASSANT) return d;
    // An en-passant capture zeroes the counter itself, so its class alone fixes its distance: a
    // win is 1 and a cursed win 101.
    e = WdlToDtz[e + 2];
    if (d < -100) {
        if (e >= 0) d = e;
    } else if (d < 0) {
        if (e >= 0 && e <= 99) d = e;
    } else if (d > 100) {
        if (e > 0) d = e;
    } else if (d > 0) {
        // A true win gives way only to an en-passant capture that also wins truly, since that
        // zeroes at once. A cursed 101 must not replace it.
        if (e == 1) d = 1;
    } else {
        if (e >= 0)
            d = e;
        else if (onlyEnPassant)
            d = e;
    }
    return d;
}

}  // namespace vendolino
