// The benchmark command: speed figures of the engine's parts, printed as
// tables. Not a test; scripts/bench.sh builds it in Release and runs it.
// Usage: vendolino_bench [section ...]   (no section: all of them)
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/costs.h"
#include "bench/helpers.h"
#include "bench/multipv.h"
#include "bench/peers.h"
#include "bench/threads.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/perft.h"
#include "config/runtime.h"
#include "eval/pawns.h"
#include "frontend/columns.h"
#include "search/limits.h"
#include "shell/searchbench.h"
#include "tablebase/registry.h"

namespace {

using namespace vendolino;

// Figures kept for the side-by-side section: our perft seconds per
// position (negative when not run) and the search benchmark's speed.
double perftSeconds[BENCH_POSITIONS] = {-1, -1, -1, -1, -1, -1};
double searchNps = 0;

// The engine binary next to this command, or VENDOLINO_ENGINE.
std::string engineCommand;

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
        perftSeconds[i] = seconds;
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

// Seconds of the search benchmark's positions, each measured from the
// report of the one before it.
struct SearchTiming {
    double mark;
    double seconds;
};

void reportSearchPosition(const SearchBenchPosition& b, std::uint64_t nodes, void* context) {
    SearchTiming& timing = *static_cast<SearchTiming*>(context);
    const double now = wallSeconds();
    const double taken = now - timing.mark;
    timing.mark = now;
    timing.seconds += taken;
    // The time the position took to reach its depth.
    std::printf("depth %2d  nodes %12llu  %7.3f s  %s\n", b.depth, static_cast<unsigned long long>(nodes), taken,
                b.fen);
}

// Fixed-depth searches: the node-count signature and the speed.
int benchSearch() {
    setUpSearchBench();
    std::printf("Running search benchmark. . .\n");
    const double start = wallSeconds();
    SearchTiming timing{start, 0};
    ColumnReporter reporter;
    const std::uint64_t nodes = runSearchBench(reporter, reportSearchPosition, &timing);
    const double seconds = wallSeconds() - start;
    std::printf("\nSearch nodes:           %12llu\n", static_cast<unsigned long long>(nodes));
    std::printf("Search nodes per second: %11.0f\n", timing.seconds > 0 ? double(nodes) / timing.seconds : 0.0);
    std::printf("Search time:            %12.2f\n", timing.seconds);
    std::fflush(stdout);
    searchNps = seconds > 0 ? double(nodes) / seconds : 0;
    std::printf("\n");
    return 0;
}

// Cost of the evaluation without a pawn table and with a warm one.
int benchEvaluation() {
    constexpr int Rounds = 100000;
    constexpr std::uint64_t Entries = 43690;  // 1 MB
    hashPawn* const savedTable = pawnHashTable;
    const std::uint64_t savedCount = pawnHashCount;
    std::printf("evaluation (single thread, %d middlegame and endgame positions x %d)\n", COST_POSITIONS,
                Rounds);
    std::printf("%-16s %12s\n", "pawn hash", "ns/evaluate");
    pawnHashTable = nullptr;
    pawnHashCount = 0;
    std::printf("%-16s %12.1f\n", "none", evaluationCostNs(Rounds));
    hashPawn* const table = static_cast<hashPawn*>(std::calloc(Entries, sizeof(hashPawn)));
    if (table) {
        pawnHashTable = table;
        pawnHashCount = Entries;
        std::printf("%-16s %12.1f\n", "1 MB, warm", evaluationCostNs(Rounds));
    }
    std::printf("\n");
    std::fflush(stdout);
    std::free(table);
    pawnHashTable = savedTable;
    pawnHashCount = savedCount;
    return 0;
}


// The engine binary started in folder on two pipes, its standard input
// and its standard output; toEngine and fromEngine are the bench's ends.
// The child's pid, or -1 (with no descriptor left open) when it could not
// be made.
pid_t startEngine(const char* folder, int& toEngine, int& fromEngine) {
    int in[2], out[2];
    if (::pipe(in) != 0) return -1;
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        if (::chdir(folder) != 0) ::_exit(127);
        ::execl(engineCommand.c_str(), engineCommand.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return -1;
    }
    toEngine = in[1];
    fromEngine = out[0];
    return pid;
}

// Waits up to tries times 10 ms for the engine to end, then kills it.
void reapEngine(pid_t pid, int tries) {
    int status = 0;
    for (int i = 0; i < tries && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(10000);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

// Milliseconds from starting the engine to its first prompt, once; a
// negative value when it did not start or never showed the prompt.
double promptMs(const char* folder) {
    const double start = wallSeconds();
    int toChild = -1, fromChild = -1;
    const pid_t pid = startEngine(folder, toChild, fromChild);
    if (pid < 0) return -1;
    double ms = -1;
    const char* prompt = "console mode...";
    std::string seen;
    char buf[512];
    pollfd pfd{fromChild, POLLIN, 0};
    while (ms < 0 && wallSeconds() - start < 10 && ::poll(&pfd, 1, 10000) > 0) {
        const ssize_t n = ::read(fromChild, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, std::size_t(n));
        if (seen.find(prompt) != std::string::npos) ms = (wallSeconds() - start) * 1000.0;
    }
    const char quit[] = "quit\n";
    if (::write(toChild, quit, sizeof quit - 1) < 0) ::kill(pid, SIGKILL);
    ::close(toChild);
    ::close(fromChild);
    reapEngine(pid, 500);
    return ms;
}

// The engine binary and a fresh scratch folder for a section that starts
// the engine; false, with the reason printed, when either is missing.
bool engineAndScratch(char* folder) {
    if (!executable(engineCommand.c_str())) {
        std::printf("no engine binary at %s, skipped\n\n", engineCommand.c_str());
        return false;
    }
    if (!::mkdtemp(folder)) {
        std::printf("no scratch folder, skipped\n\n");
        return false;
    }
    return true;
}

// Start-up of the engine binary to its first prompt, in a scratch folder
// without a settings file (defaults), median of nine starts.
int benchStartup() {
    std::printf("engine start-up to the first prompt\n");
    char folder[] = "/tmp/vendolino-bench-XXXXXX";
    if (!engineAndScratch(folder)) return 0;
    double times[9];
    int got = 0;
    for (double& t : times) {
        t = promptMs(folder);
        if (t >= 0) ++got;
    }
    ::rmdir(folder);
    if (got < 9) {
        std::printf("the engine did not show its prompt (%d of 9 starts)\n\n", got);
        return 0;
    }
    std::sort(times, times + 9);
    std::printf("%s  median %.2f ms (min %.2f, max %.2f)\n\n", engineCommand.c_str(), times[4], times[0],
                times[8]);
    return 0;
}

// A UCI session with the engine binary for the uci section: lines in,
// lines out with their arrival times.
class UciPipe {
public:
    bool start(const char* folder) {
        pid_ = startEngine(folder, to_, from_);
        return pid_ > 0;
    }

    ~UciPipe() {
        if (to_ >= 0) {
            send("quit");
            ::close(to_);
        }
        if (from_ >= 0) ::close(from_);
        if (pid_ > 0) reapEngine(pid_, 300);
    }

    void send(const char* line) {
        const std::string text = std::string(line) + "\n";
        if (::write(to_, text.data(), text.size()) < 0) return;
    }

    // Seconds on the wall clock when a line beginning with prefix arrives,
    // or a negative value after timeout seconds.
    double waitFor(const char* prefix, double timeout) {
        const double deadline = wallSeconds() + timeout;
        for (;;) {
            std::size_t nl;
            while ((nl = pending_.find('\n')) != std::string::npos) {
                const std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                if (line.rfind(prefix, 0) == 0) return lastRead_;
            }
            const double left = deadline - wallSeconds();
            if (left <= 0) return -1;
            pollfd pfd{from_, POLLIN, 0};
            if (::poll(&pfd, 1, int(left * 1000) + 1) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(from_, buf, sizeof buf);
            if (n <= 0) return -1;
            lastRead_ = wallSeconds();
            pending_.append(buf, std::size_t(n));
        }
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_;
    double lastRead_ = 0;
};

// UCI answers while a search runs: isready to readyok, and stop to
// bestmove, in milliseconds over rounds of an infinite search of the
// initial position (each stopped after its fourth iteration or later).
int benchUci() {
    std::printf("UCI answers during a search (engine binary)\n");
    char folder[] = "/tmp/vendolino-bench-XXXXXX";
    if (!engineAndScratch(folder)) return 0;
    constexpr int ROUNDS = 15, READY_PER_ROUND = 4;
    std::vector<double> ready, stop;
    {
        UciPipe uci;
        if (uci.start(folder)) {
            uci.send("uci");
            uci.send("setoption name Hash value 16");
            uci.send("isready");
            if (uci.waitFor("readyok", 10) > 0) {
                for (int r = 0; r < ROUNDS; ++r) {
                    uci.send(r % 2 ? "position startpos moves e2e4 e7e5 g1f3" : "position startpos");
                    uci.send("go infinite");
                    if (uci.waitFor("info depth 4 ", 20) < 0) break;
                    for (int k = 0; k < READY_PER_ROUND; ++k) {
                        const double sent = wallSeconds();
                        uci.send("isready");
                        const double got = uci.waitFor("readyok", 5);
                        if (got < 0) break;
                        ready.push_back((got - sent) * 1000.0);
                        ::usleep(20000);
                    }
                    const double sent = wallSeconds();
                    uci.send("stop");
                    const double got = uci.waitFor("bestmove", 5);
                    if (got < 0) break;
                    stop.push_back((got - sent) * 1000.0);
                }
            }
        }
    }
    ::rmdir(folder);
    if (ready.empty() || stop.empty()) {
        std::printf("the engine did not answer in UCI mode, skipped\n\n");
        return 0;
    }
    auto show = [](const char* what, std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        std::printf("%-20s %3zu times  median %7.3f ms  max %7.3f ms\n", what, v.size(), v[v.size() / 2],
                    v.back());
    };
    show("isready -> readyok", ready);
    show("stop -> bestmove", stop);

    // The command line's benchmark, as testing frameworks run it.
    unsigned long long nodes = 0, nps = 0;
    if (std::FILE* f = ::popen((engineCommand + " bench 2>/dev/null").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) std::sscanf(line, "%llu nodes %llu nps", &nodes, &nps);
        ::pclose(f);
    }
    std::printf("%-20s %llu nodes %llu nps", "vendolino bench", nodes, nps);
    if (searchNps > 0) std::printf("  (search section %.0f nps)", searchNps);
    std::printf("\n\n");
    return 0;
}

// The side-by-side section, with the figures the perft and search
// sections left (none when they did not run).
int benchPeerFigures() { return benchPeers(perftSeconds, searchNps); }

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

// A short run of the hot paths for profile-guided builds: the perft
// positions one ply short of their full depth, the search benchmark and
// the evaluation. Counts are not checked.
int benchTrain() {
    for (int i = 0; i < BENCH_POSITIONS; ++i) {
        const BenchRecord& r = BenchPositions[i];
        setStartPosition();
        if (loadFen(r.fen) && r.depth > 1) perft(std::uint32_t(r.depth - 1));
    }
    ColumnReporter reporter;
    runSearchBench(reporter);
    evaluationCostNs(20000);
    std::printf("training run done\n");
    return 0;
}

struct Section {
    const char* name;
    int (*run)();
    bool inAll;  // run when no section is named
};

// Later parts of the engine add their sections here.
constexpr Section Sections[] = {
    {"perft", benchPerft, true},
    {"eval", benchEvaluation, true},
    {"search", benchSearch, true},
    {"threads", benchThreads, true},
    {"multipv", benchMultiPV, true},
    {"hashclear", benchHashClear, true},
    {"tablebase", benchTablebase, true},
    {"startup", benchStartup, true},
    {"uci", benchUci, true},
    {"peers", benchPeerFigures, true},
    {"train", benchTrain, false},
};

}  // namespace

int main(int argc, char** argv) {
    initAttackTables();
    // A peer that ends early must not end the benchmark.
    ::signal(SIGPIPE, SIG_IGN);
    const char* engine = std::getenv("VENDOLINO_ENGINE");
    if (engine && *engine) {
        engineCommand = engine;
    } else {
        const std::string self = argv[0];
        const std::size_t slash = self.rfind('/');
        engineCommand = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/vendolino";
    }
    // The engine runs in scratch folders: its path must not be relative.
    if (char* full = ::realpath(engineCommand.c_str(), nullptr)) {
        engineCommand = full;
        std::free(full);
    }
    std::printf("vendolino benchmark: %u hardware threads\n\n", std::thread::hardware_concurrency());
    int failures = 0;
    for (const Section& s : Sections) {
        bool wanted = argc < 2 && s.inAll;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], s.name) == 0;
        if (wanted) failures += s.run();
    }
    return failures ? 1 : 0;
}
