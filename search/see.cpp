// Static exchange evaluation on the attack tables, without generating or
// testing moves.
#include "search/see.h"

#include <bit>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/values.h"

namespace vendolino {

namespace {

// Attackers are valued by this ladder in the exchange loop: a capturing
// king counts as practically infinite, so no side ever gives it up.
constexpr std::int32_t LadderValue[7] = {0, 100, 325, 325, 500, 950, 99999};

// The side to move's least valuable kind of attacker of sq among the
// pieces in occ: its piece code, and every attacker of that kind in set.
int leastAttackers(const Scacchiera* p, int sq, TBB occ, TBB& set) {
    const TBB own = p->own & occ;
    if ((set = PawnCheckSquares[sq] & pawns(p) & own)) return PAWN;
    if ((set = KnightAttacks[sq] & knights(p) & own)) return KNIGHT;
    const TBB diagonal = bishopAttacks(sq, occ);
    if ((set = diagonal & bishops(p) & own)) return BISHOP;
    const TBB straight = rookAttacks(sq, occ);
    if ((set = straight & rooks(p) & own)) return ROOK;
    if ((set = (diagonal | straight) & queens(p) & own)) return QUEEN;
    if ((set = KingAttacks[sq] & kings(p) & own)) return KING;
    return EMPTY;
}

}  // namespace

std::int32_t see(SearchThread& t, Mossa move) {
    const Scacchiera* p = t.pos;
    int sq = moveTo(move);
    std::int32_t gain[34];
    int n = 0;

    // What the move itself wins. En passant is told by its move type, not
    // by the destination alone: a piece stepping quietly onto the en-passant
    // square captures nothing and gains nothing.
    if (moveType(move) == MT_EN_PASSANT || moveType(move) == MT_PROMOTION) {
        gain[0] = 100;
    } else {
        gain[0] = pieceValue(pieceOn(p, sq));
        if (gain[0] == 10000) return 10000;
    }

    // Play it on a scratch record and let the sides recapture in turn,
    // each time with every attacker of the cheapest kind leaving occ.
    makeMoveFast(t, move);
    Scacchiera* scratch = t.pos;
    sq ^= 56;
    std::int32_t victim = pieceValue(pieceOn(scratch, sq));
    TBB occ = occupied(scratch);
    for (;;) {
        TBB set;
        const int kind = leastAttackers(scratch, sq, occ, set);
        if (kind == EMPTY) break;
        gain[++n] = victim;
        if (victim == 10000 || n == 33) break;
        occ &= ~set;
        victim = LadderValue[kind];
        flipPosition(scratch);
        occ = __builtin_bswap64(occ);
        sq ^= 56;
    }
    takeBack(t);

    // Back from the end: each side takes only when it pays.
    std::int32_t r = 0;
    for (int i = n; i >= 1; --i) r = gain[i] - r > 0 ? gain[i] - r : 0;
    return gain[0] - r;
}

std::int32_t seeLosing(SearchThread& t, Mossa move) {
    const Scacchiera* p = t.pos;
    if (pieceValue(pieceOn(p, moveTo(move))) >= pieceValue(pieceOn(p, moveFrom(move)))) return 0;
    return see(t, move) < 0 ? -1 : 0;
}

}  // namespace vendolino
