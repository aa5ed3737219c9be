// Root list sorting and the thinking line format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"
#include "config/runtime.h"
#include "search/think.h"
#include "tablebase/rootfilter.h"

namespace vendolino {
namespace {

std::vector<RootMove> entries(const std::vector<std::int32_t>& keys, bool byTb) {
    std::vector<RootMove> list;
    for (std::size_t i = 0; i < keys.size(); ++i)
        list.push_back(RootMove{Mossa(i + 1), byTb ? keys[i] : -7, byTb ? -7 : keys[i]});
    return list;
}

std::vector<Mossa> movesOf(const std::vector<RootMove>& list) {
    std::vector<Mossa> out;
    for (const RootMove& r : list) out.push_back(r.move);
    return out;
}

TEST(RootSort, QuicksortLeavesTiesInItsOwnOrder) {
    struct Case {
        std::vector<std::int32_t> keys;
        std::vector<Mossa> byScore;  // moves after sortByScore (descending)
        std::vector<Mossa> byTb;     // moves after sortByTbValue (ascending)
    };
    const Case cases[] = {
        {{5, 7, 5, 9, 7}, {4, 5, 2, 1, 3}, {1, 3, 2, 5, 4}},
        {{1, 1, 1}, {1, 2, 3}, {1, 2, 3}},
        {{3, 2, 1}, {1, 2, 3}, {3, 2, 1}},
        {{-20, 0, 10000, 0, -20}, {3, 4, 2, 1, 5}, {1, 5, 2, 4, 3}},
        {{42}, {1}, {1}},
    };
    for (const Case& c : cases) {
        auto list = entries(c.keys, false);
        sortByScore(list.data(), 0, int(list.size()) - 1);
        EXPECT_EQ(movesOf(list), c.byScore);
        for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].score, list[i].score);
        for (const RootMove& r : list) EXPECT_EQ(r.tbValue, -7);  // whole entries move

        list = entries(c.keys, true);
        sortByTbValue(list.data(), 0, int(list.size()) - 1);
        EXPECT_EQ(movesOf(list), c.byTb);
        for (const RootMove& r : list) EXPECT_EQ(r.score, -7);
    }
}

TEST(RootSort, OnlyTheGivenRangeMoves) {
    auto list = entries({1, 2, 3, 4, 5}, false);
    sortByScore(list.data(), 1, 3);
    EXPECT_EQ(movesOf(list), (std::vector<Mossa>{1, 4, 3, 2, 5}));
}

const Mossa E2E4 = makeMossa(MT_PAWN, 12, 28);
const Mossa G1F3 = makeMossa(MT_KNIGHT, 6, 21);

class ThinkingLine : public ::testing::Test {
protected:
    void SetUp() override { setStartPosition(); }
    static std::string print(const LineRecord& line) {
        ::testing::internal::CaptureStdout();
        printLine(line);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(ThinkingLine, MovesInTheMoversView) {
    LineRecord line{};
    line.count = 3;
    line.argmove[0] = E2E4;
    line.argmove[1] = E2E4;  // e7e5 seen from black is the same code
    line.argmove[2] = G1F3;
    EXPECT_EQ(print(line), "e2e4  e7e5  g1f3  \n");

    flipPosition(currentPosition);  // black to move
    line.count = 2;
    line.argmove[1] = makeMossa(MT_PROMOTION, 49, 57, KNIGHT);
    EXPECT_EQ(print(line), "e7e5  b7b8n \n");

    line.count = 0;
    EXPECT_EQ(print(line), "\n");
}

TEST_F(ThinkingLine, EmptySlotsAreSkippedWithoutChangingColour) {
    LineRecord line{};
    line.count = 4;
    line.argmove[0] = E2E4;
    line.argmove[1] = 0;
    line.argmove[2] = makeMossa(MT_PROMOTION_CAPTURE, 54, 63, QUEEN);
    line.argmove[3] = G1F3;
    EXPECT_EQ(print(line), "e2e4  g2h1q g1f3  \n");
}

TEST_F(ThinkingLine, HeadColumns) {
    searchInfo.nodes = 5000;
    searchInfo.startTime = std::int32_t(std::uint32_t(getTimeMs()) - 1040u);
    ::testing::internal::CaptureStdout();
    printThinking(12, 35);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // 12, five blanks, 35, four blanks, the centiseconds in six columns,
    // 5000 in ten columns and a blank.
    ASSERT_EQ(out.size(), 2 + 1 + 6 + 1 + 6 + 1 + 10 + 1u);
    EXPECT_EQ(out.substr(0, 13), "12     35    ");
    EXPECT_EQ(out.substr(16), "       5000 ");
    const int centis = std::stoi(out.substr(13, 3));
    EXPECT_GE(centis, 104);
    EXPECT_LT(centis, 200);
    EXPECT_EQ(searchInfo.elapsed, centis);
}

}  // namespace
}  // namespace vendolino
