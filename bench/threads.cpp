// Time to depth and speed of the search benchmark with helper threads.
#include "bench/threads.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "config/params.h"
#include "search/searchbench.h"

namespace vendolino {

namespace {

constexpr int ThreadCounts[] = {1, 2, 4, 8};
constexpr int COUNTS = sizeof ThreadCounts / sizeof ThreadCounts[0];

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The seconds and nodes of each position, measured from the report of the
// one before it.
struct ThreadsRun {
    double mark;
    int next;
    double seconds[SEARCH_BENCH_POSITIONS];
    std::uint64_t nodes[SEARCH_BENCH_POSITIONS];
};

void reportPosition(const SearchBenchPosition&, std::uint64_t nodes, void* context) {
    ThreadsRun& run = *static_cast<ThreadsRun*>(context);
    const double now = nowSeconds();
    if (run.next < SEARCH_BENCH_POSITIONS) {
        run.seconds[run.next] = now - run.mark;
        run.nodes[run.next] = nodes;
        ++run.next;
    }
    run.mark = now;
}

void printLoad(const char* when) {
    double load[3] = {0, 0, 0};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = load[1] = load[2] = 0;
        std::fclose(f);
    }
    std::printf("machine load %s: %.2f %.2f %.2f (1, 5, 15 min)\n", when, load[0], load[1], load[2]);
}

}  // namespace

int benchThreads() {
    static ThreadsRun runs[COUNTS];
    const std::int32_t savedThreads = engineParams.Threads;
    std::printf("search threads: seconds to reach each benchmark position's depth\n");
    printLoad("before");
    for (int c = 0; c < COUNTS; ++c) {
        engineParams.Threads = ThreadCounts[c];
        runs[c] = ThreadsRun{nowSeconds(), 0, {}, {}};
        runSearchBench(reportPosition, &runs[c]);
    }
    engineParams.Threads = savedThreads;
    printLoad("after");

    std::printf("%-3s %5s", "#", "depth");
    for (int n : ThreadCounts) std::printf(" %8d thr", n);
    std::printf("\n");
    double total[COUNTS] = {};
    std::uint64_t nodes[COUNTS] = {};
    for (int i = 0; i < SEARCH_BENCH_POSITIONS; ++i) {
        std::printf("%-3d %5d", i + 1, SearchBenchPositions[i].depth);
        for (int c = 0; c < COUNTS; ++c) {
            std::printf(" %10.3f s", runs[c].seconds[i]);
            total[c] += runs[c].seconds[i];
            nodes[c] += runs[c].nodes[i];
        }
        std::printf("\n");
    }
    std::printf("%-9s", "all");
    for (double s : total) std::printf(" %10.3f s", s);
    std::printf("\n%-9s", "speed-up");
    for (double s : total) std::printf(" %12.2f", s > 0 ? total[0] / s : 0.0);
    std::printf("\n%-9s", "nodes");
    for (std::uint64_t n : nodes) std::printf(" %12llu", static_cast<unsigned long long>(n));
    std::printf("\n%-9s", "nps");
    double nps[COUNTS];
    for (int c = 0; c < COUNTS; ++c) {
        nps[c] = total[c] > 0 ? double(nodes[c]) / total[c] : 0.0;
        std::printf(" %12.0f", nps[c]);
    }
    std::printf("\n%-9s", "nps x");
    for (double v : nps) std::printf(" %12.2f", nps[0] > 0 ? v / nps[0] : 0.0);
    std::printf("\n\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace vendolino
