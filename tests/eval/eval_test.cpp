// Static evaluation: hand-counted terms, the dead-draw cut, the attack
// maps rule and the colour symmetry.
#include "eval/eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "config/params.h"
#include "eval/attackmaps.h"
#include "eval/eval_support.h"
#include "eval/evaldisplay.h"

namespace vendolino {
namespace {

using testing::loadPosition;
using testing::mirrorFen;

struct SideCase {
    const char* fen;
    std::int32_t terms;  // evalSide of the side to move
};

// Positional terms of white, counted by hand (no queen with a piece, so
// no attack maps).
constexpr SideCase SideCases[] = {
    // Knights c3 and h8, black pawn h7: the c3 visit already sees h8,
    // so the trap counts twice: (-20 - 20) + (-20 - 10 - 20).
    {"1k5N/7p/8/8/8/2N5/8/3K4 w - - 0 1", -90},
    // A lone knight on h8: once.
    {"1k5N/7p/8/8/8/8/8/3K4 w - - 0 1", -50},
    // Knights b4 d5 on outposts behind c4; b4 guards d5: pawn 25,
    // b4 15 - 16 - 10, d5 15 - 16.
    {"7k/8/8/3N4/1NP5/8/8/7K w - - 0 1", 13},
    // Bishop a7 trapped by b6 and hemmed in: -100 - 10.
    {"7k/B7/1p6/8/8/8/8/7K w - - 0 1", -110},
    // Pawn -8 + 15 distance; Be4 long diagonal 10, pawn colour 3;
    // Rh1 12 + 10 - 30 beside its king; Ra7 12 + 5 + 20.
    {"1k6/R7/8/p7/4B3/2P5/8/6KR w - - 0 1", 49},
    // Rook behind the passed c5 pawn (+15), then in front of it (-15).
    {"8/8/7k/2P5/8/7K/8/2R5 w - - 0 1", 90},
    {"2R5/8/7k/2P5/8/7K/8/8 w - - 0 1", 60},
    // A rook on an open file gets 10, on a half-open one 5.
    {"7k/p7/8/8/8/8/P7/3R3K w - - 0 1", 8},
    {"7k/3p4/8/8/8/8/P7/3R3K w - - 0 1", 22},
    // A boxed-in queen: -10; king next to the passed g2: +15.
    {"k7/8/8/8/8/8/6PP/6KQ w - - 0 1", 2},
    // Pawn terms 11 (b2 d2 isolated, king beside d2, distances 24), then
    // bishops: c1 alone -10 and -6 for both pawns on its colour; c1 and
    // f1 -10 and the pair 30; three bishops -10 + 10 + 10 (h1 on the long
    // diagonal lets the earlier visits see it) with no pair or colour term.
    {"4k3/8/8/8/8/8/1P1P4/2B1K3 w - - 0 1", -5},
    {"4k3/8/8/8/8/8/1P1P4/2B1KB2 w - - 0 1", 31},
    {"4k3/8/8/8/8/8/1P1P4/2B1KB1B w - - 0 1", 21},
    // Three counted pawns of a pawn ending: 200; king near them 15,
    // distances 36, structure 3.
    {"6k1/p7/8/8/8/8/5PPP/6K1 w - - 0 1", 254},
};

TEST(Evaluation, HandCountedSideTerms) {
    for (const auto& sc : SideCases) {
        SCOPED_TRACE(sc.fen);
        loadPosition(sc.fen);
        EXPECT_EQ(evalSide(false), sc.terms);
        // The colour-mirrored twin, black to move, counts the same.
        const std::string twin = mirrorFen(sc.fen);
        SCOPED_TRACE(twin);
        loadPosition(twin.c_str());
        EXPECT_EQ(evalSide(false), sc.terms);
    }
}

struct EvalCase {
    const char* fen;
    std::int16_t score;
};

constexpr EvalCase EvalCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    // K+N v K in the open: a dead draw, whatever EasyVal says.
    {"8/8/3k4/8/8/8/8/4K1N1 w - - 0 1", 0},
    {"8/8/3k4/8/8/8/8/4K1N1 b - - 0 1", 0},
    // The lone king on the edge: EasyVal 321 and the knight's -30.
    {"8/8/8/8/8/8/8/k3K1N1 w - - 0 1", 291},
    {"8/8/8/8/8/8/8/k3K1N1 b - - 0 1", -291},
    // EasyVal 200 + 254 - 3.
    {"6k1/p7/8/8/8/8/5PPP/6K1 w - - 0 1", 451},
};

TEST(Evaluation, WholeScores) {
    for (const auto& ec : EvalCases) {
        SCOPED_TRACE(ec.fen);
        loadPosition(ec.fen);
        const Scacchiera before = *currentPosition;
        EXPECT_EQ(evaluate(mainEval), ec.score);
        EXPECT_EQ(std::memcmp(&before, currentPosition, sizeof(Scacchiera)), 0);
        const std::string twin = mirrorFen(ec.fen);
        SCOPED_TRACE(twin);
        loadPosition(twin.c_str());
        EXPECT_EQ(evaluate(mainEval), ec.score);
    }
}

TEST(Evaluation, BishopPairNeedsExactlyTwo) {
    struct Case {
        const char* fen;
        std::int32_t pair;
    };
    constexpr Case Cases[] = {
        {"4k3/8/8/8/8/8/1P1P4/2B1K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/1P1P4/2B1KB2 w - - 0 1", 30},
        {"4k3/8/8/8/8/8/1P1P4/2B1KB1B w - - 0 1", 0},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        std::memset(&evalBreakdown, 0, sizeof(evalBreakdown));
        evaluateRecorded();
        EXPECT_EQ(evalBreakdown.side[0].bishopPair, c.pair);
    }
}

TEST(Evaluation, PassedPawnKingTermsOnlyWithSixteenPiecesOrFewer) {
    struct Case {
        const char* fen;
        std::int32_t pawn;
    };
    constexpr Case Cases[] = {
        // e2 passed, structure -11; with 16 pieces +15 (king beside it)
        // and 6 x 2 for the distance from the e8 king.
        {"rnb1kbnr/p7/8/8/8/8/4P3/RNB1KBNR w - - 0 1", 16},
        {"rnb1kbnr/p6p/8/8/8/8/4P3/RNB1KBNR w - - 0 1", -11},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.fen);
        loadPosition(c.fen);
        std::memset(&evalBreakdown, 0, sizeof(evalBreakdown));
        evaluateRecorded();
        EXPECT_EQ(evalBreakdown.side[0].pawn, c.pawn);
    }
}

