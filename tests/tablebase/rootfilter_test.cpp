// The root filter on real positions of the shared tables: move values, the
// root score, the three filters with their fifty-move limits and the
// repetition test, the failure path, and think searching the kept moves.
#include "tablebase/rootfilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "search/think.h"
#include "support/console_think.h"
#include "search/timectl.h"
#include "search/tt.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "tablebase/registry.h"

namespace vendolino {
namespace {

using vendolino::testing::makeScratchDir;
using vendolino::testing::sharedDir;

struct Entry {
    std::string move;
    int value;
};

// Mate in one for white (Qa8 and Qg7), 24 winning moves in all and two
// that throw the queen away.
const char* const MateInOne = "6k1/8/6K1/8/8/8/8/Q7 w - - %d 1";

class RootFilter : public ::testing::Test {
protected:
    RootMove list[MAX_ROOT_MOVES];
    int generated = 0;
    int count = 0;
    std::int32_t score = -12345;
    std::int32_t dtz = -12345;

    void SetUp() override {
        const std::string shared = sharedDir();
        if (vendolino::testing::sharedPath("syzygy/KQvK.rtbw").empty())
            GTEST_SKIP() << "no shared folder with the Syzygy tables";
        tables(shared + "/syzygy");
    }

    static void tables(const std::string& dir) {
        ::testing::internal::CaptureStdout();
        initTablebases(dir.c_str());
        ::testing::internal::GetCapturedStdout();
    }

    // Load fen (a printf pattern taking the fifty counter when it has one)
    // and fill the root list.
    void load(const char* fen, int fifty = 0) {
        char text[128];
        std::snprintf(text, sizeof text, fen, fifty);
        testing::loadPosition(text);
        fillList();
    }

    void fillList() {
        std::memset(list, 0, sizeof list);
        generated = 0;
        genLegalRootMoves(list, generated);
        count = generated;
    }

    int probe() {
        ::testing::internal::CaptureStdout();
        const int ok = rootProbe(list, count, score, dtz);
        ::testing::internal::GetCapturedStdout();
        return ok;
    }

    std::vector<Entry> entries(int n) const {
        std::vector<Entry> out;
        for (int i = 0; i < n; ++i) {
            char t[6];
            moveText(list[i].move, t);
            out.push_back({std::string(t, 4), list[i].tbValue});
        }
        return out;
    }

