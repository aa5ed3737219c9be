// Pseudo-legal move generation for the side to move, the attack queries,
// and the legal lists built on top of them. Pieces are taken from the
// lowest square to the highest and so are the targets of each piece; the
// search consumes the lists from their ends, so the order is part of the
// engine's behaviour.
#include "board/movegen.h"

#include <array>
#include <bit>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"

namespace vendolino {

namespace {

constexpr TBB RANK_5 = 0x000000FF00000000ULL;
constexpr TBB RANK_7 = 0x00FF000000000000ULL;

inline int lsb(TBB b) { return std::countr_zero(b); }

// Empty-board lines through each square: a slider off these lines cannot
// attack the square, so its lookup is skipped.
constexpr std::array<TBB, 64> RookLines = [] {
    std::array<TBB, 64> t{};
    for (int s = 0; s < 64; ++s)
        t[s] = ((0x0101010101010101ULL << (s % 8)) | (0xFFULL << (8 * (s / 8)))) & ~(TBB(1) << s);
    return t;
}();

constexpr std::array<TBB, 64> BishopLines = [] {
    std::array<TBB, 64> t{};
    for (int s = 0; s < 64; ++s)
        for (int o = 0; o < 64; ++o)
            if (o != s && (o % 8 - s % 8 == o / 8 - s / 8 || o % 8 - s % 8 == s / 8 - o / 8))
                t[s] |= TBB(1) << o;
    return t;
}();

// The squares diagonally in front of (above) and behind (below) each
// square: where an opponent pawn attacking it, or an own pawn attacking
// it, would stand. Unlike the pawn tables these cover every rank.
constexpr std::array<TBB, 64> PawnsAbove = [] {
    std::array<TBB, 64> t{};
    for (int s = 0; s < 56; ++s) {
        if (s % 8 != 0) t[s] |= TBB(1) << (s + 7);
        if (s % 8 != 7) t[s] |= TBB(1) << (s + 9);
    }
    return t;
}();

constexpr std::array<TBB, 64> PawnsBelow = [] {
    std::array<TBB, 64> t{};
    for (int s = 8; s < 64; ++s) {
        if (s % 8 != 0) t[s] |= TBB(1) << (s - 9);
        if (s % 8 != 7) t[s] |= TBB(1) << (s - 7);
    }
    return t;
}();

// Pieces of `side` attacking square k: sliders through occ, leapers, and
// pawns on `pawnSquares` (the two squares from which a pawn of that side
// takes on k).
inline TBB attackersOf(const Scacchiera* p, int k, TBB side, TBB occ, TBB pawnSquares) {
    TBB a = (KnightAttacks[k] & knights(p)) | (KingAttacks[k] & kings(p)) | (pawnSquares & pawns(p));
    const TBB rq = rooksQueens(p) & side, bq = bishopsQueens(p) & side;
    if (rq & RookLines[k]) a |= rookAttacks(k, occ) & rq;
    if (bq & BishopLines[k]) a |= bishopAttacks(k, occ) & bq;
    return a & side;
}

// The lists have fixed room; a position with absurd material could in
// principle produce more entries, which are then dropped rather than
// written past the end.
inline void addQuiet(MoveList& list, Mossa m) {
    if (list.count < MAX_QUIETS) list.moves[list.count++] = m;
}

inline void addCapture(CaptureList& list, Mossa m, int score) {
    if (list.count < MAX_CAPTURES) {
        list.entries[list.count].move = m;
        list.entries[list.count].score = score;
        ++list.count;
    }
}

// One quiet move of type `type` from s to every square of targets.
inline void addQuiets(MoveList& list, int type, int s, TBB targets) {
    for (; targets; targets &= targets - 1) addQuiet(list, makeMossa(type, s, lsb(targets)));
}

// Captures by the piece with code `type & 7` from s, scored 16 * victim +
// (6 - attacker).
inline void addCaptures(const Scacchiera* p, CaptureList& list, int type, int s, TBB targets) {
    const int bonus = 6 - (type & 7);
    for (; targets; targets &= targets - 1) {
        const int t = lsb(targets);
        addCapture(list, makeMossa(type, s, t), 16 * pieceOn(p, t) + bonus);
    }
}

// The four promotions of one pawn move, queen first.
inline void addPromotions(CaptureList& list, int type, int s, int t) {
    addCapture(list, makeMossa(type, s, t, QUEEN), 85);
    addCapture(list, makeMossa(type, s, t, ROOK), -1);
    addCapture(list, makeMossa(type, s, t, BISHOP), -2);
    addCapture(list, makeMossa(type, s, t, KNIGHT), -3);
}

// Single push, then the double push when the single square is empty and the
// pawn stands on its second rank, both restricted to `allowed`.
inline void addPawnPushes(MoveList& list, int s, TBB empty, TBB allowed) {
    const TBB single = PawnPushes[s] & empty;
    if (single & allowed) addQuiet(list, makeMossa(MT_PAWN, s, s + 8));
    if (single) {
        const TBB dbl = PawnDoublePushes[s] & empty & allowed;
        if (dbl) addQuiet(list, makeMossa(MT_PAWN, s, s + 16));
    }
}

// Opponent sliders attacking square s through occ.
inline TBB sliderAttackers(const Scacchiera* p, int s, TBB occ) {
    const TBB opp = opponent(p);
    return ((rookAttacks(s, occ) & rooksQueens(p)) | (bishopAttacks(s, occ) & bishopsQueens(p))) &
           opp;
}

// Castling moves open to the side to move: bit 0 long, bit 1 short. The
// king and rook are not looked for; the castling bits imply them.
int castlingOptions(const Scacchiera* p) {
    int c = p->castle & CASTLE_OWN;
    if (!c) return 0;
    const TBB occ = occupied(p);
    if (occ & 0x0EULL) c &= ~1;
    if (occ & 0x60ULL) c &= ~2;
    if (!c) return 0;
    const TBB opp = opponent(p);
    const TBB n = knights(p) & opp, pw = pawns(p) & opp, k = kings(p) & opp;
    if ((n & 0x3E7700ULL) || (pw & 0x3E00ULL) || (k & 0x600ULL)) c &= ~1;
    if ((n & 0xF8DC00ULL) || (pw & 0xF800ULL) || (k & 0x4000ULL)) c &= ~2;
    if (c & 1) {
        if (sliderAttackers(p, 2, occ) || sliderAttackers(p, 3, occ) || sliderAttackers(p, 4, occ))
            c &= ~1;
    }
    if (c & 2) {
        if (sliderAttackers(p, 4, occ) || sliderAttackers(p, 5, occ) || sliderAttackers(p, 6, occ))
            c &= ~2;
    }
    return c;
}

// Castling, king, queen, rook, bishop and knight quiet moves.
void genPieces(const Scacchiera* p, MoveList& list) {
    const TBB own = p->own, occ = occupied(p), empty = ~occ;
    const int c = castlingOptions(p);
    if (c & 1) addQuiet(list, MOVE_CASTLE_LONG);
    if (c & 2) addQuiet(list, MOVE_CASTLE_SHORT);
    const int k = lsb(kings(p) & own);
    addQuiets(list, MT_KING, k, KingAttacks[k] & empty);
    for (TBB b = queens(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_QUEEN, s, queenAttacks(s, occ) & empty);
    }
    for (TBB b = rooks(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_ROOK, s, rookAttacks(s, occ) & empty);
    }
    for (TBB b = bishops(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_BISHOP, s, bishopAttacks(s, occ) & empty);
    }
    for (TBB b = knights(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_KNIGHT, s, KnightAttacks[s] & empty);
    }
}

// Non-promoting pushes of every pawn below the seventh rank.
void genPushes(const Scacchiera* p, MoveList& list) {
    const TBB empty = ~occupied(p);
    for (TBB b = pawns(p) & p->own & ~RANK_7; b; b &= b - 1) addPawnPushes(list, lsb(b), empty, ~TBB(0));
}

void genEnPassant(const Scacchiera* p, CaptureList& list) {
    if (p->epFile == EP_NONE) return;
    const int t = 40 + p->epFile;
    for (TBB b = PawnCheckSquares[t] & pawns(p) & p->own & RANK_5; b; b &= b - 1)
        addCapture(list, makeMossa(MT_EN_PASSANT, lsb(b), t), 21);
}

// Promotions by capture, promotions by push, then the ordinary captures.
void genCapturesBody(const Scacchiera* p, CaptureList& list) {
    const TBB own = p->own, occ = occupied(p), opp = occ ^ own, empty = ~occ;
    const TBB ownPawns = pawns(p) & own;
    for (TBB b = ownPawns & RANK_7; b; b &= b - 1) {
        const int s = lsb(b);
        for (TBB t = PawnAttacks[s] & opp; t; t &= t - 1) addPromotions(list, MT_PROMOTION_CAPTURE, s, lsb(t));
    }
    for (TBB b = ownPawns & RANK_7; b; b &= b - 1) {
        const int s = lsb(b);
        if (PawnPushes[s] & empty) addPromotions(list, MT_PROMOTION, s, s + 8);
    }
    for (TBB b = ownPawns & ~RANK_7; b; b &= b - 1) {
        const int s = lsb(b);
        addCaptures(p, list, MT_PAWN_CAPTURE, s, PawnAttacks[s] & opp);
    }
    for (TBB b = knights(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        addCaptures(p, list, MT_KNIGHT_CAPTURE, s, KnightAttacks[s] & opp);
    }
    for (TBB b = bishops(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        addCaptures(p, list, MT_BISHOP_CAPTURE, s, bishopAttacks(s, occ) & opp);
    }
    for (TBB b = rooks(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        addCaptures(p, list, MT_ROOK_CAPTURE, s, rookAttacks(s, occ) & opp);
    }
    for (TBB b = queens(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        addCaptures(p, list, MT_QUEEN_CAPTURE, s, queenAttacks(s, occ) & opp);
    }
    const int k = lsb(kings(p) & own);
    addCaptures(p, list, MT_KING_CAPTURE, k, KingAttacks[k] & opp);
}

// The mover's king may be taken in the position just made.
inline bool leftInCheck(const Scacchiera* p) { return oppKingAttacked(p) != 0; }

}  // namespace

void clearCaptureList(CaptureList& list) { std::memset(&list, 0, sizeof list); }

Mossa pickCapture(CaptureList& list) {
    int best = 0;
    for (int i = 1; i < list.count; ++i)
        if (list.entries[i].score > list.entries[best].score) best = i;
    const Mossa m = list.entries[best].move;
    list.entries[best] = list.entries[list.count - 1];
    return m;
}

void clearMoveList(MoveList& list) { std::memset(&list, 0, sizeof list); }

void genQuiet(const Scacchiera* p, MoveList& list) {
    genPieces(p, list);
    genPushes(p, list);
}

void genPieceQuiet(MoveList& list) { genPieces(currentPosition, list); }

void genCaptures(const Scacchiera* p, CaptureList& list) {
    genEnPassant(p, list);
    genCapturesBody(p, list);
}

void genCapturesNoEp(CaptureList& list) { genCapturesBody(currentPosition, list); }

void genPawnQuiet(CaptureList& list) {
    const Scacchiera* p = currentPosition;
    const TBB empty = ~occupied(p);
    const TBB ownPawns = pawns(p) & p->own;
    for (TBB b = ownPawns & RANK_7; b; b &= b - 1) {
        const int s = lsb(b);
        if (PawnPushes[s] & empty) addPromotions(list, MT_PROMOTION, s, s + 8);
    }
    for (TBB b = ownPawns & ~RANK_7; b; b &= b - 1) {
        const int s = lsb(b);
        const TBB single = PawnPushes[s] & empty;
        if (!single) continue;
        addCapture(list, makeMossa(MT_PAWN, s, s + 8), 0);
        if (PawnDoublePushes[s] & empty) addCapture(list, makeMossa(MT_PAWN, s, s + 16), 0);
    }
}

void genEvasions(const Scacchiera* p, TBB checkersSet, CaptureList& captures, MoveList& quiets) {
    captures.count = 0;
    quiets.count = 0;
    if (!checkersSet) return;  // not in check: nothing to evade
    const TBB own = p->own, occ = occupied(p), opp = occ ^ own, empty = ~occ;
    const int k = lsb(kings(p) & own);
    const TBB kingCaptures = KingAttacks[k] & opp;

    if (checkersSet & (checkersSet - 1)) {
        // Double check: only the king can move.
        addCaptures(p, captures, MT_KING_CAPTURE, k, kingCaptures);
        addQuiets(quiets, MT_KING, k, KingAttacks[k] & empty & ~BetweenSquares[k][lsb(checkersSet)]);
        return;
    }

    const int c = lsb(checkersSet);
    const TBB between = BetweenSquares[k][c];
    const TBB block = between & empty;
    for (TBB b = queens(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        const TBB a = queenAttacks(s, occ);
        addCaptures(p, captures, MT_QUEEN_CAPTURE, s, a & checkersSet);
        addQuiets(quiets, MT_QUEEN, s, a & block);
    }
    for (TBB b = rooks(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        const TBB a = rookAttacks(s, occ);
        addCaptures(p, captures, MT_ROOK_CAPTURE, s, a & checkersSet);
        addQuiets(quiets, MT_ROOK, s, a & block);
    }
    for (TBB b = bishops(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        const TBB a = bishopAttacks(s, occ);
        addCaptures(p, captures, MT_BISHOP_CAPTURE, s, a & checkersSet);
        addQuiets(quiets, MT_BISHOP, s, a & block);
    }
    for (TBB b = knights(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        const TBB a = KnightAttacks[s];
        addCaptures(p, captures, MT_KNIGHT_CAPTURE, s, a & checkersSet);
        addQuiets(quiets, MT_KNIGHT, s, a & block);
    }
    const TBB ownPawns = pawns(p) & own;
    for (TBB b = ownPawns & ~RANK_7; b; b &= b - 1) addPawnPushes(quiets, lsb(b), empty, block);
    genEnPassant(p, captures);
    // Promotions in two passes, captures of the checker before pushes.
    for (TBB b = ownPawns & RANK_7; b; b &= b - 1) {
        const int s = lsb(b);
        if (PawnAttacks[s] & checkersSet) addPromotions(captures, MT_PROMOTION_CAPTURE, s, c);
    }
    for (TBB b = ownPawns & RANK_7; b; b &= b - 1) {
        const int s = lsb(b);
        if (PawnPushes[s] & block) addPromotions(captures, MT_PROMOTION, s, s + 8);
    }
    for (TBB b = ownPawns & ~RANK_7; b; b &= b - 1) {
        const int s = lsb(b);
        addCaptures(p, captures, MT_PAWN_CAPTURE, s, PawnAttacks[s] & checkersSet);
    }
    addCaptures(p, captures, MT_KING_CAPTURE, k, kingCaptures);
    addQuiets(quiets, MT_KING, k, KingAttacks[k] & empty & ~between);
}

void genQuietChecks(const Scacchiera* p, MoveList& list) {
    const TBB own = p->own, occ = occupied(p), opp = occ ^ own, empty = ~occ;
    const int K = lsb(kings(p) & opp);
    const TBB R = rookAttacks(K, occ), D = bishopAttacks(K, occ);
    const TBB ownQueens = queens(p) & own, ownRooks = rooks(p) & own, ownBishops = bishops(p) & own;

    // Squares behind the first own piece on each line from K, up to and
    // including the second: a piece there does not uncover anything.
    TBB Rx = 0, Dx = 0;
    if (ownQueens | ownRooks | ownBishops) {
        const TBB r1 = rookAttacks(K, own);
        Rx = r1 ^ rookAttacks(K, own & ~(r1 & own));
        const TBB d1 = bishopAttacks(K, own);
        Dx = d1 ^ bishopAttacks(K, own & ~(d1 & own));
    }

    TBB Cd = 0, Co = 0;
    for (TBB b = ownQueens; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_QUEEN, s, queenAttacks(s, occ) & empty & (R | D));
        const TBB screen = BetweenSquares[K][s] & own;
        Cd |= screen & ~Dx;
        Co |= screen & ~Rx;
    }
    for (TBB b = ownRooks; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_ROOK, s, rookAttacks(s, occ) & empty & R);
        Co |= BetweenSquares[K][s] & own & ~Rx;
    }
    for (TBB b = ownBishops; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_BISHOP, s, bishopAttacks(s, occ) & empty & D);
        Cd |= BetweenSquares[K][s] & own & ~Dx;
    }
    for (TBB b = knights(p) & own; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_KNIGHT, s, KnightAttacks[s] & empty & KnightAttacks[K]);
    }
    const TBB ownPawns = pawns(p) & own & ~RANK_7;
    for (TBB b = ownPawns; b; b &= b - 1) addPawnPushes(list, lsb(b), empty, PawnCheckSquares[K]);

    const int c = castlingOptions(p);
    if ((c & 1) && (rookAttacks(3, occ) & (TBB(1) << K))) addQuiet(list, MOVE_CASTLE_LONG);
    if ((c & 2) && (rookAttacks(5, occ) & (TBB(1) << K))) addQuiet(list, MOVE_CASTLE_SHORT);

    // Discovered checks.
    const TBB U = Cd | Co;
    const int k = lsb(kings(p) & own);
    if (U & (TBB(1) << k)) addQuiets(list, MT_KING, k, KingAttacks[k] & empty);
    for (TBB b = ownRooks & Cd; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_ROOK, s, rookAttacks(s, occ) & empty);
    }
    for (TBB b = ownBishops & Co; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_BISHOP, s, bishopAttacks(s, occ) & empty);
    }
    for (TBB b = knights(p) & own & U; b; b &= b - 1) {
        const int s = lsb(b);
        addQuiets(list, MT_KNIGHT, s, KnightAttacks[s] & empty);
    }
    for (TBB b = ownPawns & U; b; b &= b - 1) addPawnPushes(list, lsb(b), empty, ~TBB(0));
}

void genAllMoves(Mossa* out, int& count) {
    CaptureList captures;
    MoveList quiets;
    captures.count = 0;
    quiets.count = 0;
    genCaptures(captures);
    genQuiet(quiets);
    count = 0;
    for (; captures.count > 0; --captures.count) out[count++] = pickCapture(captures);
    for (int i = quiets.count - 1; i >= 0; --i) out[count++] = quiets.moves[i];
}

void genLegalMoves(Mossa* out, int& count) {
    Mossa all[MAX_CAPTURES + MAX_QUIETS];
    int n = 0;
    genAllMoves(all, n);
    count = 0;
    for (int i = 0; i < n; ++i) {
        makeMoveFast(gameStack, all[i]);
        const bool illegal = leftInCheck(currentPosition);
        takeBack(gameStack);
        if (!illegal) out[count++] = all[i];
    }
}

bool isLegalMove(Mossa m) {
    Mossa legal[MAX_CAPTURES + MAX_QUIETS];
    int n = 0;
    genLegalMoves(legal, n);
    for (int i = 0; i < n; ++i)
        if (legal[i] == m) return true;
    return false;
}

void genLegalRootMoves(RootMove* out, int& count) {
    Mossa legal[MAX_CAPTURES + MAX_QUIETS];
    int n = 0;
    genLegalMoves(legal, n);
    count = 0;
    for (int i = 0; i < n && count < MAX_ROOT_MOVES; ++i) out[count++] = RootMove{legal[i], 0, 0};
}

void genLegalCaptures(CaptureList& out) {
    CaptureList captures;
    captures.count = 0;
    genCaptures(captures);
    const TBB oppKing = kings(currentPosition) & opponent(currentPosition);
    int n = out.count;
    for (int i = captures.count - 1; i >= 0; --i) {
        const CaptureEntry e = captures.entries[i];
        if ((TBB(1) << moveTo(e.move)) & oppKing) continue;
        makeMoveFast(gameStack, e.move);
        const bool illegal = leftInCheck(currentPosition);
        takeBack(gameStack);
        if (!illegal && n < MAX_CAPTURES) out.entries[n++] = e;
    }
    if (n != out.count) out.count = n;
}

TBB checkers(const Scacchiera* p) {
    const TBB occ = occupied(p);
    const int k = lsb(kings(p) & p->own);
    return attackersOf(p, k, occ ^ p->own, occ, PawnsAbove[k]);
}

TBB oppKingAttacked(const Scacchiera* p) {
    const int k = lsb(kings(p) & ~p->own);
    return attackersOf(p, k, p->own, occupied(p), PawnsBelow[k]);
}

}  // namespace vendolino
