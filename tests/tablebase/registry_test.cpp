// The registry: which names are looked for, how entries are filed under
// their material keys, and the directory overrides.
#include "tablebase/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::makeScratchDir;
using vendolino::testing::sharedDir;
using vendolino::testing::writeFile;

std::string initAndCapture(const std::string& path) {
    ::testing::internal::CaptureStdout();
    initTablebases(path.c_str());
    return ::testing::internal::GetCapturedStdout();
}

// The line naming the folder searched, before the count.
std::string pathLine(const std::string& folder) { return "#DEBUG Syzygy path: " + folder + "\n"; }

int countsOf(const char* name, int n[2][7]) {
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 7; ++t) n[c][t] = 0;
    int colour = 0, total = 0;
    for (const char* c = name; *c; ++c) {
        const char* letters = " PNBRQK";
        for (int t = 1; t < 7; ++t)
            if (*c == letters[t]) ++n[colour][t], ++total;
        if (*c == 'v') colour = 1;
    }
    return total;
}

std::uint64_t keyOf(const char* name, int mirror) {
    int n[2][7];
    countsOf(name, n);
    return materialKeyOfCounts(n, mirror);
}

int slotsHolding(const WdlTable* t) {
    int n = 0;
    for (const auto& bucket : TableIndex)
        for (const auto& slot : bucket) n += slot.table == t;
    return n;
}

// Every material of 3 to 6 pieces once, the stronger side (more pieces,
// or the earlier letters in Q R B N P order) named first.
std::set<std::string> expectedNames() {
    const std::string L = "QRBNP";
    std::vector<std::string> sides = {""};
    for (int len = 1; len <= 4; ++len) {
        std::vector<std::string> next;
        for (const auto& s : sides)
            if (int(s.size()) == len - 1)
                for (std::size_t i = s.empty() ? 0 : L.find(s.back()); i < L.size(); ++i) next.push_back(s + L[i]);
        sides.insert(sides.end(), next.begin(), next.end());
    }
    auto rank = [&](const std::string& s) {
        std::string r;
        for (char c : s) r += char('0' + L.find(c));
        return r;
    };
    std::set<std::string> names;
    for (const auto& w : sides)
        for (const auto& b : sides) {
            if (w.empty() || w.size() + b.size() > 4) continue;
            if (w.size() < b.size()) continue;
            if (w.size() == b.size() && rank(w) > rank(b)) continue;
            names.insert("K" + w + "vK" + b);
        }
    return names;
}

