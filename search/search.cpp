// Alpha-beta search: draws, mate distance, table cut-offs, tablebases,
// static null, null move, futility, internal deepening, hash move first,
// captures before quiet moves, late-move reductions and extensions.
#include "search/search.h"

#include <bit>
#include <cassert>

#include "board/makemove.h"
#include "config/params.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/tt.h"
#include "tablebase/probe.h"

namespace vendolino {

namespace {

// A search node this close to the top of the position stack is treated as
// a ply-limit node: the internal deepening searches restart their ply count,
// so the ply limit alone does not bound the stack.
constexpr int SEARCH_STACK_MARGIN = 8;

inline void copyLine(LineRecord& line, Mossa m, const LineRecord& child) {
    line.argmove[0] = m;
    for (int i = 1; i < 64; ++i) line.argmove[i] = child.argmove[i - 1];
    line.count = child.count < 64 ? child.count + 1 : 64;
}

inline std::int16_t neg(int v) { return std::int16_t(-v); }

}  // namespace

void makeNullMove(SearchThread& t) {
    ++t.nodes;
    const Scacchiera* parent = t.pos;
    Scacchiera* child = t.pos + 1;
    *child = *parent;
    child->epFile = EP_NONE;
    child->fifty = 0;
    child->flags &= FLAG_BLACK;
    flipPosition(child);
    child->key = parent->key ^ ZobristSide ^ ZobristEp[parent->epFile] ^ ZobristEp[EP_NONE] ^
                 ZobristCastle[parent->castle] ^ ZobristCastle[child->castle];
    t.pos = child;
}

bool validHashMove(const Scacchiera* p, Mossa m) {
    const int from = moveFrom(m), to = moveTo(m);
    if (from > 63 || to > 63) return false;
    const TBB fromBit = TBB(1) << from, toBit = TBB(1) << to;
    const TBB occ = occupied(p);
    const bool ownOnFrom = (p->own & fromBit) != 0;
    const int type = moveType(m);
    switch (type) {
    case MT_PAWN:
    case MT_PROMOTION:
        return !(occ & toBit) && ownOnFrom && pieceOn(p, from) == PAWN;
    case MT_KNIGHT:
    case MT_BISHOP:
    case MT_ROOK:
    case MT_QUEEN:
    case MT_KING:
        return !(occ & toBit) && ownOnFrom && pieceOn(p, from) == type;
    case MT_PAWN_CAPTURE:
    case MT_PROMOTION_CAPTURE:
    case MT_KNIGHT_CAPTURE:
    case MT_BISHOP_CAPTURE:
    case MT_ROOK_CAPTURE:
    case MT_QUEEN_CAPTURE:
    case MT_KING_CAPTURE: {
        const int kind = type == MT_PROMOTION_CAPTURE ? PAWN : type & 7;
        const int victim = pieceOn(p, to);
        return (opponent(p) & toBit) && victim != KING && ownOnFrom && pieceOn(p, from) == kind;
    }
    case MT_CASTLE_SHORT:
    case MT_CASTLE_LONG: {
        const std::uint8_t right = type == MT_CASTLE_SHORT ? CASTLE_OWN_SHORT : CASTLE_OWN_LONG;
        return (p->castle & right) && !(occ & toBit) && ownOnFrom && pieceOn(p, from) == KING;
    }
    case MT_EN_PASSANT: {
        if (to < 8) return false;
        const TBB behind = TBB(1) << (to - 8);
        return (to & 7) == p->epFile && !(occ & toBit) && (opponent(p) & behind) &&
               pieceOn(p, to - 8) == PAWN && ownOnFrom && pieceOn(p, from) == PAWN;
    }
    default:
        return false;
    }
}

std::int16_t search(SearchThread& t, std::int16_t d, std::int16_t ply, std::int16_t alpha, std::int16_t beta,
                    LineRecord& line, std::int16_t mateBound, bool nullAllowed, bool noFutility,
                    std::int16_t tbMen) {
    const Scacchiera* pos = t.pos;
    const TBB chk = checkers(t.pos);
    const bool inCheck = chk != 0;
    int a = alpha, b = beta;
    const int M = mateBound;

    // 1. Draws by repetition and by the fifty-move rule.
    if ((pos->flags & REP_MASK) == 2) return 0;
    if (pos->fifty > 100) return 0;
    if (pos->fifty == 100 && !inCheck) return 0;

    // 2. Ply limit (and the top of the position stack).
    if (ply >= 64 || t.pos - t.stack >= STACK_SIZE - SEARCH_STACK_MARGIN)
        return quiesceEntry(t, 0, std::int16_t(a), std::int16_t(b), mateBound, tbMen);

    // 3. Mate distance.
    if (a < -M) a = -M;
    if (M <= b) b = M;
    if (a >= b) return std::int16_t(a);

    // 4. Transposition table.
    ys_hash entry;
    const std::int16_t r = hashProbe(t.pos->key, entry, d, std::int16_t(a), std::int16_t(b));
    if (r != TT_MISS && r != TT_NOCUT) return r;

    // 5. Stop.
    if (pollStop(t)) return 1;

    // 6. Tablebases: a won, drawn or lost class is the node's exact score.
    if (engineParams.Syzygy && popCount(occupied(pos)) <= tbMen) {
        assert(&t == &mainThread);  // the probes read currentPosition
        int success = 0;
        const int wdl = probeWdl(success);
        if (success != 0) {
            const std::int16_t v = wdl < -1 ? -10000 : wdl >= 2 ? 10000 : 0;
            hashStore(t.pos->key, d, v, TT_EXACT, entry.move);
            return v;
        }
    }

    // Only the count needs clearing: a line's moves are read up to its
    // count, and every move below the count was written with it.
    LineRecord child;
    child.count = 0;
    Mossa best = 0;
    bool noRaise = true;
    bool noneSearched = true;
    int e = 0;
    bool futile = false;
    bool X = noFutility;
    std::int16_t status = r;
    Mossa hashMove = 0;

    if (d == 0) {
        // 7. Horizon. In check with the king in danger somewhere below,
        // search the evasions one ply deeper instead.
        t.kingDanger = 0;
        const std::int16_t v = quiesceEntry(t, 0, std::int16_t(a), std::int16_t(b), mateBound, tbMen);
        if (!inCheck || !t.kingDanger) return v;
        e = 1;
        X = true;
        if (r == TT_NOCUT && entry.move != 0) hashMove = entry.move;
    } else {
        // 8. Futility flag near the horizon.
        if (d <= 3 && !inCheck && entry.flag != TT_EXACT && !X) {
            static constexpr int FutilityK[4] = {0, 500, 890, 1600};
            const int pieces = popCount(occupied(pos));
            const std::int16_t margin =
                std::int16_t(int((18.0f / float(pieces)) * float(FutilityK[d])));
            futile = pos->score <= a - margin;
        }

        // 9. Static null: far enough above beta, take the evaluation.
        if (d <= 3 && !inCheck && b >= -19500 && b <= 19500) {
            const int v = evaluate(t) - 70 * d;
            if (v >= b) return std::int16_t(v);
        }

        // 10. Null move with a fixed reduction.
        if (nullAllowed && d >= 4 && !inCheck && entry.flag != TT_EXACT &&
            (knights(pos) | bishops(pos) | rooks(pos) | queens(pos))) {
            LineRecord scratch;
            scratch.count = 0;
            makeNullMove(t);
            const int v = -search(t, std::int16_t(d - 4), std::int16_t(ply + 1), neg(b),
                                  std::int16_t(1 - b), scratch, mateBound, false, X, tbMen);
            takeBack(t);
            if (v >= b) return std::int16_t(b);
        }

        // 11. Internal iterative deepening for a move to try first.
        if (d > 5 && (entry.flag == TT_EXACT || entry.flag == TT_LOWER) && !nullAllowed) {
            if (entry.move == 0) {
                LineRecord inner;
                inner.count = 0;
                const int v = search(t, std::int16_t(d / 2), 0, std::int16_t(a), std::int16_t(b), inner,
                                     mateBound, true, false, tbMen);
                if (v <= a)
                    search(t, std::int16_t(d / 2), 0, -32000, std::int16_t(b), inner, mateBound, true,
                           false, tbMen);
                if (inner.count >= 1) hashMove = inner.argmove[0];
                else status = r == TT_NOCUT ? TT_NOCUT : TT_MISS;
            } else if (r == TT_NOCUT) {
                hashMove = entry.move;
            } else {
                status = TT_MISS;
            }
        } else if (r == TT_NOCUT && entry.move != 0) {
            hashMove = entry.move;
        }
    }

    // 12. The hash move, before any generation.
    if (hashMove != 0) {
        status = TT_NOCUT;
        if (validHashMove(t.pos, hashMove)) {
            makeMove(t, hashMove);
            if (oppKingAttacked(t.pos)) {
                takeBack(t);
            } else {
                const int v = -search(t, std::int16_t(d + e - 1), std::int16_t(ply + 1), neg(b), neg(a),
                                      child, std::int16_t(M - 1), false, X, tbMen);
                takeBack(t);
                noneSearched = false;
                if (v >= b) return std::int16_t(b);
                if (v > a) {
                    best = hashMove;
                    a = v;
                    copyLine(line, hashMove, child);
                    noRaise = false;
                }
            }
        }
    }

    // 13. Generation: evasions in check (a single reply extends), else
    // captures and promotions.
    CaptureList captures;
    MoveList quiets;
    // Generators append from the count and nothing reads past it, so a
    // zero count is as good as a cleared list.
    captures.count = 0;
    quiets.count = 0;
    if (inCheck) {
        genEvasions(t.pos, chk, captures, quiets);
        if (captures.count + quiets.count == 1) {
            e = 2;
            X = true;
        }
    } else {
        genCaptures(t.pos, captures);
    }
    if (status == TT_NOCUT && hashMove != 0) removeCapture(captures, hashMove);

    // 14. Captures by ordering score.
    while (captures.count > 0) {
        const Mossa m = pickCapture(captures);
        --captures.count;
        makeMove(t, m);
        if (oppKingAttacked(t.pos)) {
            takeBack(t);
            continue;
        }
        const int v = -search(t, std::int16_t(d + e - 1), std::int16_t(ply + 1), neg(b), neg(a), child,
                              std::int16_t(M - 1), true, X, tbMen);
        takeBack(t);
        noneSearched = false;
        if (v >= b) {
            hashStore(t.pos->key, d, std::int16_t(v), TT_LOWER, m);
            return std::int16_t(b);
        }
        if (v > a) {
            best = m;
            a = v;
            copyLine(line, m, child);
            noRaise = false;
        }
    }

    // 15. Quiet moves: killers, then history picks; late ones reduced.
    if (!inCheck) genQuiet(t.pos, quiets);
    if (status == TT_NOCUT && hashMove != 0) removeMove(quiets, hashMove);
    const bool pruneQuiet = futile && e == 0;
    const int colour = blackToMove(pos) ? 1 : 0;
    int legalQuiets = 0;
    while (quiets.count > 0) {
        if (!killerFirst(t, ply, quiets)) historyPass(t, quiets);
        const Mossa m = quiets.moves[--quiets.count];
        quiets.moves[quiets.count] = 0;
        makeMove(t, m);
        const bool givesCheck = checkers(t.pos) != 0;
        if (!givesCheck && pruneQuiet) {
            takeBack(t);
            continue;
        }
        if (oppKingAttacked(t.pos)) {
            takeBack(t);
            continue;
        }
        ++legalQuiets;
        int R = 0;
        bool childNull = true;
        if (!givesCheck && d > 2 && e == 0 && legalQuiets > 3) {
            childNull = false;
            if (d == 3)
                R = 2;
            else
                R = t.history[colour][moveFrom(m)][moveTo(m)] < d * d * 10 ? 3 : 2;
        }
        int v = -search(t, std::int16_t(d + e - 1 - R), std::int16_t(ply + 1), neg(b), neg(a), child,
                        std::int16_t(M - 1), childNull, X, tbMen);
        if (R > 0 && v > a)
            v = -search(t, std::int16_t(d + e - 1), std::int16_t(ply + 1), neg(b), neg(a), child,
                        std::int16_t(M - 1), true, X, tbMen);
        takeBack(t);
        noneSearched = false;
        if (v >= b) {
            t.history[colour][moveFrom(m)][moveTo(m)] += d * d;
            updateKiller(t, ply, m);
            hashStore(t.pos->key, d, std::int16_t(v), TT_LOWER, m);
            return std::int16_t(b);
        }
        if (v > a) {
            best = m;
            a = v;
            copyLine(line, m, child);
            noRaise = false;
        }
    }

    // 16. Store and return.
    if (!noneSearched) {
        hashStore(t.pos->key, d, std::int16_t(a), noRaise ? TT_UPPER : TT_EXACT, best);
        return std::int16_t(a);
    }
    if (inCheck) return neg(M);
    hashStore(t.pos->key, d, 0, TT_UPPER, best);
    return 0;
}

}  // namespace vendolino
