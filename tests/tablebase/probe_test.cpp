// WDL and DTZ probes against independently computed values, in both colour
// assignments, and the failure paths that must leave the engine running.
#include "tablebase/probe.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/fen_mirror.h"
#include "tablebase/registry.h"
#include "tablebase/tbfile.h"

namespace vendolino {
namespace {

using testing::loadPosition;
using testing::mirrorFen;

using vendolino::testing::makeScratchDir;
using vendolino::testing::sharedDir;

std::string quietInit(const std::string& dir) {
    ::testing::internal::CaptureStdout();
    initTablebases(dir.c_str());
    return ::testing::internal::GetCapturedStdout();
}

class Probe : public ::testing::Test {
protected:
    std::string shared;
    void SetUp() override {
        shared = sharedDir();
        if (shared.empty()) GTEST_SKIP() << "no shared folder with tablebases";
        setStartPosition();
        quietInit(shared + "/syzygy");
    }
};

TEST_F(Probe, TestCasesInBothColourAssignments) {
    std::ifstream in(shared + "/TestSyzygy/TestCase_09.txt");
    if (!in) GTEST_SKIP() << "no TestSyzygy/TestCase_09.txt in the shared folder";
    int lines = 0, failures = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t c1 = line.find(','), c2 = line.rfind(',');
        ASSERT_NE(c1, c2) << line;
        const std::string fen = line.substr(0, c1);
        const int dtz = std::atoi(line.substr(c1 + 1, c2 - c1 - 1).c_str());
        const int wdl = std::atoi(line.substr(c2 + 1).c_str());
        ++lines;
        for (const std::string& f : {fen, mirrorFen(fen)}) {
            loadPosition(f);
            int okDtz = 0, okWdl = 0;
            int d = probeDtz(okDtz);
            int w = probeWdl(okWdl);
            if (d != dtz || w != wdl || okDtz == 0 || okWdl == 0) {
                if (++failures < 20)
                    ADD_FAILURE() << f << ": dtz " << d << " (" << okDtz << ") wdl " << w << " (" << okWdl
                                  << "), expected " << dtz << " " << wdl;
            }
        }
    }
    EXPECT_GT(lines, 1000);
    EXPECT_EQ(failures, 0);
}

TEST_F(Probe, BareKingsAndSimpleWins) {
    loadPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(materialKey(0), KvKKey);
    int ok = 1;
    EXPECT_EQ(probeWdlTable(ok), 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(probeWdl(ok), 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(probeDtz(ok), 0);
    EXPECT_EQ(ok, 1);

    // Black can neither take the queen nor is stalemated.
    loadPosition("8/8/8/4k3/8/8/8/K6Q b - - 0 1");
    EXPECT_EQ(probeWdl(ok), -2);
    EXPECT_EQ(ok, 1);
    loadPosition("8/8/8/4k3/8/8/8/K6Q w - - 0 1");
    EXPECT_EQ(probeWdl(ok), 2);
    EXPECT_GT(probeDtz(ok), 0);
    EXPECT_EQ(ok, 1);

    // Taking the hanging queen wins at once: DTZ 1 from the capture.
    loadPosition("8/8/8/3q4/8/8/3Q4/K6k w - - 0 1");
    EXPECT_EQ(probeWdl(ok), 2);
    EXPECT_EQ(ok, 2);
    EXPECT_EQ(probeDtz(ok), 1);
}

TEST_F(Probe, MaterialNames) {
    char name[16];
    loadPosition("8/8/8/3qk3/8/8/3R4/K7 b - - 0 1");
    materialName(0, name);
    EXPECT_STREQ(name, "KRvKQ");
    materialName(1, name);
    EXPECT_STREQ(name, "KQvKR");
    EXPECT_EQ(findTable(materialKey(0)), findTable(materialKey(1)));
    EXPECT_EQ(findTable(materialKey(0))->key, materialKey(1));
}

// Builds a position of a table's material, white having the side named
// first (or second when swapped): kings on e1 and e8, white's other pieces
// from a3, black's from f6, white to move; nothing gives check.
std::string positionOf(const std::string& name, bool swapped) {
    std::size_t v = name.find('v');
    std::string first = name.substr(1, v - 1), second = name.substr(v + 2);
    if (swapped) std::swap(first, second);
    char board[64];
    for (char& c : board) c = '.';
    board[4] = 'K';
    board[60] = 'k';
    for (std::size_t i = 0; i < first.size(); ++i) board[16 + i] = first[i];
    for (std::size_t i = 0; i < second.size(); ++i) board[45 + i] = char(second[i] | 32);
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            char c = board[8 * r + f];
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (r) fen += '/';
    }
    return fen + " w - - 0 1";
}

const char* const Materials[] = {
    "KQvK",   "KRvK",   "KBvK",   "KNvK",   "KPvK",   "KQvKQ",  "KQvKR",  "KQvKB",  "KQvKN",  "KQvKP",
    "KRvKR",  "KRvKB",  "KRvKN",  "KRvKP",  "KBvKB",  "KBvKN",  "KBvKP",  "KNvKN",  "KNvKP",  "KPvKP",
    "KQQvK",  "KQRvK",  "KQBvK",  "KQNvK",  "KQPvK",  "KRRvK",  "KRBvK",  "KRNvK",  "KRPvK",  "KBBvK",
    "KBNvK",  "KBPvK",  "KNNvK",  "KNPvK",  "KPPvK",  "KQRvKR", "KRRvKR", "KRBvKR", "KRNvKR", "KRPvKR",
    "KBBvKN", "KNNvKQ", "KNNvKR", "KNNvKB", "KNNvKN", "KNNvKP"};

int cachedTables() {
    int n = 0;
    for (const auto& s : DtzCache) n += s.table != nullptr;
    return n;
}

bool cacheHolds(std::uint64_t key) {
    for (const auto& s : DtzCache)
        if (s.table && s.table->key == key) return true;
    return false;
}

TEST_F(Probe, DtzCacheEvictsAndUnmapsTheOldestTable) {
    std::vector<std::string> fens;
    for (const char* m : Materials) fens.push_back(positionOf(m, false));
    // Mirrored colours find a table only in slot 0, so they load it again
    // (the last named material is still in slot 0 and is left out).
    for (int i = 44; fens.size() < DTZ_ENTRIES + 1; --i) {
        std::string m = Materials[i];
        if (m.substr(1, m.find('v') - 1) != m.substr(m.find('v') + 2)) fens.push_back(positionOf(m, true));
    }
    loadPosition(fens[0]);
    const std::uint64_t firstKey = materialKey(0);
    for (std::size_t i = 0; i < fens.size(); ++i) {
        SCOPED_TRACE(fens[i]);
        loadPosition(fens[i]);
        int ok = 1;
        probeDtzTable(2, ok);
        ASSERT_NE(ok, 0);
        ASSERT_EQ(cachedTables(), std::min<int>(int(i) + 1, DTZ_ENTRIES));
        if (i == DTZ_ENTRIES - 1) {
            EXPECT_EQ(cachedTables(), DTZ_ENTRIES);
            EXPECT_TRUE(cacheHolds(firstKey));
        }
    }
    EXPECT_EQ(cachedTables(), DTZ_ENTRIES);
    EXPECT_FALSE(cacheHolds(firstKey));
    int wdlMapped = 0;
    for (int i = 0; i < pieceTableCount; ++i) wdlMapped += PieceTables[i].data != nullptr;
    for (int i = 0; i < pawnTableCount; ++i) wdlMapped += PawnTables[i].data != nullptr;
    EXPECT_EQ(tbMappedFiles, wdlMapped + DTZ_ENTRIES);

    // A new initialisation releases every mapping of the old one.
    quietInit(shared + "/syzygy");
    EXPECT_EQ(tbMappedFiles, 0);
    EXPECT_EQ(cachedTables(), 0);
}

// A hit moves its slot to the front; slot 0 answers to both colour
// assignments of its material, the later slots only to the one as named.
TEST_F(Probe, DtzCacheKeepsTheLatestInFrontAndMatchesMirroredKeysOnlyThere) {
    struct Step {
        const char* material;
        bool swapped;    // white has the side named second
        int tables;      // tables in the cache afterwards
        const char* front;  // material of slot 0, as named
        const char* second;
    };
    const Step steps[] = {
        {"KQvKR", false, 1, "KQvKR", nullptr},
        {"KRvKB", false, 2, "KRvKB", "KQvKR"},
        {"KQvKR", false, 2, "KQvKR", "KRvKB"},  // found in slot 1, moved up
        {"KQvKR", true, 2, "KQvKR", "KRvKB"},   // slot 0 by its second key
        {"KRvKB", true, 3, "KRvKB", "KQvKR"},   // slot 2 is not matched mirrored
        {"KRvKB", false, 3, "KRvKB", "KQvKR"},  // slot 0 by its first key
    };
    auto keyOfMaterial = [this](const char* m) {
        loadPosition(positionOf(m, false));
        return materialKey(0);
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.material << (s.swapped ? " swapped" : ""));
        loadPosition(positionOf(s.material, s.swapped));
        int ok = 1;
        probeDtzTable(2, ok);
        ASSERT_NE(ok, 0);
        EXPECT_EQ(cachedTables(), s.tables);
        ASSERT_NE(DtzCache[0].table, nullptr);
        const std::uint64_t front = keyOfMaterial(s.front);
        EXPECT_EQ(DtzCache[0].key1, front);
        EXPECT_EQ(DtzCache[0].table->key, front);
        if (s.second) {
            ASSERT_NE(DtzCache[1].table, nullptr);
            EXPECT_EQ(DtzCache[1].key1, keyOfMaterial(s.second));
        }
    }
}

// Table lookups only read the position, so two threads may race for the
// first probe of a material: the file is loaded once and both get the value.
TEST_F(Probe, ConcurrentFirstProbesLoadTheTableOnce) {
    loadPosition("8/8/8/4k3/8/8/8/K6Q b - - 0 1");
    for (int round = 0; round < 20; ++round) {
        quietInit(shared + "/syzygy");
        int values[4] = {9, 9, 9, 9}, oks[4] = {1, 1, 1, 1};
        std::thread threads[4];
        for (int i = 0; i < 4; ++i) threads[i] = std::thread([&, i] { values[i] = probeWdlTable(oks[i]); });
        for (auto& t : threads) t.join();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(values[i], -2);
            EXPECT_EQ(oks[i], 1);
        }
        EXPECT_EQ(tbMappedFiles, 1);
    }
}

