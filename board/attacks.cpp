// Constant attack tables: leapers, pawns, squares between two squares, and
// the magic-bitboard slices of the sliders.
#include "board/attacks.h"

namespace vendolino {

namespace {

// Builds the tables that answer which squares a piece attacks, as 64-bit sets where bit rank * 8 +
// file is a square. The leaper, pawn and between tables are computed at compile time. The slider
// tables are filled at run time by initAttackTables, which must run before bishopAttacks or
// rookAttacks is used. For each square, fillMagics takes the occupancy bits that matter from
// relevantMask, works out every case with slide and stores it where the lookup's multiply and
// shift will find it.
constexpr bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The one is widened to TBB before the shift, since squares reach 63. File 4, rank 3 gives bit 28.
// The caller makes sure the square is on the board.
constexpr TBB bit(int file, int rank) { return TBB(1) << (rank * 8 + file); }

// Targets of a leaper on s given its steps as (file, rank) pairs.
constexpr TBB leaperTargets(int s, const int (&steps)[8][2]) {
    TBB t = 0;
    // File and rank are tested apart, so a step off the side is dropped instead of wrapping round:
    // from square 7, the step {1, 2} leads to file 8 and adds nothing.
    for (const auto& d : steps)
        if (onBoard(s % 8 + d[0], s / 8 + d[1])) t |= bit(s % 8 + d[0], s / 8 + d[1]);
    return t;
}

constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
// Also serves BetweenSquares as the eight ray directions.
constexpr int KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

constexpr int RookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BishopDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Squares a slider on s reaches along its rays: up to and including the
// first square of occ, or up to the edge.
constexpr TBB slide(int s, TBB occ, const int (&dirs)[4][2]) {
    TBB t = 0;
    for (const auto& d : dirs) {
        int f = s % 8 + d[0], r = s / 8 + d[1];
        while (onBoard(f, r)) {
            t |= bit(f, r);
            // The blocker is already in the set, whatever its colour, so callers must mask out
            // their own pieces.
            if (occ & bit(f, r)) break;
            f += d[0];
            r += d[1];
        }
    }
    return t;
}

// Relevant occupancy: the rays without s and without the last square of
// each ray.
constexpr TBB relevantMask(int s, const int (&dirs)[4][2]) {
    TBB t = 0;
    for (const auto& d : dirs) {
        int f = s % 8 + d[0], r = s / 8 + d[1];
        // Looks one step ahead to leave out the last square: a piece there cannot shorten the ray.
        // A rook on square 0 keeps 12 squares of its 14.
        while (onBoard(f + d[0], r + d[1])) {
            t |= bit(f, r);
            f += d[0];
            r += d[1];
        }
    }
    return t;
}

// Indexed by square and tied to the masks of relevantMask. Two mask subsets may share a slot only
// if their attacks are equal; fillMagics does not check this, and the later write would win.
constexpr std::uint64_t BishopMultipliers[64] = {
    0x10102002004A1420ULL, 0x8020040400584008ULL, 0x10510800811201C8ULL,
    0x5204042080000088ULL, 0x2204106880000002ULL, 0x1401042004000000ULL,
    0x0400880410042004ULL, 0x0028208200A02020ULL, 0x1500241990010E00ULL,
    0x8001200182020A40ULL, 0x40004101030B0000ULL, 0x8002041042000100ULL,
    0x4010011041020038ULL, 0x0000010421044000ULL, 0x1500210808020A00ULL,
    0x8000088400880520ULL, 0x0405004010040100ULL, 0x1005823210040108ULL,
    0x2708008102040011ULL, 0x4048200404009100ULL, 0x0018104101400024ULL,
    0x0003000601190101ULL, 0x8004803108491000ULL, 0x8014241200820800ULL,
    0x0006E080100C3040ULL, 0x0501044A11041800ULL, 0x9020300008004045ULL,
    0x0894080000220040ULL, 0x1001010083104000ULL, 0x5004030040900080ULL,
    0x000400422C012400ULL, 0x0002128698404812ULL, 0x1010108404900440ULL,
    0x0928021182084100ULL, 0x2006080409020024ULL, 0x1010202020180080ULL,
    0xA010008200202200ULL, 0x2098015100019004ULL, 0x0002041440810811ULL,
    0x802A02020000B098ULL, 0x0009015090004060ULL, 0x4000821082081001ULL,
    0x0100210040420800ULL, 0x0800004010488A00ULL, 0x2000081104004040ULL,
    0x4C8E029015000082ULL, 0x0420340322224842ULL, 0x1298260043400210ULL,
    0x0000822802400008ULL, 0x00008A0101600000ULL, 0x3040003412080021ULL,
    0x3040290220884800ULL, 0x4A1500401041004AULL, 0x8010200282020781ULL,
    0x0020203142209091ULL, 0x0070300600902110ULL, 0x0040808800B62048ULL,
    0x0000810400C44420ULL, 0x00080400440C0441ULL, 0x8340080020840411ULL,
    0x0000000104208200ULL, 0x0000800810D00080ULL, 0x0400530411080200ULL,
    0x4040702400932244ULL,
};

constexpr std::uint64_t RookMultipliers[64] = {
    0x1080004008801020ULL, 0x0840092002C03000ULL, 0x1900200010400900ULL,
    0x0880100008000480ULL, 0x4200100420080200ULL, 0x8100020100080400ULL,
    0x0200040110886200ULL, 0x0200008040220411ULL, 0x0404800084400220ULL,
    0x0000401000402000ULL, 0x0086001081220440ULL, 0x0408800800100280ULL,
    0x000A001201040820ULL, 0x8848800200840080ULL, 0x4001000100040200ULL,
    0x0442000102105084ULL, 0x9080010020804100ULL, 0x0040404000201009ULL,
    0x0000808010002009ULL, 0x2200090021D00100ULL, 0x0008008008040080ULL,
    0x0004004002010040ULL, 0x0011040008015042ULL, 0x00000A0001768104ULL,
    0x0000800080204009ULL, 0x2010004140002001ULL, 0x9800200280100080ULL,
    0x1000100080080080ULL, 0x0442000A00049020ULL, 0x2100040080020080ULL,
    0x0800120400900148ULL, 0x0010040A00128541ULL, 0x2800804000800030ULL,
    0x1010002000400041ULL, 0x4000200011004100ULL, 0x0610008410800800ULL,
    0x0400802402800800ULL, 0xC100020080800400ULL, 0x0002000802000401ULL,
    0x0182085882000401ULL, 0x0220204000808000ULL, 0x2860100040024022ULL,
    0x0001002004110040ULL, 0x99101042000A0020ULL, 0x0004080004008080ULL,
    0x0010040002008080ULL, 0x2012004881020004ULL, 0x8300842444820011ULL,
    0x0088403882010200ULL, 0x0820400080210100ULL, 0x0110910040A00300ULL,
    0x0801100280080480ULL, 0x0242009008200600ULL, 0x1002000489500200ULL,
    0x0040800200010080ULL, 0x0091800041000080ULL, 0x0000209300488001ULL,
    0x04C1002414824001ULL, 0x020020000B001041ULL, 0x7000100004200901ULL,
    0x8002002004100802ULL, 0x30010002084C0007ULL, 0x0888221800813004ULL,
    0x4000002840840112ULL,
};

// The sizes are the sums of 2^(mask bits) over the 64 squares. For the rook, 4 corners of 4096, 24
// other edge squares of 2048 and 36 inner squares of 1024 make 102400.
TBB BishopTable[5248];
TBB RookTable[102400];

void fillMagics(MagicEntry* entries, const std::uint64_t* multipliers, TBB* table,
                const int (&dirs)[4][2]) {
    TBB* slice = table;
    for (int s = 0; s < 64; ++s) {
        MagicEntry& m = entries[s];
        m.mask = relevantMask(s, dirs);
        m.magic = multipliers[s];
        // Leaves as many top bits of the product as the mask has: 12 bits give a shift of 52 and
        // indices 0 to 4095.
        m.shift = std::uint32_t(64 - std::popcount(m.mask));
        m.attacks = slice;
        // Every subset of the mask, by the carry-rippler walk.
        TBB sub = 0;
        // The test comes last because the empty subset is both the first case to store and the
        // sign that the walk is over.
        do {
            // The index must be computed exactly as in bishopAttacks and rookAttacks.
            slice[(sub * m.magic) >> m.shift] = slide(s, sub, dirs);
            // The subtraction carries through the bits outside the mask. With mask 101 in binary,
            // sub runs 000, 001, 100, 101 and back to 000.
            sub = (sub - m.mask) & m.mask;
        } while (sub);
        slice += TBB(1) << (64 - m.shift);
    }
}

}  // namespace

// The extern declarations in the header give these constexpr tables external linkage; without them
// they would be local to this file.
constexpr std::array<TBB, 64> KnightAttacks = [] {
    std::array<TBB, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = leaperTargets(s, KnightSteps);
    return t;
}();

constexpr std::array<TBB, 64> KingAttacks = [] {
    std::array<TBB, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = leaperTargets(s, KingSteps);
    return t;
}();

// Pawns of the side to move go up the board; a pawn on the first rank
// never stands there, so its entries stay empty.
constexpr std::array<TBB, 64> PawnAttacks = [] {
    std::array<TBB, 64> t{};
    for (int s = 8; s < 56; ++s) {
        // The file tests stop wrapping: from square 8, adding 7 would land on square 15, at the
        // far side of the same rank.
        if (s % 8 != 0) t[s] |= TBB(1) << (s + 7);
        if (s % 8 != 7) t[s] |= TBB(1) << (s + 9);
    }
    return t;
}();

// Occupancy is not considered here; the caller masks the target with the empty squares.
constexpr std::array<TBB, 64> PawnPushes = [] {
    std::array<TBB, 64> t{};
    for (int s = 8; s < 56; ++s) t[s] = TBB(1) << (s + 8);
    return t;
}();

// Holds only the landing square, so the caller must also see that the square passed over is empty.
constexpr std::array<TBB, 64> PawnDoublePushes = [] {
    std::array<TBB, 64> t{};
    for (int s = 8; s < 16; ++s) t[s] = TBB(1) << (s + 16);
    return t;
}();

// Squares from which a pawn of the side to move attacks s.
constexpr std::array<TBB, 64> PawnCheckSquares = [] {
    std::array<TBB, 64> t{};
    // Starts at 16 because an attacker of a lower square would have to stand on the first rank,
    // where no pawn is. Square 28 yields 21 and 19.
    for (int s = 16; s < 64; ++s) {
        if (s % 8 != 7) t[s] |= TBB(1) << (s - 7);
        if (s % 8 != 0) t[s] |= TBB(1) << (s - 9);
    }
    return t;
}();

// Both end squares are left out. Adjacent squares, equal squares and pairs on no common line all
// give 0, so 0 alone does not tell whether two squares are aligned.
constexpr std::array<std::array<TBB, 64>, 64> BetweenSquares = [] {
    std::array<std::array<TBB, 64>, 64> t{};
    for (int a = 0; a < 64; ++a) {
        for (const auto& d : KingSteps) {
            TBB between = 0;
            int f = a % 8 + d[0], r = a / 8 + d[1];
            while (onBoard(f, r)) {
                // Stored before the current square joins the set, which keeps the far end out:
                // from square 0, square 1 gets nothing and square 2 gets square 1.
                t[a][r * 8 + f] = between;
                between |= bit(f, r);
                f += d[0];
                r += d[1];
            }
        }
    }
    return t;
}();

constexpr std::array<std::uint8_t, 64> EdgeSquares = [] {
    std::array<std::uint8_t, 64> t{};
    for (int s = 0; s < 64; ++s)
        t[s] = (s % 8 == 0 || s % 8 == 7 || s / 8 == 0 || s / 8 == 7) ? 1 : 0;
    return t;
}();

static_assert(std::popcount(KnightAttacks[0]) == 2 && std::popcount(KnightAttacks[27]) == 8);
// Square 4 to square 60 runs up one file and must hold just the six squares between; the next
// check does the same for the long diagonal.
static_assert(BetweenSquares[4][60] == 0x0010101010101000ULL);
static_assert(BetweenSquares[0][63] == 0x0040201008040200ULL);

// Zeroed until initAttackTables runs, with attacks null, so no slider lookup may come earlier.
MagicEntry BishopMagic[64];
MagicEntry RookMagic[64];

void initAttackTables() {
    fillMagics(BishopMagic, BishopMultipliers, BishopTable, BishopDirs);
    fillMagics(RookMagic, RookMultipliers, RookTable, RookDirs);
}

}  // namespace vendolino