// The maps are built only with a queen and a knight, bishop or rook on
// the board; otherwise neither they nor the king danger flag change.
TEST(Evaluation, WithoutQueenAndPieceTheMapsStayUntouched) {
    int untouched = 0;
    testing::forRandomPositions(3, 30, 250, [&] {
        const Scacchiera* p = currentPosition;
        const bool maps = queens(p) && (knights(p) | bishops(p) | rooks(p));
        std::memset(attTratto, 0x5A, 64);
        std::memset(attAvv, 0xA5, 64);
        mainEval.kingDanger = 0;
        evaluate(mainEval);
        if (maps) return;
        ++untouched;
        for (int s = 0; s < 64; ++s) {
            ASSERT_EQ(attTratto[s], 0x5A);
            ASSERT_EQ(attAvv[s], 0xA5);
        }
        ASSERT_EQ(mainEval.kingDanger, 0);
    });
    EXPECT_GT(untouched, 0);
}

// Over random games: the record comes back as it was, recording the
// breakdown changes nothing, and the colour-mirrored twin (the same
// record with the other colour to move) scores the same.
TEST(Evaluation, RandomGamesKeepTheInvariants) {
    testing::usePawnTable(4096);
    testing::forRandomPositions(11, 30, 250, [&] {
        const Scacchiera before = *currentPosition;
        const std::int16_t v = evaluate(mainEval);
        ASSERT_EQ(std::memcmp(&before, currentPosition, sizeof(Scacchiera)), 0);
        std::memset(&evalBreakdown, 0, sizeof(evalBreakdown));
        ASSERT_EQ(evaluateRecorded(), v);
        currentPosition->flags ^= FLAG_BLACK;
        ASSERT_EQ(evaluate(mainEval), v);
        currentPosition->flags ^= FLAG_BLACK;
    });
}

