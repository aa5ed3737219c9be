// Static evaluation: EasyVal from the record plus the positional terms of
// each side, computed by one routine from the side to move's view.
#include "eval/eval.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#include "board/attacks.h"
#include "board/position.h"
#include "eval/attackmaps.h"
#include "eval/evaldisplay.h"
#include "eval/pawns.h"
#include "board/values.h"

namespace vendolino {

namespace {


// Scores a position as the balance kept in the record plus the difference of two positional
// passes. evaluateWith builds the attack maps when there is a queen and another piece besides
// pawns and kings, runs evalPass for the side to move, then swaps the maps and flips the record so
// that the same routine scores the other side from its own view. A second swap and flip put both
// back, so these steps must stay paired. With Record set, the passes also add selected terms to
// the thread's breakdown.
constexpr TBB bit(int s) { return TBB(1) << s; }

enum : int {
    A1 = 0, B1 = 1, C1 = 2, F1 = 5, G1 = 6, H1 = 7, A2 = 8, H2 = 15,
    C5 = 34, D4 = 27, E4 = 28, D5 = 35, E5 = 36, F5 = 37,
    A6 = 40, B6 = 41, C6 = 42, D6 = 43, E6 = 44, F6 = 45, G6 = 46, H6 = 47,
    A7 = 48, B7 = 49, C7 = 50, F7 = 53, G7 = 54, H7 = 55, A8 = 56, H8 = 63,
};

// By the number of own pawns.
constexpr std::array<std::int32_t, 9> knightPawnAdjust = {-20, -16, -12, -8, -4, 0, 4, 8, 12};
constexpr std::array<std::int32_t, 9> rookPawnAdjust = {15, 12, 9, 6, 3, 0, -3, -6, -9};
// By the counted pawns of a king and pawn ending.
constexpr std::array<std::int32_t, 9> pawnEndingBonus = {0, 0, 100, 200, 300, 400, 500, 600, 700};
// By the rank of a passed pawn, times its distance from the enemy king.
constexpr std::array<std::int32_t, 8> passedDistWeight = {0, 2, 3, 5, 10, 15, 20, 0};

// Read from the pass side's view: after the flip, a black knight on d4 stands on d5 here, so one
// mask serves both sides.
constexpr TBB OUTPOST_ZONE = bit(D4) | bit(E4) | bit(C5) | bit(D5) | bit(E5) | bit(F5) | bit(C6) |
                             bit(D6) | bit(E6) | bit(F6);

// Squares of the colour of h1.
constexpr TBB LIGHT_SQUARES = [] {
    TBB b = 0;
    for (int s = 0; s < 64; ++s)
        if (((s & 7) + (s >> 3)) & 1) b |= bit(s);
    return b;
}();

constexpr TBB LONG_A8H1 = [] {
    TBB b = 0;
    for (int s = 0; s < 64; ++s)
        if ((s & 7) + (s >> 3) == 7) b |= bit(s);
    return b;
}();

constexpr TBB LONG_A1H8 = [] {
    TBB b = 0;
    for (int s = 0; s < 64; ++s)
        if ((s & 7) == (s >> 3)) b |= bit(s);
    return b;
}();

// The a8-h1-direction diagonal through s, s excluded.
constexpr std::array<TBB, 64> DiagA8H1 = [] {
    std::array<TBB, 64> t{};
    for (int s = 0; s < 64; ++s)
        for (int u = 0; u < 64; ++u)
            if (u != s && (u & 7) + (u >> 3) == (s & 7) + (s >> 3)) t[s] |= bit(u);
    return t;
}();

// The a1-h8-direction diagonal through s, s excluded.
constexpr std::array<TBB, 64> DiagA1H8 = [] {
    std::array<TBB, 64> t{};
    for (int s = 0; s < 64; ++s)
        for (int u = 0; u < 64; ++u)
            if (u != s && (u >> 3) - (u & 7) == (s >> 3) - (s & 7)) t[s] |= bit(u);
    return t;
}();

// Number of king moves between two squares on an empty board, the larger of the file and rank
// gaps: b3 to e4 has gaps 3 and 1, giving 3.
constexpr std::array<std::array<std::uint8_t, 64>, 64> squareDistance = [] {
    std::array<std::array<std::uint8_t, 64>, 64> t{};
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            const int df = (a & 7) > (b & 7) ? (a & 7) - (b & 7) : (b & 7) - (a & 7);
            const int dr = (a >> 3) > (b >> 3) ? (a >> 3) - (b >> 3) : (b >> 3) - (a >> 3);
            t[a][b] = std::uint8_t(df > dr ? df : dr);
        }
    return t;
}();


inline bool has(TBB b, int s) { return (b >> s) & 1; }

// The pass side's material and placement, its share of EasyVal.
void recordMaterial(EvalTerms& rec) {
    // Reads currentPosition, while evaluateWith flips t.pos, so the two must be the same record
    // for the second call to see the other side.
    const Scacchiera* p = currentPosition;
    const int n = popCount(occupied(p));
    for (TBB b = p->own; b; b &= b - 1) {
        const int s = std::countr_zero(b);
        const int code = pieceOn(p, s);
        if (code == KING) {
            // The king counts as placement only, chosen by the number of occupied squares, so the
            // material row stays free of king values.
            rec.pst += kingPlacement(s, n);
        } else {
            rec.material += pieceValue(code);
            rec.pst += pstTable[code][s];
        }
    }
}

template <bool Record>
std::int32_t evalPass(EvalThread& t, bool mapsBuilt, EvalTerms* rec) {
    const Scacchiera* p = t.pos;
    const TBB occ = occupied(p);
    const TBB own = p->own;
    const TBB enemy = occ ^ own;
    const TBB allPawns = pawns(p);
    const TBB ownPawns = allPawns & own;
    const TBB enemyPawns = allPawns & enemy;
    const TBB allKings = kings(p);
    // Without a king countr_zero would give 64, one past the end of the tables indexed by king
    // square below.
    assert((allKings & own) && (allKings & enemy));
    const int ownK = std::countr_zero(allKings & own);
    const int enemyK = std::countr_zero(allKings & enemy);
    // The cap keeps the index inside the nine-entry adjustment tables.
    const int nOwnPawns = std::min(popCount(ownPawns), 8);

    // Pawn structure, pawn endings and passed pawns near the kings.
    const PawnInfo pi = pawnStructure(t);
    const TBB passed = pi.passed;
    std::int32_t pawnTerms = pi.score;
    // Applies only when nothing but kings and pawns is left. Both passes get their own bonus, so 4
    // counted pawns against 3 are worth 300 - 200 = 100.
    if (!(occ & ~allPawns & ~allKings)) pawnTerms += pawnEndingBonus[std::min(pi.count, 8)];
    if (popCount(occ) <= 16) {
        // Given once, however many passed pawns the king touches.
        if (KingAttacks[ownK] & passed) pawnTerms += 15;
        if (!queens(p))
            for (TBB b = passed; b; b &= b - 1) {
                const int s = std::countr_zero(b);
                // A passed pawn on e6 with the enemy king on g8 is at distance 2 and has weight
                // 15, so it adds 30.
                pawnTerms += squareDistance[s][enemyK] * passedDistWeight[s >> 3];
            }
    }
    std::int32_t sum = pawnTerms;
    if constexpr (Record) rec->pawn += pawnTerms;

    // Squares that own pawns attack now or could attack after advancing on their files; enemySpan
    // is the same for the enemy pawns moving down. An outpost therefore can be guarded by an own
    // pawn and not be challenged by an enemy pawn that stays on its file.
    const TBB ownSpan = sideways(northFill(ownPawns));
    const TBB enemySpan = sideways(southFill(enemyPawns));
    const TBB outposts = OUTPOST_ZONE & ~enemySpan & ownSpan;

    // Knights; v is the set of knights not yet visited, s included, and
    // the tests on v look at all of them.
    for (TBB v = knights(p) & own; v; v &= v - 1) {
        const int s = std::countr_zero(v);
        const TBB att = KnightAttacks[s];
        if ((has(v, A8) && (enemyPawns & (bit(A7) | bit(C7)))) ||
            (has(v, H8) && (enemyPawns & (bit(F7) | bit(H7)))) ||
            (has(v, A7) && (enemyPawns & (bit(A6) | bit(B7)))) ||
            (has(v, H7) && (enemyPawns & (bit(H6) | bit(G7)))))
            sum -= 20;
        if (v & outposts) {
            sum += 15;
            if constexpr (Record) rec->outpostKnight += 15;
        }
        // Squares held by own pieces do not count as mobility, so a knight in a corner, with two
        // targets at most, always pays this.
        if (popCount(att & ~own) <= 3) sum -= 10;
        sum += knightPawnAdjust[nOwnPawns];
        // Visited knights have left v, so a pair is charged once: with knights on c3 and e4, the
        // visit of c3 finds e4, but the visit of e4 no longer finds c3.
        if (att & v) {
            sum -= 10;
            if constexpr (Record) rec->superfluousKnight -= 10;
        }
    }

    // Bishops.
    int bishopCount = 0;
    int bishopSquare = 0;
    for (TBB v = bishops(p) & own; v; v &= v - 1) {
        const int s = std::countr_zero(v);
        ++bishopCount;
        bishopSquare = s;
        if ((has(v, A7) && has(enemyPawns, B6)) || (has(v, H7) && has(enemyPawns, G6))) sum -= 100;
        // Unlike the knight count, this one does not mask out the squares of own pieces.
        if (popCount(bishopAttacks(s, occ)) <= 5) sum -= 10;
        if ((v & LONG_A8H1) && !(allPawns & DiagA8H1[s])) sum += 10;
        if ((v & LONG_A1H8) && !(allPawns & DiagA1H8[s])) sum += 10;
        if (v & outposts) sum += 15;
    }
    if (bishopCount == 1) {
        const TBB colour = has(LIGHT_SQUARES, bishopSquare) ? LIGHT_SQUARES : ~LIGHT_SQUARES;
        // Own pawns on the other colour help a lone bishop and those on its colour hinder it: of
        // five pawns with two on its colour, 3 * 3 - 3 * 2 = +3.
        sum += 3 * popCount(ownPawns & ~colour) - 3 * popCount(ownPawns & colour);
    } else if (bishopCount == 2) {
        sum += 30;
        if constexpr (Record) rec->bishopPair += 30;
    }

    // Rooks.
    for (TBB v = rooks(p) & own; v; v &= v - 1) {
        const int s = std::countr_zero(v);
        sum += rookPawnAdjust[nOwnPawns];
        if (v & outposts) sum += 15;
        if (popCount(rookAttacks(s, occ)) <= 7) sum -= 10;
        // With no pawns at all every file would count as open, so the terms below are skipped.
        if (!allPawns) continue;
        const TBB file = FILE_A << (s & 7);
        if (!(allPawns & file))
            sum += 10;
        else if ((enemyPawns & file) && !(ownPawns & file))
            sum += 5;
        if ((s >> 3) == 6 && (enemyK >> 3) == 7) sum += 20;
        // A rook beside or behind its own castled-side king is shut in; the next branch is the
        // same for the queen side.
        if ((ownK == F1 || ownK == G1) && (s == G1 || s == H1 || s == H2))
            sum -= 30;
        else if ((ownK == B1 || ownK == C1) && (s == A1 || s == B1 || s == A2))
            sum -= 30;
        // On one file the lower square number is the lower rank, so a rook on d1 behind a passed
        // pawn on d5 gains 15, and one in front of it loses 15.
        for (TBB b = passed & file; b; b &= b - 1) sum += s < std::countr_zero(b) ? 15 : -15;
    }

    // Queens.
    for (TBB v = queens(p) & own; v; v &= v - 1)
        if (popCount(queenAttacks(std::countr_zero(v), occ)) <= 7) sum -= 10;

    // Hanging pieces and king safety.
    if (mapsBuilt) {
        // Both calls take the running sum and return the new total, hence the assignment. Without
        // maps built for this position they would read those of an earlier one.
        if constexpr (Record)
            sum = threatTermsRecorded(t, sum, ownK, *rec);
        else
            sum = threatTerms(t, sum, ownK);
    }
    return sum;
}

template <bool Record>
std::int16_t evaluateWith(EvalThread& t) {
    Scacchiera* p = t.pos;
    // The breakdown is touched only when recording, as helper threads have none.
    EvalTerms* const terms = Record ? t.breakdown->side : nullptr;
    if constexpr (Record) {
        recordMaterial(terms[0]);
        flipPosition(p);
        recordMaterial(terms[1]);
        flipPosition(p);
    }
    // Comes after the material is recorded, so a drawn position still shows its material and
    // placement while its positional terms stay as the caller left them.
    if (!hasMatingMaterial(p)) return 0;
    const bool maps = queens(p) && (knights(p) | bishops(p) | rooks(p));
    if (maps) buildAttackMaps(t);
    const std::int32_t t1 = evalPass<Record>(t, maps, terms);
    // The swap goes with the flip below, so that attTratto again belongs to the side to move
    // during the second pass.
    if (maps) swapAttackMaps(t);
    flipPosition(p);
    const std::int32_t t2 = evalPass<Record>(t, maps, Record ? terms + 1 : nullptr);
    if (maps) swapAttackMaps(t);
    flipPosition(p);
    // Each pass is scored from its own side's view, so the second is subtracted: a balance of 100
    // with passes of 35 and 20 gives 115.
    return std::int16_t(p->score + t1 - t2);
}

}  // namespace

std::int16_t evaluate(EvalThread& t) { return evaluateWith<false>(t); }

std::int16_t evaluateRecorded() { return evaluateWith<true>(mainEval); }

// Neither builds nor swaps maps, so with mapsBuilt true the main thread's maps must already match
// the record as it stands.
std::int32_t evalSide(bool mapsBuilt) { return evalPass<false>(mainEval, mapsBuilt, nullptr); }

}  // namespace vendolino
