// Table files: the real files load, damaged ones are rejected or read
// safely, and the decoder walks blocks and symbol pairs as laid out.
#include "tablebase/tbfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "tablebase/probe.h"

namespace vendolino {
namespace {

using vendolino::testing::makeScratchDir;
using vendolino::testing::sharedDir;

// Each name serves twice: as the file stem handed to the loaders and, through keyOfName, as the
// material key that findTable looks up.
const char* const RealTables[] = {
    "KQvK",   "KRvK",   "KBvK",   "KNvK",   "KPvK",   "KQvKQ",  "KQvKR",  "KQvKB",  "KQvKN",  "KQvKP",
    "KRvKR",  "KRvKB",  "KRvKN",  "KRvKP",  "KBvKB",  "KBvKN",  "KBvKP",  "KNvKN",  "KNvKP",  "KPvKP",
    "KQQvK",  "KQRvK",  "KQBvK",  "KQNvK",  "KQPvK",  "KRRvK",  "KRBvK",  "KRNvK",  "KRPvK",  "KBBvK",
    "KBNvK",  "KBPvK",  "KNNvK",  "KNPvK",  "KPPvK",  "KQRvKR", "KRRvKR", "KRBvKR", "KRNvKR", "KRPvKR",
    "KBBvKN", "KNNvKQ", "KNNvKR", "KNNvKB", "KNNvKN", "KNNvKP"};

// Counts the pieces on each side of the v and lets materialKeyOfCounts make the key. KQvKR gives
// n[0][6] = n[0][5] = 1, then n[1][6] = n[1][4] = 1.
std::uint64_t keyOfName(const char* name) {
    int n[2][7] = {};
    int colour = 0;
    for (const char* c = name; *c; ++c) {
        // The leading blank keeps slot 0 free, so a letter's position is its piece number, 1 for P
        // up to 6 for K.
        const char* letters = " PNBRQK";
        for (int t = 1; t < 7; ++t)
            if (*c == letters[t]) ++n[colour][t];
        if (*c == 'v') colour = 1;
    }
    return materialKeyOfCounts(n, 0);
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<char> readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::vector<char>& bytes) {
    // trunc matters because the damage tests write the same path again and again with contents of
    // different length.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string quietInit(const std::string& dir) {
    ::testing::internal::CaptureStdout();
    initTablebases(dir.c_str());
    return ::testing::internal::GetCapturedStdout();
}

// Decode a spread of indices of every section; values are class + 2 for
// WDL files.
void decodeSpread(const SectionDecoder* d, int maxValue) {
    // A side or file without a section of its own has a null pointer here and is passed over.
    if (!d) return;
    // The range covers whole index spans, so it can run past the last real value. A section with
    // indexBits 0 is probed at index 0 alone.
    std::uint64_t S = d->indexBits ? d->indexEntries << d->indexBits : 1;
    // The step holds the work to at most 5000 probes however large the section: S = 1000000 gives
    // step 201 and 4976 probes.
    std::uint64_t step = S / 5000 + 1;
    for (std::uint64_t x = 0; x < S; x += step) {
        std::uint8_t v = 0;
        // An index the checked decoder refuses is no failure. A negative maxValue turns the range
        // test off, and then only the reading itself is exercised.
        if (decodeValueChecked(d, x, v) && maxValue >= 0) {
            ASSERT_LE(v, maxValue) << x;
        }
    }
}

// hasPawns decides which derived type t really is, so it has to be tested before the cast. Pawn
// tables hold a set of sections for each file, pieces-only tables a single set.
void decodeWdlSections(WdlTable* t, int maxValue) {
    if (t->hasPawns) {
        auto* p = static_cast<WdlPawnTable*>(t);
        for (auto& f : p->file)
            for (auto* s : f.sections) decodeSpread(s, maxValue);
    } else {
        auto* p = static_cast<WdlPieceTable*>(t);
        for (auto* s : p->sections) decodeSpread(s, maxValue);
    }
}

// Unlike the WDL tables, a DTZ table has one section per file, or one in all. No upper limit is
// given because the values are not the five result classes.
void decodeDtzSections(DtzTable* t) {
    if (t->hasPawns) {
        for (auto& f : static_cast<DtzPawnTable*>(t)->file) decodeSpread(f.sections, -1);
    } else {
        decodeSpread(static_cast<DtzPieceTable*>(t)->sections, -1);
    }
}

TEST(TbFile, EveryRealTableLoads) {
    const std::string shared = sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder with tablebases";
    quietInit(shared + "/syzygy");
    for (const char* name : RealTables) {
        SCOPED_TRACE(name);
        WdlTable* t = findTable(keyOfName(name));
        // A null entry must end the test here, since the loaders and the key comparison below use
        // t.
        ASSERT_NE(t, nullptr);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(loadWdlTable(t, name), 1);
        DtzTable* dtz = loadDtzTable(name, t);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(dtz, nullptr);
        EXPECT_EQ(dtz->key, t->key);
        // Classes -2 to 2 are stored as 0 to 4, so a larger value means the decoder went wrong.
        decodeWdlSections(t, 4);
        decodeDtzSections(dtz);
        // The DTZ table belongs to the caller and is released after its sections were read. The
        // WDL table stays with the registry entry.
        freeDtzTable(dtz);
    }
}

TEST(TbFile, WrongMagicAndTruncatedFilesAreCorrupted) {
    const std::string shared = sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder with tablebases";
    const std::string dir = makeScratchDir();
    for (const char* name : {"KQvKR", "KRvKP"}) {
        for (const char* ext : {".rtbw", ".rtbz"}) {
            const std::vector<char> whole = readAll(shared + "/syzygy/" + name + ext);
            // More than 64 bytes ensures that the fixed lengths really cut the file and that size
            // minus 64 cannot wrap around.
            ASSERT_GT(whole.size(), 64u);
            std::vector<std::vector<char>> damaged;
            damaged.push_back(whole);
            // Changes one bit of the first byte and leaves the length alone, so only the magic can
            // give this copy away.
            damaged.back()[0] ^= 1;
            // A WDL file ends with its last block; a DTZ file may carry a few
            // bytes more.
            const bool wdlFile = ext[3] == 'w';
            for (std::size_t len : {std::size_t(0), std::size_t(3), std::size_t(5), std::size_t(12),
                                    std::size_t(40), whole.size() / 2, whole.size() * 3 / 4,
                                    wdlFile ? whole.size() - 1 : whole.size() - 64})
                damaged.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(len));
            for (const auto& bytes : damaged) {
                SCOPED_TRACE(std::string(name) + ext + " of " + std::to_string(bytes.size()) + " bytes");
                const bool wdl = wdlFile;
                writeAll(dir + "/" + name + ".rtbw", wdl ? bytes : readAll(shared + "/syzygy/" + name + ".rtbw"));
                writeAll(dir + "/" + name + ".rtbz", wdl ? readAll(shared + "/syzygy/" + name + ".rtbz") : bytes);
                quietInit(dir);
                WdlTable* t = findTable(keyOfName(name));
                ASSERT_NE(t, nullptr);
                ::testing::internal::CaptureStdout();
                int loaded = wdl ? loadWdlTable(t, name) : loadDtzTable(name, t) != nullptr;
                std::string out = ::testing::internal::GetCapturedStdout();
                EXPECT_EQ(loaded, 0);
                // The whole output is compared, so a second message would fail as well.
                EXPECT_EQ(out, "Corrupted table.\n");
            }
        }
    }
}

// Random damage anywhere in a file: the load may succeed or fail, but no
// read leaves the mapping.
TEST(TbFile, DamagedFilesAreReadSafely) {
    // No result is checked below: a stray read shows up as a crash or a sanitizer report.
    const std::string shared = sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder with tablebases";
    const std::string dir = makeScratchDir();
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(20261218);
    for (const char* name : {"KQvKR", "KRvKP", "KPvKP"}) {
        const std::vector<char> wdl = readAll(shared + "/syzygy/" + name + ".rtbw");
        const std::vector<char> dtz = readAll(shared + "/syzygy/" + name + ".rtbz");
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            std::vector<char> w = wdl, z = dtz;
            // Early rounds hit the headers, later ones anywhere.
            std::size_t span = round < 20 ? 600 : w.size();
            for (int k = 0; k < 8; ++k) {
                // The offset starts at 4 to keep the magic intact, or the load would stop there
                // and never reach the damaged part. The min keeps the write inside a file shorter
                // than span.
                w[4 + rng() % (std::min(span, w.size()) - 4)] = char(rng());
                z[4 + rng() % (std::min(span, z.size()) - 4)] = char(rng());
            }
            writeAll(dir + "/" + name + ".rtbw", w);
            writeAll(dir + "/" + name + ".rtbz", z);
            quietInit(dir);
            WdlTable* t = findTable(keyOfName(name));
            ASSERT_NE(t, nullptr);
            ::testing::internal::CaptureStdout();
            // Damaged data may decode to any number, hence -1 for no limit. The DTZ load below is
            // tried whether or not this one succeeds.
            if (loadWdlTable(t, name)) decodeWdlSections(t, -1);
            if (DtzTable* d = loadDtzTable(name, t)) {
                decodeDtzSections(d);
                freeDtzTable(d);
            }
            ::testing::internal::GetCapturedStdout();
        }
    }
}

