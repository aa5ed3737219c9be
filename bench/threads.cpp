// Time to depth and speed of the search benchmark with helper threads.
#include "bench/threads.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "bench/helpers.h"
#include "config/params.h"
#include "frontend/columns.h"
#include "shell/searchbench.h"

namespace vendolino {

namespace {

// Times the search benchmark at each thread count in turn, for five rounds, and prints a table
// comparing the counts. During a run, reportPosition is called back with each position's nodes and
// files them with the elapsed seconds in that run's ThreadsRun. Afterwards totalSeconds ranks the
// rounds of a count, and its median round feeds the rows, speed-up and node rates. The count is
// passed through the global engineParams.Threads, which is restored before the results are
// printed.
constexpr int ThreadCounts[] = {1, 2, 4, 8};
constexpr int COUNTS = sizeof ThreadCounts / sizeof ThreadCounts[0];
// Odd, so that index ROUNDS / 2 of the sorted rounds is the true middle: 5 gives index 2, with two
// rounds on either side.
constexpr int ROUNDS = 5;

// The seconds and nodes of each position, measured from the report of the
// one before it.
struct ThreadsRun {
    double mark;
    // Both the slot the next report fills and the number of slots filled so far.
    int next;
    double seconds[SEARCH_BENCH_POSITIONS];
    std::uint64_t nodes[SEARCH_BENCH_POSITIONS];
};

void reportPosition(const SearchBenchPosition&, std::uint64_t nodes, void* context) {
    ThreadsRun& run = *static_cast<ThreadsRun*>(context);
    const double now = wallSeconds();
    // A report past the last slot is dropped instead of written outside the arrays.
    if (run.next < SEARCH_BENCH_POSITIONS) {
        run.seconds[run.next] = now - run.mark;
        run.nodes[run.next] = nodes;
        ++run.next;
    }
    run.mark = now;
}

double totalSeconds(const ThreadsRun& run) {
    double sum = 0;
    for (int i = 0; i < run.next; ++i) sum += run.seconds[i];
    return sum;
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
    // Each count runs ROUNDS times, the counts taking turns, so that a busy
    // moment of the machine spreads over all of them; the run of median
    // total time stands for its count.
    static ThreadsRun runs[ROUNDS][COUNTS];
    const std::int32_t savedThreads = engineParams.Threads;
    std::printf("search threads: seconds to reach each benchmark position's depth, median of %d runs\n",
                ROUNDS);
    printLoad("before");
    for (int r = 0; r < ROUNDS; ++r) {
        for (int c = 0; c < COUNTS; ++c) {
            engineParams.Threads = ThreadCounts[c];
            // Each run needs a fresh record: next restarts at 0, and the first position is timed
            // from this mark.
            runs[r][c] = ThreadsRun{wallSeconds(), 0, {}, {}};
            ColumnReporter reporter;
            runSearchBench(reporter, reportPosition, &runs[r][c]);
        }
    }
    engineParams.Threads = savedThreads;
    printLoad("after");

    double fastest[COUNTS], slowest[COUNTS];
    const ThreadsRun* median[COUNTS];
    for (int c = 0; c < COUNTS; ++c) {
        int order[ROUNDS];
        double totals[ROUNDS];
        for (int r = 0; r < ROUNDS; ++r) {
            order[r] = r;
            totals[r] = totalSeconds(runs[r][c]);
        }
        // Sorts round numbers rather than times, so the chosen round can still be found in runs.
        // Totals of 9, 7, 8, 6 and 10 s give the order 3, 1, 2, 0, 4, and round 2 with 8 s is the
        // median.
        std::sort(order, order + ROUNDS, [&](int a, int b) { return totals[a] < totals[b]; });
        fastest[c] = totals[order[0]];
        slowest[c] = totals[order[ROUNDS - 1]];
        median[c] = &runs[order[ROUNDS / 2]][c];
    }

    std::printf("%-3s %5s", "#", "depth");
    for (int n : ThreadCounts) std::printf(" %8d thr", n);
    std::printf("\n");
    double total[COUNTS] = {};
    std::uint64_t nodes[COUNTS] = {};
    for (int i = 0; i < SEARCH_BENCH_POSITIONS; ++i) {
        std::printf("%-3d %5d", i + 1, SearchBenchPositions[i].depth);
        for (int c = 0; c < COUNTS; ++c) {
            std::printf(" %10.3f s", median[c]->seconds[i]);
            total[c] += median[c]->seconds[i];
            nodes[c] += median[c]->nodes[i];
        }
        std::printf("\n");
    }
    std::printf("%-9s", "all");
    for (double s : total) std::printf(" %10.3f s", s);
    std::printf("\n%-9s", "fastest");
    for (double s : fastest) std::printf(" %10.3f s", s);
    std::printf("\n%-9s", "slowest");
    for (double s : slowest) std::printf(" %10.3f s", s);
    std::printf("\n%-9s", "speed-up");
    // Relative to the single thread of the first column: 12 s against 4 s prints 3.00.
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
    // Can exceed the speed-up above: six times the node rate spent on twice the nodes reaches the
    // depth only three times sooner.
    for (double v : nps) std::printf(" %12.2f", nps[0] > 0 ? v / nps[0] : 0.0);
    std::printf("\n\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace vendolino