// A square-by-square reading of the evaluation rules, kept apart from the
// bitboard code so that the two can be compared position by position.
namespace reference {

bool at(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
int sqOf(int file, int rank) { return 8 * rank + file; }

// Piece code on (file, rank) for the own side (own = true) or the enemy;
// EMPTY when off the board or not of that side.
int piece(int file, int rank, bool own) {
    if (!at(file, rank)) return EMPTY;
    const int s = sqOf(file, rank);
    const bool mine = (currentPosition->own >> s) & 1;
    return mine == own ? pieceOn(currentPosition, s) : EMPTY;
}
bool pawnAt(int file, int rank, bool own) { return piece(file, rank, own) == PAWN; }

PawnInfo pawns() {
    PawnInfo r{0, 0, 0};
    bool fileHas[8] = {};
    int n = 0;
    for (int s = 0; s < 64; ++s)
        if (pawnAt(s & 7, s >> 3, true)) fileHas[s & 7] = true, ++n;
    if (n == 0) return r;
    int islands = 0;
    for (int f = 0; f < 8; ++f) islands += fileHas[f] && (f == 0 || !fileHas[f - 1]);
    const int x1 = std::abs(3 * islands * islands - n);
    int x2 = 0;
    for (int rank = 0; rank < 8; ++rank) {
        bool front[8] = {};
        for (int f = 0; f < 8; ++f)
            for (int q = rank; q < 8; ++q) front[f] = front[f] || pawnAt(f, q, true);
        for (int f = 0; f < 7; ++f) x2 += front[f] != front[f + 1];
    }
    int backward = 0;
    for (int s = 0; s < 64; ++s) {
        const int f = s & 7, rank = s >> 3;
        if (!pawnAt(f, rank, true) || (rank != 1 && rank != 2)) continue;
        bool enemyAhead = false;
        for (int q = rank + 1; q < 8; ++q) enemyAhead = enemyAhead || pawnAt(f, q, false);
        // An enemy pawn takes downwards, so the stop square is hit from
        // one rank above it.
        const bool hit = pawnAt(f - 1, rank + 2, false) || pawnAt(f + 1, rank + 2, false);
        bool covered = false;
        for (int q = 0; q <= rank; ++q) covered = covered || pawnAt(f - 1, q, true) || pawnAt(f + 1, q, true);
        backward += !enemyAhead && hit && !covered;
    }
    r.score = -(x1 + x2 + 10 * backward);
    constexpr int Bonus[8] = {0, 5, 10, 20, 35, 60, 100, 200};
    for (int s = 0; s < 64; ++s) {
        const int f = s & 7, rank = s >> 3;
        if (!pawnAt(f, rank, true)) continue;
        // V: own pawns on s and above in square order.
        auto inV = [&](int g, int q) { return sqOf(g, q) >= s && pawnAt(g, q, true); };
        int onFile = 0;
        bool neighbours = false;
        for (int q = 0; q < 8; ++q) {
            onFile += at(f, q) && inV(f, q);
            neighbours = neighbours || (at(f - 1, q) && inV(f - 1, q)) || (at(f + 1, q) && inV(f + 1, q));
        }
        bool blocked = false;
        for (int q = rank + 1; q <= 6; ++q)
            for (int g = f - 1; g <= f + 1; ++g) blocked = blocked || pawnAt(g, q, false);
        if (!blocked || rank >= 6) {
            r.passed |= TBB(1) << s;
            r.score += Bonus[rank];
        }
        if (!neighbours) r.score -= 10;
        if (onFile >= 2) {
            r.score -= 10 * onFile;
            r.count += neighbours;
        } else {
            ++r.count;
        }
    }
    return r;
}

int count(int code, bool own) {
    int n = 0;
    for (int s = 0; s < 64; ++s) n += piece(s & 7, s >> 3, own) == code;
    return n;
}

int distance(int a, int b) { return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3))); }