TEST(TbFile, ConstantSections) {
    const std::uint8_t header[2] = {0x80, 3};
    // Filled with 9 so that the zero sum below proves the sizes were written.
    std::uint64_t sizes[3] = {9, 9, 9};
    const std::uint8_t* next = nullptr;
    std::uint8_t flags = 0;
    for (int isWdl : {1, 0}) {
        // The end pointer sits right behind the two header bytes: a constant section has to be set
        // up from its flag and value alone.
        SectionDecoder* d = setupSection(header, header + 2, 1000, sizes, next, flags, isWdl);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(next, header + 2);
        EXPECT_EQ(flags, 0x80);
        EXPECT_EQ(sizes[0] + sizes[1] + sizes[2], 0u);
        // The index plays no part, so even one far beyond the 1000 values is accepted. The stored
        // value counts for WDL only; a DTZ section gives 0.
        for (std::uint64_t x : {0ull, 17ull, 999ull, 1ull << 40}) EXPECT_EQ(decodeValue(d, x), isWdl ? 3 : 0);
        std::free(d);
    }
}

// A hand-built section: leaves 10 ("00") and 20 ("01") and the pair
// (10, 20) ("1"); 16-byte blocks holding 40, 3 and 2 values; one index
// entry per 16 values.
class SyntheticSection : public ::testing::Test {
protected:
    std::vector<std::uint8_t> file;
    std::vector<int> values;
    SectionDecoder* d = nullptr;