// A random placement of a material, or "" when it is not a position the
// side to move could face (pawn on a back rank, the other king in check).
std::string randomPosition(const std::string& name, std::mt19937& rng, bool blackToMove) {
    char board[64];
    for (char& c : board) c = '.';
    int colour = 0;
    for (char c : name) {
        if (c == 'v') {
            colour = 1;
            continue;
        }
        int sq;
        do sq = int(rng() % 64);
        while (board[sq] != '.' || (c == 'P' && (sq < 8 || sq >= 56)));
        board[sq] = colour ? char(c | 32) : c;
    }
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            char c = board[8 * r + f];
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (r) fen += '/';
    }
    fen += blackToMove ? " b - - 0 1" : " w - - 0 1";
    setStartPosition();
    if (!loadFen(fen.c_str()) || oppKingAttacked()) return "";
    return fen;
}

// Files a-h mirrored; colours and side to move kept.
std::string mirrorFiles(const std::string& fen) {
    std::string board = fen.substr(0, fen.find(' ')), out;
    std::stringstream b(board);
    for (std::string r; std::getline(b, r, '/');) {
        std::string expanded;
        for (char c : r) expanded += std::isdigit(static_cast<unsigned char>(c)) ? std::string(std::size_t(c - '0'), '1') : std::string(1, c);
        std::string rev(expanded.rbegin(), expanded.rend()), packed;
        int n = 0;
        for (char c : rev) {
            if (c == '1') {
                ++n;
                continue;
            }
            if (n) packed += char('0' + n);
            n = 0;
            packed += c;
        }
        if (n) packed += char('0' + n);
        out += (out.empty() ? "" : "/") + packed;
    }
    return out + fen.substr(fen.find(' '));
}

