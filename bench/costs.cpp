// The benchmark's cost figures: evaluation, tablebase probes, the first
// thinking line.
#include "bench/costs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "eval/eval.h"
#include "frontend/columns.h"
#include "frontend/session.h"
#include "search/think.h"
#include "shell/searchbench.h"
#include "search/tt.h"
#include "tablebase/probe.h"

namespace vendolino {

namespace {

// Takes three timings on the steady clock: evaluations of the positions below, tablebase probes
// over positions read from a file, and depth 1 searches of the initial position. The timed calls
// work on the global currentPosition, so each function first puts a board there. The evaluation
// and probe timings prepare their boards in advance, which keeps FEN parsing out of the measured
// time.
constexpr const char* CostPositions[COST_POSITIONS] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkb1r/ppp2ppp/2n1pn2/8/2pP4/3BPN2/PP3PPP/RNBQK2R w KQkq - 0 6",
    "3qrrk1/p1p2ppp/1p1pb3/8/3Q4/P2B4/1PP2PPP/R3R1K1 w - - 0 16",
    "r1br2k1/ppp2ppp/2n2n2/3qp1N1/8/P1PB3P/1PP2PP1/R1BQ1RK1 w - - 2 11",
    "4r1k1/p1qr1p2/2pb1Bp1/1p5p/3P1n1R/1B3P2/PP3PK1/2Q4R w - - 0 1",
    "r1b2rk1/ppn1ppb1/2pq2p1/4N3/3P1PP1/2N4p/PP1QBP1P/R2R2K1 b - - 1 21",
    "8/pr6/1p4R1/1Pkp1p2/8/P5P1/3n1PKP/1R6 w - - 0 43",
    "8/p1Pk4/7p/p1n5/4p1rP/2KBR3/2P5/8 w - - 1 47",
    "6k1/5ppp/5n2/2pNp3/2P1P3/5P2/6PP/6K1 w - - 1 1",
    "8/1k3ppp/8/5PPP/K7/8/8/8 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4r1k1/6p1/P7/1P6/2p5/3p4/R5P1/6K1 w - - 0 1",
};

}  // namespace

double evaluationCostNs(int rounds) {
    Scacchiera* const savedPointer = currentPosition;
    const Scacchiera saved = *savedPointer;
    constexpr int count = COST_POSITIONS;
    Scacchiera records[count];
    for (int i = 0; i < count; ++i) {
        // Each load starts from the caller's record, and the result is copied out, so the timed
        // loop only has to switch a pointer.
        currentPosition = savedPointer;
        loadFen(CostPositions[i]);
        records[i] = *currentPosition;
    }
    // Being volatile, the sum must really be written, which keeps the compiler from dropping the
    // evaluate calls as unused.
    volatile std::int32_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < count; ++i) {
            currentPosition = &records[i];
            sink = sink + evaluate(mainThread);
        }
    const auto stop = std::chrono::steady_clock::now();
    *savedPointer = saved;
    // The loads overwrote the caller's record, so its contents are put back as well as the
    // pointer, which must not stay on records: that array ends with this function.
    currentPosition = savedPointer;
    const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
    // With 1000 rounds, 14000 evaluations in 2800000 ns give 200.0. Zero or negative rounds give 0
    // instead of a division by zero.
    return rounds > 0 ? ns / (double(rounds) * count) : 0.0;
}

int benchProbes(const char* caseFile, double& wdlMicros, double& dtzMicros) {
    wdlMicros = dtzMicros = 0;
    std::FILE* f = std::fopen(caseFile, "r");
    if (!f) return 0;
    std::vector<Scacchiera> positions;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        // Cutting at the first comma leaves just the FEN; the expected values after it are not
        // compared.
        if (char* comma = std::strchr(line, ',')) *comma = 0;
        setStartPosition();
        if (loadFen(line)) positions.push_back(*currentPosition);
    }
    std::fclose(f);
    if (positions.empty()) return 0;

    // Probes run on a copy in PositionStack[0], so the vector's records stay unchanged between
    // passes and currentPosition never points into the vector, which is gone after the return.
    auto place = [](const Scacchiera& p) {
        PositionStack[0] = p;
        currentPosition = &PositionStack[0];
    };
    int success = 0;
    for (const Scacchiera& p : positions) {
        place(p);
        probeDtz(success);
        probeWdl(success);
    }
    const int passes = 10;
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    for (int k = 0; k < passes; ++k)
        for (const Scacchiera& p : positions) {
            // The copy made by place falls inside the timed span, here and in the DTZ loop, so
            // both averages include it.
            place(p);
            probeWdl(success);
        }
    auto middle = Clock::now();
    for (int k = 0; k < passes; ++k)
        for (const Scacchiera& p : positions) {
            place(p);
            probeDtz(success);
        }
    auto end = Clock::now();
    // 10 passes over 200 positions make 2000 probes of each kind, so 5000 microseconds give 2.5
    // per probe. The early return for an empty list keeps this above zero.
    const double probes = double(passes) * double(positions.size());
    wdlMicros = std::chrono::duration<double, std::micro>(middle - start).count() / probes;
    dtzMicros = std::chrono::duration<double, std::micro>(end - middle).count() / probes;
    return int(positions.size());
}

double firstLineMs(std::int32_t megabytes) {
    resizeHash(megabytes);
    if (hashTableEntries() == 0) return 0;
    engineParams.PostThinking = 0;
    const SearchLimits limits = searchBenchLimits(1);
    ColumnReporter reporter;
    double times[9];
    for (double& t : times) {
        // The board is reset before the clock starts. The measured time then covers the whole
        // depth 1 search, up to the return of think.
        setStartPosition();
        const auto start = std::chrono::steady_clock::now();
        think(limits, reporter);
        t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::sort(times, times + 9);
    // Of nine sorted times, index 4 has four on either side, so one slow run barely moves the
    // result.
    return times[4];
}

}  // namespace vendolino