    void SetUp() override {
        // Each symbol packs two 12-bit numbers into three bytes: 10, 0xF0, 0xFF is left 10 and
        // right 0xFFF, which marks a leaf, while 0, 0x10, 0 is left 0 and right 1.
        const std::uint8_t header[] = {
            0,    4,    4,    0,           // flags, blockSizeLog, indexBits, extra blocks
            3,    0,    0,    0,           // real blocks
            2,    1,                       // maxLen, minLen
            2,    0,    0,    0,           // first symbol of length 1, of length 2
            3,    0,                       // three symbols
            10,   0xF0, 0xFF, 20, 0xF0, 0xFF, 0, 0x10, 0,  // leaf, leaf, pair (0, 1)
            0};                            // pad to even
        file.assign(header, header + sizeof header);

        // Symbols per block; the pair counts for two values.
        std::vector<std::vector<int>> blocks = {{}, {}, {}};
        std::mt19937 rng(7);
        const int wanted[3] = {40, 3, 2};
        for (int b = 0; b < 3; ++b) {
            int n = 0;
            while (n < wanted[b]) {
                // A pair is drawn only while two values still fit, so each block ends exactly at
                // its wanted count.
                int s = wanted[b] - n >= 2 ? int(rng() % 3) : int(rng() % 2);
                blocks[b].push_back(s);
                if (s == 2) {
                    values.push_back(10);
                    values.push_back(20);
                    n += 2;
                } else {
                    values.push_back(s == 0 ? 10 : 20);
                    ++n;
                }
            }
        }
        // Index entries stand for values 8, 24 and 40: (block, offset).
        const std::uint32_t entries[3][2] = {{0, 8}, {0, 24}, {1, 0}};
        std::size_t indexAt = file.size();
        for (const auto& e : entries) {
            // Six bytes per entry, low byte first: four for the block, two for the offset.
            for (int i = 0; i < 4; ++i) file.push_back(std::uint8_t(e[0] >> (8 * i)));
            file.push_back(std::uint8_t(e[1]));
            file.push_back(std::uint8_t(e[1] >> 8));
        }
        std::size_t sizesAt = file.size();
        for (int w : wanted) {
            // Block sizes are stored less one, so 40 is written as 39.
            file.push_back(std::uint8_t(w - 1));
            file.push_back(0);
        }
        while (file.size() % 64) file.push_back(0);
        std::size_t blocksAt = file.size();
        for (const auto& syms : blocks) {
            std::vector<int> bits;
            for (int s : syms) {
                if (s == 2) bits.push_back(1);
                else {
                    // A leaf's code is a 0 followed by its symbol number, a pair's the single bit
                    // 1. Forty single values need 80 bits, well within the 128 of a block.
                    bits.push_back(0);
                    bits.push_back(s);
                }
            }
            ASSERT_LE(bits.size(), 128u);
            std::uint8_t block[16] = {};
            for (std::size_t i = 0; i < bits.size(); ++i)
                if (bits[i]) block[i / 8] |= std::uint8_t(0x80 >> (i % 8));
            file.insert(file.end(), block, block + 16);
        }

        std::uint64_t sizes[3];
        const std::uint8_t* next = nullptr;
        std::uint8_t flags = 0xFF;
        const std::uint8_t* base = file.data();
        // Called only once file is complete, since the decoder keeps pointers into it and a later
        // push_back could move the buffer.
        d = setupSection(base, base + file.size(), 45, sizes, next, flags, 1);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(flags, 0);
        EXPECT_EQ(next, base + 26);
        // 45 values at 16 per entry need 3 entries: 3 * 6 index bytes, 3 * 2 size bytes and 3 * 16
        // block bytes.
        EXPECT_EQ(sizes[0], 18u);
        EXPECT_EQ(sizes[1], 6u);
        EXPECT_EQ(sizes[2], 48u);
        // setupSection reports only the table sizes, so the addresses are set here. The header's
        // pad byte puts the size table at offset 44, even as its 16-bit entries require.
        d->indexTable = base + indexAt;
        d->sizeTable = reinterpret_cast<const std::uint16_t*>(base + sizesAt);
        d->blocks = base + blocksAt;
        d->mapEnd = base + file.size();
    }
    // Also fine when SetUp stopped early, as free accepts the null that d starts with.
    void TearDown() override { std::free(d); }
};

