// Fuzz target: tablebase loading and probing on damaged table files. The
// first input byte picks a material and which of its two files the rest of
// the input replaces (bit 7 set: the DTZ file); the other file is the real
// one from the shared tablebases. The registry is built afresh on a scratch
// folder holding just these two files, then a fixed set of positions of
// that material is probed. A damaged file may make a probe fail; it must
// never make the engine read outside the file or return an impossible value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "tablebase/probe.h"
#include "tablebase/registry.h"
#include "tablebase/rootfilter.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vendolino;
using vendolino::fuzz::check;

namespace {

// Piece tables, pawn tables and symmetric ones, all small enough to fuzz.
const char* const Materials[] = {"KQvK",  "KRvK",  "KPvK",  "KBvKP", "KRvKR",  "KQvKQ",
                                 "KRPvK", "KBvKN", "KNNvK", "KPvKP", "KQvKR", "KRvKP"};
constexpr int MATERIALS = int(sizeof Materials / sizeof Materials[0]);

std::string realFiles[MATERIALS][2];

std::uint64_t rng;
int nextRandom(int n) {
    rng = rng * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((rng >> 33) % std::uint64_t(n));
}

// A FEN with the material's pieces on random squares (pawns off the back
// ranks), or "" when the draw fails; loadFen refuses the impossible ones.
std::string randomFen(const char* material) {
    char board[64];
    for (char& c : board) c = '.';
    bool white = true;
    for (const char* p = material; *p; ++p) {
        if (*p == 'v') {
            white = false;
            continue;
        }
        int sq = 0, tries = 0;
        do {
            sq = nextRandom(64);
        } while ((board[sq] != '.' || (*p == 'P' && (sq < 8 || sq >= 56))) && ++tries < 100);
        if (board[sq] != '.') return "";
        board[sq] = white ? *p : char(*p - 'A' + 'a');
    }
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = board[rank * 8 + file];
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += nextRandom(2) ? " w - - 0 1" : " b - - 0 1";
    return fen;
}

void probePosition() {
    int success = 0;
    const int wdl = probeWdl(success);
    check(success >= 0 && success <= 2, "probeWdl success out of range");
    if (success) check(wdl >= -2 && wdl <= 2, "probeWdl value out of range");
    const int dtz = probeDtz(success);
    check(success >= -1 && success <= 2, "probeDtz success out of range");
    // A win whose every move the tables deny is given as 65535 plies (the
    // search's "none found" start value); only a damaged file leads there.
    if (success && (dtz < -65536 || dtz > 65536)) {
        std::fprintf(stderr, "dtz %d, wdl %d (success %d)\n", dtz, wdl, success);
        vendolino::fuzz::fail("probeDtz value out of range");
    }

    RootMove list[MAX_ROOT_MOVES];
    int count = 0;
    genLegalRootMoves(list, count);
    const int legal = count;
    std::int32_t score = 0, rootDtz = 0;
    if (rootProbe(list, count, score, rootDtz)) {
        check(count >= 0 && count <= legal, "rootProbe kept more moves than there are");
        check(score == 10000 || score == 2 || score == 0 || score == -2 || score == -10000,
              "rootProbe score is none of its five values");
    } else {
        check(count == legal, "a failed rootProbe changed the list");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initAttackTables();
    std::freopen("/dev/null", "w", stdout);
    unsetenv("RTBWDIR");
    unsetenv("RTBZDIR");
    const std::string dir = vendolino::fuzz::sharedDir();
    for (int i = 0; i < MATERIALS; ++i)
        for (int z = 0; z < 2; ++z)
            realFiles[i][z] = vendolino::fuzz::readWhole(dir + "/syzygy/" + Materials[i] +
                                                         (z ? ".rtbz" : ".rtbw"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const int m = (data[0] & 0x7F) % MATERIALS;
    const int damaged = data[0] >> 7;
    const std::string base = vendolino::fuzz::scratchDir() + "/";
    for (int z = 0; z < 2; ++z) {
        const std::string name = std::string(Materials[m]) + (z ? ".rtbz" : ".rtbw");
        if (z == damaged) {
            vendolino::fuzz::writeScratch(name.c_str(), data + 1, size - 1);
        } else {
            const std::string& real = realFiles[m][z];
            vendolino::fuzz::writeScratch(name.c_str(),
                                          reinterpret_cast<const std::uint8_t*>(real.data()),
                                          real.size());
        }
    }
    // Files of the previous input's material must not linger.
    for (int i = 0; i < MATERIALS; ++i)
        if (i != m) {
            std::remove((base + Materials[i] + ".rtbw").c_str());
            std::remove((base + Materials[i] + ".rtbz").c_str());
        }

    initTablebases(vendolino::fuzz::scratchDir().c_str());
    rng = 0x5EEDULL + std::uint64_t(m);
    int probed = 0;
    for (int tries = 0; tries < 200 && probed < 16; ++tries) {
        const std::string fen = randomFen(Materials[m]);
        setStartPosition();
        if (fen.empty() || !loadFen(fen.c_str())) continue;
        if (oppKingAttacked()) continue;
        probePosition();
        ++probed;
    }
    return 0;
}
