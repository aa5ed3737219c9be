// The benchmark command: speed figures of the engine's parts, printed as
// tables. Not a test; scripts/bench.sh builds it in Release and runs it.
// Usage: vendolino_bench [section ...]   (no section: all of them)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "board/attacks.h"
#include "board/fen.h"
#include "eval/eval.h"
#include "search/bench.h"
#include "search/searchbench.h"
#include "search/think.h"
#include "tablebase/probe.h"
#include "tablebase/registry.h"

namespace {

using namespace vendolino;

double wallSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Perft of the six built-in positions: count (checked against the
// expected one), seconds, and moves made per second, each move made once
// by makeMove whether it turns out legal or not.
int benchPerft() {
    std::printf("perft (single thread)\n");
    std::printf("%-3s %5s %12s %9s %16s  %s\n", "#", "depth", "count", "seconds", "moves made/s", "check");
    std::uint64_t totalCount = 0, totalMade = 0;
    double totalSeconds = 0;
    int failures = 0;
    for (int i = 0; i < BENCH_POSITIONS; ++i) {
        const BenchRecord& r = BenchPositions[i];
        setStartPosition();
        if (!loadFen(r.fen)) {
            std::printf("%-3d cannot load %s\n", i + 1, r.fen);
            ++failures;
            continue;
        }
        const std::uint32_t nodesBefore = searchInfo.nodes;
        const double start = wallSeconds();
        const std::uint64_t count = perft(std::uint32_t(r.depth));
        const double seconds = wallSeconds() - start;
        const std::uint64_t made = std::uint32_t(searchInfo.nodes - nodesBefore);
        const bool ok = std::int64_t(count) == r.expected;
        failures += ok ? 0 : 1;
        totalCount += count;
        totalMade += made;
        totalSeconds += seconds;
        std::printf("%-3d %5lld %12llu %9.3f %16.0f  %s\n", i + 1, static_cast<long long>(r.depth),
                    static_cast<unsigned long long>(count), seconds, seconds > 0 ? double(made) / seconds : 0.0,
                    ok ? "ok" : "WRONG");
        std::fflush(stdout);
    }
    std::printf("%-3s %5s %12llu %9.3f %16.0f  %s\n\n", "all", "", static_cast<unsigned long long>(totalCount),
                totalSeconds, totalSeconds > 0 ? double(totalMade) / totalSeconds : 0.0,
                failures ? "WRONG" : "ok");
    return failures;
}

// Fixed-depth searches: the node-count signature and the speed.
int benchSearch() {
    runSearchBench(true);
    std::printf("\n");
    return 0;
}

// A search starts on a cleared table: its first line must come as fast
// with the largest table as with the smallest.
int benchHashClear() {
    std::printf("first thinking line after the table is cleared\n");
    for (std::int32_t mb : {4, 4096}) {
        const double ms = firstLineMs(mb);
        std::printf("%5d MB  %8.3f ms\n", mb, ms);
    }
    std::printf("\n");
    return 0;
}

// WDL and DTZ probes over the shared test positions, tables already
// loaded. The data folder is VENDOLINO_SHARED, else ../shared.
int benchTablebase() {
    const char* env = std::getenv("VENDOLINO_SHARED");
    const std::string shared = env && *env ? env : "../shared";
    std::printf("tablebase probes (single thread)\n");
    initTablebases((shared + "/syzygy").c_str());
    double wdl = 0, dtz = 0;
    const int n = benchProbes((shared + "/TestSyzygy/TestCase_09.txt").c_str(), wdl, dtz);
    if (n == 0)
        std::printf("no test positions under %s, skipped\n\n", shared.c_str());
    else
        std::printf("%9s %14s %14s\n%9d %14.2f %14.2f\n\n", "positions", "WDL us/probe", "DTZ us/probe", n,
                    wdl, dtz);
    return 0;
}

struct Section {
    const char* name;
    int (*run)();
};

// Later parts of the engine add their sections here.
constexpr Section Sections[] = {
    {"perft", benchPerft},
    {"eval", benchEvaluation},
    {"search", benchSearch},
    {"hashclear", benchHashClear},
    {"tablebase", benchTablebase},
};

}  // namespace

int main(int argc, char** argv) {
    initAttackTables();
    std::printf("vendolino benchmark: %u hardware threads\n\n", std::thread::hardware_concurrency());
    int failures = 0;
    for (const Section& s : Sections) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], s.name) == 0;
        if (wanted) failures += s.run();
    }
    return failures ? 1 : 0;
}