int kingSquare(bool own) {
    for (int s = 0; s < 64; ++s)
        if (piece(s & 7, s >> 3, own) == KING) return s;
    return -1;
}

int bitCount(TBB b) { return std::popcount(b); }

std::uint8_t mapAt(const std::uint8_t* map, int s) { return map[blackToMove(currentPosition) ? s ^ 56 : s]; }

std::int32_t threats(int k) {
    std::int32_t sum = 0;
    for (int s = 0; s < 64; ++s) {
        const int code = piece(s & 7, s >> 3, true);
        const bool hanging = mapAt(attTratto, s) == 0 && mapAt(attAvv, s) != 0;
        if (!hanging) continue;
        if (code == KNIGHT || code == BISHOP) sum -= 20;
        if (code == ROOK || code == QUEEN) sum -= 10;
    }
    if (count(QUEEN, false) == 0) return sum;
    const int kf = k & 7, kr = k >> 3;
    int front = 0, front2 = 0;
    for (int g = kf - 1; g <= kf + 1; ++g) {
        front += pawnAt(g, kr + 1, true);
        front2 += pawnAt(g, kr + 2, true);
    }
    sum -= 4 * (3 - front) + 2 * (3 - front2);
    constexpr int ZoneBase[3][8] = {{2, 0, 0, 0, 0, 0, 0, 2}, {2, 1, 1, 1, 1, 1, 1, 2}, {4, 3, 3, 3, 3, 3, 3, 3}};
    int c = 0;
    if (count(KNIGHT, false) + count(BISHOP, false) + count(ROOK, false) >= 2) c = kr < 3 ? ZoneBase[kr][kf] : 4;
    unsigned kinds = 0;
    for (int g = kf - 1; g <= kf + 1; ++g)
        if (at(g, kr + 2)) kinds |= mapAt(attAvv, sqOf(g, kr + 2));
    auto zone = [&](int g, int q) {
        if (!at(g, q)) return;
        const int t = sqOf(g, q);
        if (mapAt(attAvv, t) == 0) return;
        kinds |= mapAt(attAvv, t);
        c += mapAt(attTratto, t) == 0x81 ? 2 : 1;
    };
    for (int q = kr; q >= kr - 1; --q)
        for (int g = kf - 1; g <= kf + 1; ++g)
            if (q != kr || g != kf) zone(g, q);
    for (int g = kf - 1; g <= kf + 1; ++g) zone(g, kr + 1);
    constexpr int TypeWeight[32] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 2, 3, 3, 3,
                                    0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3};
    constexpr int Table[31] = {0,   2,   3,   6,   12,  18,  25,  37,  50,  75,  100,
                               125, 150, 175, 200, 225, 250, 275, 300, 325, 350, 375,
                               400, 425, 450, 475, 500, 525, 550, 575, 600};
    const int i = TypeWeight[(kinds >> 3) & 31] + c;
    return sum - Table[std::min(i, 30)];
}

