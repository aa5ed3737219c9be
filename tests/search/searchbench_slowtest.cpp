// The search benchmark's node count: a signature of the search's
// behaviour. A change of the count is a change of behaviour; when it is
// meant, the new count goes here and into the README.
#include <gtest/gtest.h>

#include "search/searchbench.h"

namespace vendolino {
namespace {

constexpr std::uint64_t SearchSignature = 7710642;

TEST(SearchBench, Signature) {
    ::testing::internal::CaptureStdout();
    const std::uint64_t first = runSearchBench(false);
    const std::uint64_t second = runSearchBench(false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, SearchSignature);
    EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace vendolino