TEST_F(SyntheticSection, SymbolLengthsAndEveryIndex) {
    // symLen is the number of values a symbol stands for, less one.
    EXPECT_EQ(d->symLen[0], 0);
    EXPECT_EQ(d->symLen[1], 0);
    EXPECT_EQ(d->symLen[2], 1);
    // Index 32 walks back from block 1 into block 0, 39 is the last value
    // of block 0, 42 the last of block 1, 43 moves on to block 2.
    for (int x = 0; x < 45; ++x) EXPECT_EQ(decodeValue(d, std::uint64_t(x)), values[std::size_t(x)]) << x;
    std::uint8_t v;
    // 48 / 16 = 3, but the entries are 0 to 2, so the checked decoder must refuse it.
    EXPECT_EQ(decodeValueChecked(d, 48, v), 0);
}

TEST_F(SyntheticSection, LoopingSymbolPairsAreRejected) {
    file[22] = 2;  // the pair's left is itself
    std::uint64_t sizes[3];
    const std::uint8_t* next = nullptr;
    std::uint8_t flags = 0;
    // A symbol containing itself has no finite length, so the setup must give up. No decoder comes
    // back, and TearDown frees only the one from SetUp.
    EXPECT_EQ(setupSection(file.data(), file.data() + file.size(), 45, sizes, next, flags, 1), nullptr);
}

}  // namespace
}  // namespace vendolino
