// The search benchmark's node count: a signature of the search's
// behaviour. A change of the count is a change of behaviour; when it is
// meant, the new count goes here and into CONTRIBUTING.md.
#include <gtest/gtest.h>

#include "frontend/columns.h"
#include "shell/searchbench.h"

namespace vendolino {
namespace {

constexpr std::uint64_t SearchSignature = 7710642;

// Each position is reported once, in order, and the reports add up to the
// total the run returns.
struct Reports {
    int count = 0;
    bool inOrder = true;
    std::uint64_t sum = 0;
};

void collect(const SearchBenchPosition& position, std::uint64_t nodes, void* context) {
    Reports& r = *static_cast<Reports*>(context);
    r.inOrder = r.inOrder && r.count < SEARCH_BENCH_POSITIONS && &position == &SearchBenchPositions[r.count];
    ++r.count;
    r.sum += nodes;
}

TEST(SearchBench, Signature) {
    Reports reports;
    ::testing::internal::CaptureStdout();
    ColumnReporter reporter;
    const std::uint64_t first = runSearchBench(reporter, collect, &reports);
    const std::uint64_t second = runSearchBench(reporter);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, SearchSignature);
    EXPECT_EQ(second, first);
    EXPECT_EQ(reports.count, SEARCH_BENCH_POSITIONS);
    EXPECT_TRUE(reports.inOrder);
    EXPECT_EQ(reports.sum, first);
}

}  // namespace
}  // namespace vendolino
