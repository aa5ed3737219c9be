// Alpha-beta search: draws, mate distance, table cut-offs, tablebases,
// static null, null move, futility, internal deepening, hash move first,
// captures before quiet moves, late-move reductions and extensions.
#include "search/search.h"

#include <bit>
#include <cassert>
#include <climits>

#include "board/makemove.h"
#include "config/params.h"
#include "eval/eval.h"
#include "search/iteration.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/tt.h"
#include "tablebase/probe.h"
#include "tablebase/rootfilter.h"
#include "search/constants.h"

namespace vendolino {

namespace {

// How a move came to be searched; a quiet move may be pruned or reduced.
enum MoveKind { HASH_MOVE, CAPTURE, QUIET };

// tryMove's value for a move it did not search; below every beta.
constexpr int SKIPPED = INT_MIN;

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

std::int16_t search(SearchThread& t, std::int16_t depth, std::int16_t ply, std::int16_t alphaIn, std::int16_t betaIn,
                    LineRecord& line, std::int16_t mateBound, bool nullAllowed, bool noFutility,
                    std::int16_t tbMen) {
    const Scacchiera* pos = t.pos;
    const TBB checking = checkers(t.pos);
    const bool inCheck = checking != 0;
    // The node's window: narrowed by the mate distance, alpha raised by the
    // moves that beat it.
    int alpha = alphaIn, beta = betaIn;
    if (t.pos > t.peak) t.peak = t.pos;

    // Draws by repetition and by the fifty-move rule.
    if (drawnByRule(t.pos)) return 0;

    // Ply limit, and the top of the position stack: the internal deepening
    // searches restart their ply count, so the ply limit alone does not
    // bound the stack.
    if (ply >= MAX_PLY || t.pos - t.stack >= STACK_SIZE - SEARCH_STACK_MARGIN)
        return quiesceEntry(t, 0, std::int16_t(alpha), std::int16_t(beta), mateBound, tbMen);

    // Mate distance.
    if (alpha < -mateBound) alpha = -mateBound;
    if (mateBound <= beta) beta = mateBound;
    if (alpha >= beta) return std::int16_t(alpha);

    // Transposition table.
    ys_hash entry;
    const std::int16_t probed = hashProbe(t.pos->key, entry, depth, std::int16_t(alpha), std::int16_t(beta));
    if (probed != TT_MISS && probed != TT_NOCUT) return probed;

    // Stop.
    if (pollStop(t)) return 1;

    // Tablebases: a won, drawn or lost class is the node's exact score,
    // the same a resolved root gets.
    if (probeTablebases && popCount(occupied(pos)) <= tbMen) {
        assert(&t == &mainThread);  // the probes read currentPosition
        int success = 0;
        const int wdl = probeWdl(success);
        if (success != 0) {
            ++tbHits;
            const std::int16_t value =
                std::int16_t(wdl < -1 ? -TB_ROOT_WIN : wdl >= 2 ? TB_ROOT_WIN : 0);
            hashStore(t.pos->key, depth, value, TT_EXACT, entry.move);
            return value;
        }
    }

    // The line of the move being searched. Only the count needs clearing:
    // a line's moves are read up to its count, and every move below the
    // count was written with it. It is cleared before every search of a
    // move, since a child that returns without raising its alpha (a table
    // cut-off, the horizon, a draw) writes nothing, and the moves of an
    // earlier sibling's line would be taken for its own.
    LineRecord child;
    Mossa best = 0;
    bool noRaise = true;
    bool noneSearched = true;
    int extension = 0;
    bool futile = false;
    std::int16_t status = probed;
    Mossa hashMove = 0;

    if (depth == 0) {
        // Horizon. In check with the king in danger somewhere below,
        // search the evasions one ply deeper instead.
        t.kingDanger = 0;
        const std::int16_t value =
            quiesceEntry(t, 0, std::int16_t(alpha), std::int16_t(beta), mateBound, tbMen);
        if (!inCheck || !t.kingDanger) return value;
        extension = KING_DANGER_EXTENSION;
        noFutility = true;
        if (probed == TT_NOCUT && entry.move != 0) hashMove = entry.move;
    } else {
        // Futility flag near the horizon.
        if (depth <= FUTILITY_DEPTH && !inCheck && entry.flag != TT_EXACT && !noFutility) {
            const int pieces = popCount(occupied(pos));
            const std::int16_t margin =
                std::int16_t(int((FUTILITY_SCALE / float(pieces)) * float(FUTILITY_MARGIN[depth])));
            futile = pos->score <= alpha - margin;
        }

        // Static null: far enough above beta, take the evaluation.
        if (depth <= STATIC_NULL_DEPTH && !inCheck && beta >= -STATIC_NULL_BETA &&
            beta <= STATIC_NULL_BETA) {
            const int value = evaluate(t) - STATIC_NULL_MARGIN * depth;
            if (value >= beta) return std::int16_t(value);
        }

        // Null move with a fixed reduction.
        if (nullAllowed && depth >= NULL_MOVE_DEPTH && !inCheck && entry.flag != TT_EXACT &&
            (knights(pos) | bishops(pos) | rooks(pos) | queens(pos))) {
            LineRecord scratch;
            scratch.count = 0;
            makeNullMove(t);
            const int value = -search(t, std::int16_t(depth - NULL_MOVE_REDUCTION), std::int16_t(ply + 1), neg(beta),
                                      std::int16_t(1 - beta), scratch, mateBound, false, noFutility,
                                      tbMen);
            takeBack(t);
            if (value >= beta) return std::int16_t(beta);
        }

        // Internal iterative deepening for a move to try first.
        if (depth > IID_DEPTH && (entry.flag == TT_EXACT || entry.flag == TT_LOWER) && !nullAllowed) {
            if (entry.move == 0) {
                LineRecord inner;
                inner.count = 0;
                const std::int16_t innerDepth = std::int16_t(depth / 2);
                const int value = search(t, innerDepth, 0, std::int16_t(alpha), std::int16_t(beta),
                                         inner, mateBound, true, false, tbMen);
                if (value <= alpha)
                    search(t, innerDepth, 0, neg(FULL_WINDOW), std::int16_t(beta), inner, mateBound,
                           true, false, tbMen);
                if (inner.count >= 1) hashMove = inner.argmove[0];
                else status = probed == TT_NOCUT ? TT_NOCUT : TT_MISS;
            } else if (probed == TT_NOCUT) {
                hashMove = entry.move;
            } else {
                status = TT_MISS;
            }
        } else if (probed == TT_NOCUT && entry.move != 0) {
            hashMove = entry.move;
        }
    }

    const std::int16_t childMate = std::int16_t(mateBound - 1);
    const int colour = blackToMove(pos) ? 1 : 0;
    int legalQuiets = 0;

    // Makes move and searches it, unless it leaves the own king attacked;
    // at a futile node a quiet move that gives no check is dropped untested.
    // From the fourth legal quiet move on, quiet moves that give no check are
    // searched reduced first, and again in full when they beat alpha. The
    // move is taken back; a value inside the window raises alpha and the
    // line. Returns the value from this node's view, or SKIPPED.
    auto tryMove = [&](Mossa move, MoveKind kind) {
        makeMove(t, move);
        const bool givesCheck = kind == QUIET && checkers(t.pos) != 0;
        if ((kind == QUIET && !givesCheck && futile && extension == 0) || oppKingAttacked(t.pos)) {
            takeBack(t);
            return SKIPPED;
        }
        int reduction = 0;
        bool childNull = kind != HASH_MOVE;
        if (kind == QUIET) {
            ++legalQuiets;
            if (!givesCheck && depth > LMR_DEPTH && extension == 0 && legalQuiets > LMR_QUIETS) {
                childNull = false;
                const int quietHistory = t.history[colour][moveFrom(move)][moveTo(move)];
                reduction = depth == 3 || quietHistory >= depth * depth * LMR_HISTORY ? LMR_SMALL
                                                                                      : LMR_LARGE;
            }
        }
        const std::int16_t childDepth = std::int16_t(depth + extension - 1);
        child.count = 0;
        int value = -search(t, std::int16_t(childDepth - reduction), std::int16_t(ply + 1), neg(beta),
                            neg(alpha), child, childMate, childNull, noFutility, tbMen);
        if (reduction > 0 && value > alpha) {
            child.count = 0;
            value = -search(t, childDepth, std::int16_t(ply + 1), neg(beta), neg(alpha), child,
                            childMate, true, noFutility, tbMen);
        }
        takeBack(t);
        noneSearched = false;
        if (value > alpha && value < beta) {
            best = move;
            alpha = value;
            copyLine(line, move, child);
            noRaise = false;
        }
        return value;
    };

    // The hash move, before any generation.
    if (hashMove != 0) {
        status = TT_NOCUT;
        if (validHashMove(t.pos, hashMove) && tryMove(hashMove, HASH_MOVE) >= beta)
            return std::int16_t(beta);
    }

    // Generation: evasions in check (a single reply extends), else
    // captures and promotions.
    CaptureList captures;
    MoveList quiets;
    // Generators append from the count and nothing reads past it, so a
    // zero count is as good as a cleared list.
    captures.count = 0;
    quiets.count = 0;
    if (inCheck) {
        genEvasions(t.pos, checking, captures, quiets);
        if (captures.count + quiets.count == 1) {
            extension = SINGLE_REPLY_EXTENSION;
            noFutility = true;
        }
    } else {
        genCaptures(t.pos, captures);
    }
    if (status == TT_NOCUT && hashMove != 0) removeCapture(captures, hashMove);

    // Captures by ordering score.
    while (captures.count > 0) {
        const Mossa move = pickCapture(captures);
        --captures.count;
        const int value = tryMove(move, CAPTURE);
        if (value >= beta) {
            hashStore(t.pos->key, depth, std::int16_t(value), TT_LOWER, move);
            return std::int16_t(beta);
        }
    }

    // Quiet moves: killers, then history picks; late ones reduced.
    if (!inCheck) genQuiet(t.pos, quiets);
    if (status == TT_NOCUT && hashMove != 0) removeMove(quiets, hashMove);
    while (quiets.count > 0) {
        if (!killerFirst(t, ply, quiets)) historyPass(t, quiets);
        const Mossa move = quiets.moves[--quiets.count];
        quiets.moves[quiets.count] = 0;
        const int value = tryMove(move, QUIET);
        if (value >= beta) {
            updateHistory(t, colour, move, depth);
            updateKiller(t, ply, move);
            hashStore(t.pos->key, depth, std::int16_t(value), TT_LOWER, move);
            return std::int16_t(beta);
        }
    }

    // Store and return.
    if (!noneSearched) {
        hashStore(t.pos->key, depth, std::int16_t(alpha), noRaise ? TT_UPPER : TT_EXACT, best);
        return std::int16_t(alpha);
    }
    if (inCheck) return neg(mateBound);
    hashStore(t.pos->key, depth, 0, TT_UPPER, best);
    return 0;
}

}  // namespace vendolino