std::int32_t side(bool mapsBuilt) {
    const Scacchiera* p = currentPosition;
    const TBB occ = occupied(p);
    const PawnInfo pi = pawns();
    const int ownK = kingSquare(true), enemyK = kingSquare(false);
    const int ownPawns = count(PAWN, true);
    const bool anyPawn = ownPawns + count(PAWN, false) > 0;
    const bool anyQueen = count(QUEEN, true) + count(QUEEN, false) > 0;
    std::int32_t sum = pi.score;
    bool onlyPawnsAndKings = true;
    for (int s = 0; s < 64; ++s) {
        const int code = pieceOn(p, s);
        onlyPawnsAndKings = onlyPawnsAndKings && (code == EMPTY || code == PAWN || code == KING);
    }
    constexpr int Ending[9] = {0, 0, 100, 200, 300, 400, 500, 600, 700};
    if (onlyPawnsAndKings) sum += Ending[pi.count];
    if (std::popcount(occ) <= 16) {
        if (KingAttacks[ownK] & pi.passed) sum += 15;
        constexpr int DistWeight[8] = {0, 2, 3, 5, 10, 15, 20, 0};
        if (!anyQueen)
            for (int s = 0; s < 64; ++s)
                if ((pi.passed >> s) & 1) sum += distance(s, enemyK) * DistWeight[s >> 3];
    }
    // Outpost test of a visit set: a zone square of V outside the enemy
    // pawn span and inside the own one.
    auto outpost = [&](const std::vector<int>& v) {
        for (int s : v) {
            const int f = s & 7, rank = s >> 3;
            const bool zone = (rank == 3 && (f == 3 || f == 4)) || (rank >= 4 && rank <= 5 && f >= 2 && f <= 5);
            bool enemySpan = false, ownSpan = false;
            for (int q = rank + 1; q < 8; ++q) enemySpan = enemySpan || pawnAt(f - 1, q, false) || pawnAt(f + 1, q, false);
            for (int q = 0; q < rank; ++q) ownSpan = ownSpan || pawnAt(f - 1, q, true) || pawnAt(f + 1, q, true);
            if (zone && !enemySpan && ownSpan) return true;
        }
        return false;
    };
    auto visitsOf = [&](int code) {
        std::vector<int> all;
        for (int s = 0; s < 64; ++s)
            if (piece(s & 7, s >> 3, true) == code) all.push_back(s);
        return all;
    };
    auto holds = [](const std::vector<int>& v, int s) { return std::find(v.begin(), v.end(), s) != v.end(); };
    auto enemyPawnOn = [&](int s) { return pawnAt(s & 7, s >> 3, false); };
    constexpr int KnightAdjust[9] = {-20, -16, -12, -8, -4, 0, 4, 8, 12};
    constexpr int RookAdjust[9] = {15, 12, 9, 6, 3, 0, -3, -6, -9};

    const std::vector<int> knightList = visitsOf(KNIGHT);
    for (std::size_t i = 0; i < knightList.size(); ++i) {
        const int s = knightList[i];
        const std::vector<int> v(knightList.begin() + long(i), knightList.end());
        if ((holds(v, 56) && (enemyPawnOn(48) || enemyPawnOn(50))) || (holds(v, 63) && (enemyPawnOn(53) || enemyPawnOn(55))) ||
            (holds(v, 48) && (enemyPawnOn(40) || enemyPawnOn(49))) || (holds(v, 55) && (enemyPawnOn(47) || enemyPawnOn(54))))
            sum -= 20;
        if (outpost(v)) sum += 15;
        int free = 0;
        bool guards = false;
        for (int t = 0; t < 64; ++t) {
            if (!((KnightAttacks[s] >> t) & 1)) continue;
            free += !((p->own >> t) & 1);
            guards = guards || holds(v, t);
        }
        if (free <= 3) sum -= 10;
        sum += KnightAdjust[ownPawns];
        if (guards) sum -= 10;
    }

    const std::vector<int> bishopList = visitsOf(BISHOP);
    for (std::size_t i = 0; i < bishopList.size(); ++i) {
        const int s = bishopList[i];
        const std::vector<int> v(bishopList.begin() + long(i), bishopList.end());
        if ((holds(v, 48) && enemyPawnOn(41)) || (holds(v, 55) && enemyPawnOn(46))) sum -= 100;
        if (bitCount(bishopAttacks(s, occ)) <= 5) sum -= 10;
        bool onA8H1 = false, onA1H8 = false;
        for (int u : v) {
            onA8H1 = onA8H1 || (u & 7) + (u >> 3) == 7;
            onA1H8 = onA1H8 || (u & 7) == (u >> 3);
        }
        bool pawnA8H1 = false, pawnA1H8 = false;
        for (int u = 0; u < 64; ++u) {
            if (u == s || pieceOn(p, u) != PAWN) continue;
            pawnA8H1 = pawnA8H1 || (u & 7) + (u >> 3) == (s & 7) + (s >> 3);
            pawnA1H8 = pawnA1H8 || (u >> 3) - (u & 7) == (s >> 3) - (s & 7);
        }
        if (onA8H1 && !pawnA8H1) sum += 10;
        if (onA1H8 && !pawnA1H8) sum += 10;
        if (outpost(v)) sum += 15;
    }
    if (bishopList.size() == 1) {
        const int colour = ((bishopList[0] & 7) + (bishopList[0] >> 3)) & 1;
        for (int s = 0; s < 64; ++s)
            if (pawnAt(s & 7, s >> 3, true)) sum += (((s & 7) + (s >> 3)) & 1) == colour ? -3 : 3;
    } else if (bishopList.size() == 2) {
        sum += 30;
    }

    const std::vector<int> rookList = visitsOf(ROOK);
    for (std::size_t i = 0; i < rookList.size(); ++i) {
        const int s = rookList[i];
        const int f = s & 7;
        const std::vector<int> v(rookList.begin() + long(i), rookList.end());
        sum += RookAdjust[ownPawns];
        if (outpost(v)) sum += 15;
        if (bitCount(rookAttacks(s, occ)) <= 7) sum -= 10;
        if (!anyPawn) continue;
        bool ownOnFile = false, enemyOnFile = false;
        for (int q = 0; q < 8; ++q) {
            ownOnFile = ownOnFile || pawnAt(f, q, true);
            enemyOnFile = enemyOnFile || pawnAt(f, q, false);
        }
        if (!ownOnFile && !enemyOnFile)
            sum += 10;
        else if (enemyOnFile && !ownOnFile)
            sum += 5;
        if ((s >> 3) == 6 && (enemyK >> 3) == 7) sum += 20;
        if ((ownK == 5 || ownK == 6) && (s == 6 || s == 7 || s == 15))
            sum -= 30;
        else if ((ownK == 1 || ownK == 2) && (s == 0 || s == 1 || s == 8))
            sum -= 30;
        for (int q = 0; q < 8; ++q)
            if ((pi.passed >> sqOf(f, q)) & 1) sum += s < sqOf(f, q) ? 15 : -15;
    }

    for (int s : visitsOf(QUEEN))
        if (bitCount(bishopAttacks(s, occ) | rookAttacks(s, occ)) <= 7) sum -= 10;

    if (mapsBuilt) sum += threats(ownK);
    return sum;
}