    // Probe with every move kept (a root where nothing is filtered) to learn
    // the values, in generation order.
    std::vector<Entry> valuesOf(const char* fen, int fifty) {
        load(fen, fifty);
        EXPECT_EQ(probe(), 1);
        return entries(generated);
    }
};

int valueOf(const std::vector<Entry>& all, const std::string& move) {
    for (const Entry& e : all)
        if (e.move == move) return e.value;
    ADD_FAILURE() << "no move " << move;
    return 0;
}

// The kept entries must be exactly those of all passing keep, in the same
// relative order.
template <class Keep>
void expectKept(const std::vector<Entry>& kept, const std::vector<Entry>& all, Keep keep) {
    std::vector<std::string> want, got;
    for (const Entry& e : all)
        if (keep(e.value)) want.push_back(e.move);
    for (const Entry& e : kept) got.push_back(e.move);
    EXPECT_EQ(got, want);
}

TEST_F(RootFilter, MatingMovesValueOneAndTheFiftyCounterDecidesTheRest) {
    load(MateInOne, 0);
    ASSERT_EQ(probe(), 1);
    EXPECT_EQ(dtz, 1);
    EXPECT_EQ(score, 10000);
    const std::vector<Entry> all = valuesOf(MateInOne, 0);
    EXPECT_EQ(valueOf(all, "a1a8"), 1);
    EXPECT_EQ(valueOf(all, "a1g7"), 1);
    EXPECT_EQ(valueOf(all, "a1h8"), 0);  // Kxh8
    EXPECT_EQ(valueOf(all, "g6h6"), 9);

    // n = 0: every winning move up to 99 plies stays.
    load(MateInOne, 0);
    probe();
    EXPECT_EQ(count, 24);
    expectKept(entries(count), all, [](int v) { return v > 0 && v <= 99; });

    // n = 99: 1 + 99 > 99, only the mates.
    load(MateInOne, 99);
    ASSERT_EQ(probe(), 1);
    EXPECT_EQ(score, 10000);
    expectKept(entries(count), all, [](int v) { return v == 1; });
}

TEST_F(RootFilter, RepetitionCountOfExactlyThreeKeepsOnlyTheFastest) {
    const std::vector<Entry> all = valuesOf(MateInOne, 0);
    struct Case {
        int record;  // record carrying the count, counted back from the root
        int repetitions;
        int kept;
    };
    const Case cases[] = {
        {0, 3, 2}, {0, 2, 24}, {0, 4, 24}, {0, 1, 24},
        {2, 3, 2},   // two records back: same side to move
        {1, 3, 24},  // the other side to move is never looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "record " << c.record << " count " << c.repetitions);
        // Reach the mate-in-one root two plies after record 0 (Qa1+ Kg8).
        setStartPosition();
        ASSERT_EQ(loadFen("7k/8/6K1/8/8/8/8/1Q6 w - - 10 1"), 1);
        ASSERT_EQ(parseAndMakeMove("b1a1"), 1);
        ASSERT_EQ(parseAndMakeMove("h8g8"), 1);
        ASSERT_EQ(currentPosition - PositionStack, 2);
        for (Scacchiera* r = PositionStack; r <= currentPosition; ++r) r->flags &= ~REP_MASK;
        (currentPosition - c.record)->flags |= std::uint8_t(c.repetitions);
        fillList();
        ASSERT_EQ(probe(), 1);
        EXPECT_EQ(count, c.kept);
        if (c.kept == 2) expectKept(entries(count), all, [](int v) { return v == 1; });
    }
}

TEST_F(RootFilter, WinAtNinetyKeepsMovesUpToNinePlies) {
    const char* fen = "8/8/6k1/1N6/4P3/8/7K/8 w - - %d 1";
    const std::vector<Entry> all = valuesOf(fen, 0);
    struct Case {
        int fifty;
        int limit;
        int score;
    };
    // best = 5; 5 + n <= 99 gives the limit 99 - n, else the best only.
    const Case cases[] = {{0, 99, 10000}, {90, 9, 10000}, {94, 5, 10000}, {95, 5, 10000},
                          {96, 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifty);
        load(fen, c.fifty);
        ASSERT_EQ(probe(), 1);
        EXPECT_EQ(dtz, 5);
        EXPECT_EQ(score, c.score);
        const int limit = c.limit;
        expectKept(entries(count), all, [limit](int v) { return v > 0 && v <= limit; });
    }
    // the pawn push e4e5 is zeroing and draws: WdlToDtz of a draw
    EXPECT_EQ(valueOf(all, "e4e5"), 0);
}

TEST_F(RootFilter, LosingRootResistsLongestOnlyWhenTheFiftyRuleMayHelp) {
    const char* fen = "8/8/5B1q/8/8/7k/8/1K6 w - - %d 1";
    const std::vector<Entry> all = valuesOf(fen, 0);
    int best = 0;
    for (const Entry& e : all) best = std::min(best, e.value);
    ASSERT_EQ(best, -20);

    // 30 + 2 * 20 = 70 <= 99: nothing is removed, nothing moves.
    load(fen, 30);
    ASSERT_EQ(probe(), 1);
    EXPECT_EQ(dtz, -20);
    EXPECT_EQ(score, -10000);
    EXPECT_EQ(count, generated);
    expectKept(entries(count), all, [](int) { return true; });

    // 60 + 40 > 99: only the moves valued -20.
    load(fen, 60);
    ASSERT_EQ(probe(), 1);
    EXPECT_EQ(score, -10000);
    expectKept(entries(count), all, [](int v) { return v == -20; });

    // 81 - (-20) > 100: the rule saves the loss.
    load(fen, 81);
    ASSERT_EQ(probe(), 1);
    EXPECT_EQ(score, -2);
}

TEST_F(RootFilter, DrawnRootKeepsOnlyTheDrawingMovesInOrder) {
    const char* fen = "1r6/8/8/8/8/8/K3k3/7R w - - %d 1";
    const std::vector<Entry> all = valuesOf(fen, 0);
    EXPECT_LT(valueOf(all, "h1e1"), 0);  // the king takes the rook
    EXPECT_EQ(valueOf(all, "h1h7"), 0);
    load(fen, 0);
    ASSERT_EQ(probe(), 1);
    EXPECT_EQ(dtz, 0);
    EXPECT_EQ(score, 0);
    EXPECT_LT(count, generated);
    expectKept(entries(count), all, [](int v) { return v == 0; });
}

TEST_F(RootFilter, CursedWinsAndBlessedLossesScoreTwo) {
    struct Case {
        const char* fen;
        int score;
        const char* only;  // the single move kept
    };
    const Case cases[] = {
        {"8/8/3N4/2K2N2/k3q3/8/8/8 b - - 0 1", 2, "e4e5"},    // dtz 101
        {"2n5/8/8/2k5/8/2KQ2n1/8/8 b - - 0 1", -2, "c8d6"},   // dtz -104
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        ASSERT_EQ(probe(), 1);
        EXPECT_EQ(score, c.score);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(entries(1)[0].move, c.only);
    }
}

TEST_F(RootFilter, FailedProbeKeepsTheListButReportsTheRootDtz) {
    // Only the WDL file of KQvKR: the root is won by taking the rook, which
    // needs no DTZ table, but the quiet moves lead to KQvKR positions.
    const std::string shared = sharedDir() + "/syzygy/";
    const std::string dir = makeScratchDir();
    for (const char* f : {"KQvKR.rtbw", "KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz"})
        std::filesystem::create_symlink(shared + f, dir + "/" + f);
    tables(dir);
    load("8/8/8/3k4/8/8/1r6/KQ6 w - - 0 1");
    const std::vector<Entry> before = entries(generated);
    EXPECT_EQ(probe(), 0);
    EXPECT_EQ(dtz, 1);
    EXPECT_EQ(score, -12345);
    EXPECT_EQ(count, generated);
    const std::vector<Entry> after = entries(generated);
    for (int i = 0; i < generated; ++i) EXPECT_EQ(after[i].move, before[i].move);

    // No table at all for the material: nothing is written but dtz.
    load("8/8/8/3k4/8/8/1r6/KN6 w - - 0 1");
    EXPECT_EQ(probe(), 0);
    EXPECT_EQ(dtz, 0);
    EXPECT_EQ(count, generated);
    std::filesystem::remove_all(dir);
}

// think on a resolved root searches only the kept moves and never shows a
// score below the root's tablebase score.
class ThinkOnTablebaseRoot : public RootFilter {
protected:
    void SetUp() override {
        RootFilter::SetUp();
        if (IsSkipped()) return;
        ::testing::internal::CaptureStdout();
        hashAlloc(std::uint64_t(1) << 18, 4);
        ::testing::internal::GetCapturedStdout();
        engineParams.MinDepth = 1;
        engineParams.MaxDepth = 4;
        engineParams.PostThinking = 1;
        engineParams.Syzygy = 1;
        engineParams.SyzygyMen = 5;
        engineParams.ponderEnabled = 0;
        stopLimits.moveTimeLimit = 720000;
        stopLimits.allocatedTime = 720000;
        searchInfo.stop = 0;
        searchInfo.startTime = getTimeMs();
    }
    void TearDown() override { engineParams.Syzygy = 0; }
};

TEST_F(ThinkOnTablebaseRoot, PlaysAKeptMoveAndShowsAtLeastTheTablebaseScore) {
    struct Case {
        const char* fen;
        const char* move;  // the only move the filter keeps
        int floor;         // the root's tablebase score
    };
    const Case cases[] = {
        {"8/8/3N4/2K2N2/k3q3/8/8/8 b - - 0 1", "e4e5", 2},
        {"2n5/8/8/2k5/8/2KQ2n1/8/8 b - - 0 1", "c8d6", -2},
        {"K7/4k3/6B1/8/7N/8/8/8 w - - 0 1", nullptr, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        ::testing::internal::CaptureStdout();
        const Mossa m = vendolino::testing::consoleThink();
        const std::string out = ::testing::internal::GetCapturedStdout();
        char t[6];
        moveText(m, t);
        if (c.move) {
            EXPECT_EQ(std::string(t, 4), c.move);
        }

        // The kept moves of the same root, to check the move played.
        fillList();
        probe();
        bool kept = false;
        for (int i = 0; i < count; ++i) kept = kept || list[i].move == m;
        EXPECT_TRUE(kept) << t;

        std::istringstream in(out);
        int lines = 0;
        for (std::string line; std::getline(in, line);) {
            int depth, shown;
            if (std::sscanf(line.c_str(), "%d %d", &depth, &shown) != 2) continue;
            ++lines;
            EXPECT_GE(shown, c.floor) << line;
        }
        EXPECT_GE(lines, 4);  // depths 1 to 4, a failed window repeating one
    }
}

}  // namespace
}  // namespace vendolino
