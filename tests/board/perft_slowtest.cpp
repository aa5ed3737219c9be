// The console benchmark at full depth: every position gives its expected
// count, and the report has its exact lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "board/fen.h"
#include "board/perft.h"
#include "support/capture.h"

using namespace vendolino;

namespace {

std::string benchmarkOutput() { return vendolino::testing::captureStdout(runBenchmark); }

}  // namespace

// The report is rebuilt from the table and compared as an exact prefix; what follows holds
// timings, which differ between runs, so a regex checks its layout.
TEST(Benchmark, FullDepthReport) {
    const std::string out = benchmarkOutput();
    std::string expected = "Running benchmark. . .\n";
    long long total = 0;
    for (const BenchRecord& r : BenchPositions) {
        char lines[200];
        // The expected count fills both lines, so a wrong calculated count shows up as a text
        // mismatch.
        std::snprintf(lines, sizeof lines, "Expected value:         %10lld\nCalculated value:       %10lld\n\n",
                      static_cast<long long>(r.expected), static_cast<long long>(r.expected));
        expected += lines;
        total += r.expected;
    }
    char totalLine[100];
    std::snprintf(totalLine, sizeof totalLine, "\nTotal nodes:            %10lld \n", total);
    expected += totalLine;
    // This must stop the test on short output, because substr throws when its start lies past the
    // end.
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    const std::string tail = out.substr(expected.size());
    EXPECT_TRUE(std::regex_match(tail, std::regex("Raw nodes per second:   [ 0-9-]{10}\n"
                                                  "Total elapsed time:     [ 0-9]{6}[0-9]\\.[0-9]{2}\n")))
        << tail;
    // The stack holds the last benchmark position.
    EXPECT_EQ(currentPosition, PositionStack);
    // The record is copied by value first, since the reload below works on the same global
    // position and the two keys are then compared.
    Scacchiera last = *currentPosition;
    setStartPosition();
    ASSERT_EQ(loadFen(BenchPositions[BENCH_POSITIONS - 1].fen), 1);
    EXPECT_EQ(last.key, currentPosition->key);
}