std::int16_t evaluation() {
    if (!hasMatingMaterial()) return 0;
    const bool maps = count(QUEEN, true) + count(QUEEN, false) > 0 &&
                      count(KNIGHT, true) + count(KNIGHT, false) + count(BISHOP, true) + count(BISHOP, false) +
                              count(ROOK, true) + count(ROOK, false) > 0;
    if (maps) buildAttackMaps(mainEval);
    const std::int32_t t1 = side(maps);
    if (maps) swapAttackMaps(mainEval);
    flipPosition(currentPosition);
    const std::int32_t t2 = side(maps);
    if (maps) swapAttackMaps(mainEval);
    flipPosition(currentPosition);
    return std::int16_t(currentPosition->score + t1 - t2);
}

}  // namespace reference

// The engine's evaluation and pawn structure agree with the square-by-square
// reading over many positions of random games, with the pawn table on.
TEST(Evaluation, AgreesWithASquareBySquareReading) {
    testing::usePawnTable(4096);
    int positions = 0, withMaps = 0;
    testing::forRandomPositions(23, 60, 200, [&] {
        const Scacchiera* p = currentPosition;
        const PawnInfo fast = evalPawns();
        const PawnInfo slow = reference::pawns();
        ASSERT_EQ(fast.score, slow.score);
        ASSERT_EQ(fast.passed, slow.passed);
        ASSERT_EQ(fast.count, slow.count);
        const std::int16_t expected = reference::evaluation();
        ASSERT_EQ(evaluate(mainEval), expected);
        ++positions;
        withMaps += queens(p) && (knights(p) | bishops(p) | rooks(p));
    });
    EXPECT_GT(withMaps, 1000);
    EXPECT_GT(positions - withMaps, 1000);
}

}  // namespace
}  // namespace vendolino
