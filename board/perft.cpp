// Perft and the console benchmark.
#include "board/perft.h"

#include <cstdio>
#include <ctime>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"

namespace vendolino {

const BenchRecord BenchPositions[BENCH_POSITIONS] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7, 178633661},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6, 706045033},
    {"rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R w KQkq - 0 6", 3, 53392},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551},
};

namespace {

// Every move of the two lists in the search's order: captures highest
// score first, then the quiet moves from the end. visit(m) makes m, tests
// it and takes it back; the sum of what it returns is the count.
template <class Visit>
inline std::uint64_t eachMove(CaptureList& captures, MoveList& quiets, Visit visit) {
    std::uint64_t sum = 0;
    while (captures.count > 0) {
        const Mossa m = pickCapture(captures);
        --captures.count;
        sum += visit(m);
    }
    while (quiets.count > 0) sum += visit(quiets.moves[--quiets.count]);
    return sum;
}

// On the game's stack, named directly: the compiler then knows where the
// stack record lives, and the stores into the position records do not make
// it read the stack's fields again.
__attribute__((flatten)) std::uint64_t perftFrom(std::uint32_t depth) {
    CaptureList captures;
    MoveList quiets;
    captures.count = 0;
    quiets.count = 0;
    genCaptures(gameStack.pos, captures);
    genQuiet(gameStack.pos, quiets);
    if (depth == 1) {
        // The last ply: every move is made and tested, and counted when legal.
        return eachMove(captures, quiets, [](Mossa m) {
            makeMove(gameStack, m);
            const std::uint64_t legal = oppKingAttacked(gameStack.pos) == 0;
            takeBack(gameStack);
            return legal;
        });
    }
    return eachMove(captures, quiets, [depth](Mossa m) {
        makeMove(gameStack, m);
        const std::uint64_t n = oppKingAttacked(gameStack.pos) ? 0 : perftFrom(depth - 1);
        takeBack(gameStack);
        return n;
    });
}

double processorMs() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

}  // namespace

std::uint64_t perft(std::uint32_t depth) { return depth == 0 ? 1 : perftFrom(depth); }

void runBenchmark() {
    std::printf("Running benchmark. . .\n");
    std::fflush(stdout);
    const double start = processorMs();
    std::uint64_t total = 0;
    for (const BenchRecord& r : BenchPositions) {
        std::fflush(stdout);
        setStartPosition();
        loadFen(r.fen);
        const std::uint64_t n = r.depth == 0 ? 1 : perft(std::uint32_t(r.depth));
        total += n;
        std::printf("Expected value:         %10lld\n", static_cast<long long>(r.expected));
        std::printf("Calculated value:       %10lld\n\n", static_cast<long long>(n));
    }
    const double seconds = (processorMs() - start) / 1000.0;
    const double rate = seconds > 0 ? double(total) / seconds : 0.0;
    std::printf("\n");
    std::printf("Total nodes:            %10ld \n", static_cast<long>(total));
    std::printf("Raw nodes per second:   %10d\n", static_cast<int>(static_cast<std::int64_t>(rate)));
    std::printf("Total elapsed time:     %10.2f\n", seconds);
    std::fflush(stdout);
}

}  // namespace vendolino