TEST(Registry, RealTableSet) {
    const std::string shared = sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder with tablebases";
    std::string out = initAndCapture(shared + "/syzygy");
    EXPECT_EQ(out, pathLine(shared + "/syzygy") + "Found 46 tablebases.\n");

    // KQvKR under its own key and under the key of white K+R against K+Q.
    WdlTable* t = findTable(keyOf("KQvKR", 0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(findTable(keyOf("KRvKQ", 0)), t);
    EXPECT_EQ(t->key, keyOf("KQvKR", 0));
    EXPECT_EQ(t->symmetric, 0);
    EXPECT_EQ(t->pieceCount, 4);
    EXPECT_EQ(t->ready.load(), 0);
    EXPECT_EQ(t->data, nullptr);
    EXPECT_EQ(slotsHolding(t), 2);

    // A symmetric table is filed once.
    WdlTable* s = findTable(keyOf("KRvKR", 0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->symmetric, 1);
    EXPECT_EQ(slotsHolding(s), 1);

    // No bare-king entry, no absent materials.
    EXPECT_EQ(findTable(KvKKey), nullptr);
    EXPECT_EQ(KvKKey, keyOf("KvK", 0));
    EXPECT_EQ(findTable(keyOf("KQQvKQ", 0)), nullptr);
    EXPECT_EQ(findTable(keyOf("KRPvKR", 1))->hasPawns, 1);

    // A second initialisation starts from nothing.
    EXPECT_EQ(initAndCapture(shared + "/syzygy"), pathLine(shared + "/syzygy") + "Found 46 tablebases.\n");
    EXPECT_EQ(pieceTableCount + pawnTableCount, 46);
}

TEST(Registry, EnumerationAndEntryFields) {
    const std::string dir = makeScratchDir();
    ASSERT_FALSE(dir.empty());
    const std::set<std::string> names = expectedNames();
    ASSERT_EQ(names.size(), 510u);
    for (const auto& n : names) writeFile(dir, n + ".rtbw", "");
    EXPECT_EQ(initAndCapture(dir), pathLine(dir) + "Found 510 tablebases.\n");
    EXPECT_EQ(pieceTableCount, TBMAX_PIECE);
    EXPECT_EQ(pawnTableCount, TBMAX_PAWN);

    // The first names of the enumeration, in order.
    EXPECT_EQ(PieceTables[0].key, keyOf("KQvK", 0));
    EXPECT_EQ(PieceTables[3].key, keyOf("KNvK", 0));
    EXPECT_EQ(PawnTables[0].key, keyOf("KPvK", 0));
    EXPECT_EQ(PieceTables[4].key, keyOf("KQvKQ", 0));
    EXPECT_EQ(PieceTables[5].key, keyOf("KQvKR", 0));

    // Every name leads to its own entry, from both colour assignments.
    std::set<const WdlTable*> seen;
    for (const auto& n : names) {
        WdlTable* t = findTable(keyOf(n.c_str(), 0));
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(findTable(keyOf(n.c_str(), 1)), t) << n;
        EXPECT_EQ(t->key, keyOf(n.c_str(), 0)) << n;
        int counts[2][7];
        EXPECT_EQ(t->pieceCount, countsOf(n.c_str(), counts)) << n;
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 510u);

    struct PawnCase { const char* name; int lead, other; };
    for (const PawnCase& c : {PawnCase{"KPvKPP", 1, 2}, PawnCase{"KPPvKP", 1, 2}, PawnCase{"KQvKP", 1, 0},
                              PawnCase{"KPPvK", 2, 0}, PawnCase{"KPPvKPP", 2, 2}}) {
        SCOPED_TRACE(c.name);
        auto* t = static_cast<WdlPawnTable*>(findTable(keyOf(c.name, 0)));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pawnCount[0], c.lead);
        EXPECT_EQ(t->pawnCount[1], c.other);
    }
    struct EncodingCase { const char* name; int encoding; };
    for (const EncodingCase& c : {EncodingCase{"KQRvK", 0}, EncodingCase{"KQQvK", 2}, EncodingCase{"KQvKQ", 0},
                                  EncodingCase{"KQvKR", 0}, EncodingCase{"KRRvKR", 0}, EncodingCase{"KNNvKNN", 2}}) {
        SCOPED_TRACE(c.name);
        auto* t = static_cast<WdlPieceTable*>(findTable(keyOf(c.name, 0)));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->encoding, c.encoding);
    }
}

// The names are enumerated family by family (one white piece against none,
// one against one, two against none, two against one, three against none,
// two against two, three against one, four against none), and within a
// family with the last letter varying fastest: each record array must
// therefore list its names in increasing (family, letter indices) order.
TEST(Registry, EnumerationOrder) {
    const std::string dir = makeScratchDir();
    ASSERT_FALSE(dir.empty());
    const std::set<std::string> names = expectedNames();
    std::map<std::uint64_t, std::string> byKey;
    for (const auto& n : names) {
        writeFile(dir, n + ".rtbw", "");
        byKey[keyOf(n.c_str(), 0)] = n;
    }
    ASSERT_EQ(initAndCapture(dir), pathLine(dir) + "Found 510 tablebases.\n");

    auto rankOf = [](const std::string& name) {
        const std::size_t v = name.find('v');
        const int white = int(v) - 1, black = int(name.size() - v) - 2;
        const int family = white == 1 ? (black == 0 ? 1 : 2)
                         : white == 2 ? (black == 0 ? 3 : black == 1 ? 4 : 6)
                         : white == 3 ? (black == 0 ? 5 : 7)
                                      : 8;
        std::vector<int> r = {family};
        for (char c : name)
            if (c != 'K' && c != 'v') r.push_back(int(std::string("QRBNP").find(c)));
        return r;
    };
    struct Array {
        const char* what;
        int count;
        const WdlTable* (*at)(int);
        const char* first;
        const char* last;
    };
    const Array arrays[] = {
        {"pieces", pieceTableCount, [](int i) -> const WdlTable* { return &PieceTables[i]; }, "KQvK",
         "KNNNNvK"},
        {"pawns", pawnTableCount, [](int i) -> const WdlTable* { return &PawnTables[i]; }, "KPvK", "KPPPPvK"},
    };
    for (const Array& a : arrays) {
        SCOPED_TRACE(a.what);
        std::vector<std::string> order;
        for (int i = 0; i < a.count; ++i) {
            auto it = byKey.find(a.at(i)->key);
            ASSERT_NE(it, byKey.end()) << i;
            order.push_back(it->second);
        }
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.front(), a.first);
        EXPECT_EQ(order.back(), a.last);
        for (std::size_t i = 1; i < order.size(); ++i)
            EXPECT_LT(rankOf(order[i - 1]), rankOf(order[i])) << order[i - 1] << " before " << order[i];
    }

    // Family 6 puts the white side first in letter order, the second
    // white letter bounding the second black one only when the first
    // letters agree.
    auto indexOf = [&](const char* name) {
        for (int i = 0; i < pieceTableCount; ++i)
            if (PieceTables[i].key == keyOf(name, 0)) return i;
        return -1;
    };
    const char* const family6[] = {"KQQvKQQ", "KQQvKRN", "KQRvKQR", "KQRvKRR", "KQRvKNN",
                                   "KRRvKRR", "KRBvKRB", "KRBvKBB", "KNNvKNN"};
    for (std::size_t i = 1; i < std::size(family6); ++i) {
        ASSERT_GE(indexOf(family6[i - 1]), 0) << family6[i - 1];
        EXPECT_LT(indexOf(family6[i - 1]), indexOf(family6[i])) << family6[i - 1] << " " << family6[i];
    }
}