// The same position seen with the colours exchanged, or with the board
// mirrored left to right, has the same values, for every table and both
// sides to move.
TEST_F(Probe, SymmetricPositionsAgree) {
    std::mt19937 rng(12345);
    for (const char* m : Materials) {
        SCOPED_TRACE(m);
        int tried = 0;
        for (int k = 0; k < 80; ++k) {
            std::string fen = randomPosition(m, rng, k & 1);
            if (fen.empty()) continue;
            ++tried;
            loadPosition(fen);
            int okW = 0, okD = 0;
            const int wdl = probeWdl(okW), dtz = probeDtz(okD);
            ASSERT_NE(okW, 0) << fen;
            ASSERT_NE(okD, 0) << fen;
            for (const std::string& twin : {mirrorFen(fen), mirrorFiles(fen)}) {
                loadPosition(twin);
                int okW2 = 0, okD2 = 0;
                EXPECT_EQ(probeWdl(okW2), wdl) << fen << " / " << twin;
                EXPECT_EQ(probeDtz(okD2), dtz) << fen << " / " << twin;
            }
        }
        EXPECT_GT(tried, 20);
    }
}

// Only the WDL files: a probe that needs a DTZ table fails once with a
// message and the engine goes on; captures still answer without it.
TEST_F(Probe, MissingDtzFileFailsTheProbe) {
    const std::string empty = makeScratchDir();
    setenv("RTBZDIR", empty.c_str(), 1);
    EXPECT_EQ(quietInit(shared + "/syzygy"), "$DTZDIR loaded\n#DEBUG Syzygy path: " + shared + "/syzygy (WDL), " +
                                                 empty + " (DTZ)\nFound 46 tablebases.\n");
    unsetenv("RTBZDIR");

    loadPosition("8/8/8/3q4/8/8/3Q4/K6k w - - 0 1");
    int ok = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(probeDtz(ok), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(ok, 0);

    loadPosition("8/8/8/4k3/8/8/8/K6Q w - - 0 1");
    for (int attempt = 0; attempt < 2; ++attempt) {
        ::testing::internal::CaptureStdout();
        probeDtz(ok);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(out, attempt ? "" : "Could not open " + empty + "/KQvK.rtbz for reading.\n");
    }
    EXPECT_EQ(probeWdl(ok), 2);
    EXPECT_EQ(ok, 1);
}

TEST_F(Probe, CorruptedOrVanishedWdlFileDisablesTheMaterial) {
    const std::string dir = makeScratchDir();
    std::ifstream src(shared + "/syzygy/KQvK.rtbw", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
    bytes[1] ^= 0x55;
    vendolino::testing::writeFile(dir, "KQvK.rtbw", bytes);
    vendolino::testing::writeFile(dir, "KRvK.rtbw", "");
    // A folder opens like a file but cannot be mapped.
    std::filesystem::create_directory(dir + "/KBvK.rtbw");
    EXPECT_EQ(quietInit(dir), "#DEBUG Syzygy path: " + dir + "\nFound 3 tablebases.\n");
    std::remove((dir + "/KRvK.rtbw").c_str());

    struct Case { const char* fen; std::string message; };
    const Case cases[] = {{"8/8/8/4k3/8/8/8/K6Q w - - 0 1", "Corrupted table.\n"},
                          {"8/8/8/4k3/8/8/8/K6R w - - 0 1", "Could not open " + dir + "/KRvK.rtbw for reading.\n"},
                          {"8/8/8/4k3/8/8/8/K6B w - - 0 1", "MapViewOfFile() failed.\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        for (const std::string& f : {std::string(c.fen), mirrorFen(c.fen)}) {
            loadPosition(f);
            ::testing::internal::CaptureStdout();
            int ok = 1;
            probeWdl(ok);
            std::string out = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(out, f == c.fen ? c.message : "");
            EXPECT_EQ(findTable(materialKey(0)), nullptr);
        }
    }
}

}  // namespace
}  // namespace vendolino