TEST(Registry, OnlyDtzFilesRegisterNothing) {
    const std::string dir = makeScratchDir();
    writeFile(dir, "KQvK.rtbz", "");
    writeFile(dir, "KRvK.rtbz", "");
    EXPECT_EQ(initAndCapture(dir), pathLine(dir) + "Found 0 tablebases.\n");
    EXPECT_EQ(findTable(keyOf("KQvK", 0)), nullptr);
}

TEST(Registry, EnvironmentOverrides) {
    const std::string wdl = makeScratchDir(), dtz = makeScratchDir(), other = makeScratchDir();
    writeFile(wdl, "KQvK.rtbw", "");
    writeFile(other, "KRvK.rtbw", "");
    setenv("RTBWDIR", wdl.c_str(), 1);
    setenv("RTBZDIR", dtz.c_str(), 1);
    // The line names the folders the overrides point at.
    EXPECT_EQ(initAndCapture(other), "$DTZDIR loaded\n$WDLDIR loaded\n" +
                                         pathLine(wdl + " (WDL), " + dtz + " (DTZ)") +
                                         "Found 1 tablebases.\n");
    EXPECT_NE(findTable(keyOf("KQvK", 0)), nullptr);
    EXPECT_EQ(std::string(dtzDir), dtz);

    // A value of 100 characters or more is ignored without a message.
    const std::string longValue = "/" + std::string(120, 'x');
    setenv("RTBWDIR", longValue.c_str(), 1);
    unsetenv("RTBZDIR");
    EXPECT_EQ(initAndCapture(other), pathLine(other) + "Found 1 tablebases.\n");
    EXPECT_NE(findTable(keyOf("KRvK", 0)), nullptr);
    unsetenv("RTBWDIR");

    // The limit is 99 characters: a folder of exactly 99 is taken, one of
    // 100 is not.
    for (const std::size_t length : {99, 100}) {
        SCOPED_TRACE(length);
        std::string folder = makeScratchDir() + "/";
        ASSERT_LT(folder.size(), length);
        folder += std::string(length - folder.size(), 'd');
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        writeFile(folder, "KQvK.rtbw", "");
        setenv("RTBWDIR", folder.c_str(), 1);
        const std::string taken = "$WDLDIR loaded\n" + pathLine(folder + " (WDL), " + other + " (DTZ)");
        EXPECT_EQ(initAndCapture(other), (length == 99 ? taken : pathLine(other)) + "Found 1 tablebases.\n");
        EXPECT_NE(findTable(keyOf(length == 99 ? "KQvK" : "KRvK", 0)), nullptr);
        unsetenv("RTBWDIR");
    }
}

TEST(Registry, PathTooLongForTheDirectoryBuffers) {
    const std::string dir = makeScratchDir();
    std::string deep = dir;
    while (deep.size() < 140) deep += "/deeper";
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    writeFile(deep, "KQvK.rtbw", "");
    EXPECT_EQ(initAndCapture(deep), pathLine("none (longer than 127 characters)") + "Found 0 tablebases.\n");

    // An empty path puts the names under the root folder.
    EXPECT_EQ(initAndCapture("").rfind(pathLine("/"), 0), 0u);
}

}  // namespace
}  // namespace vendolino
