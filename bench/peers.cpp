// The side-by-side section: the peers' perft and search speed beside ours,
// each peer run as a shell command and read line by line.
#include "bench/peers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/helpers.h"

namespace vendolino {

namespace {

// Runs a shell command line and hands each output line, with its arrival
// time in seconds, to `line`. Returns the command's exit status or -1.
template <typename F>
int eachOutputLine(const std::string& command, F line) {
    std::FILE* f = ::popen(command.c_str(), "r");
    if (!f) return -1;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, f)) line(buf, wallSeconds());
    const int status = ::pclose(f);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr const char* STOCKFISH = "/usr/games/stockfish";
constexpr const char* SPEED_TOOL_NAME = "tools/search_speed.py";

// The six perft positions with a peer's bulk-counting perft, each timed
// from the answer before it to its own total line.
void peerPerft(const double (&perftSeconds)[BENCH_POSITIONS]) {
    std::printf("perft side by side (%s counts the last ply without making it)\n", STOCKFISH);
    if (!executable(STOCKFISH)) {
        std::printf("%s is not installed, skipped\n\n", STOCKFISH);
        return;
    }
    char script[] = "/tmp/vendolino-bench-uci-XXXXXX";
    const int fd = ::mkstemp(script);
    if (fd < 0) {
        std::printf("no scratch file, skipped\n\n");
        return;
    }
    std::string commands = "uci\nisready\n";
    for (const BenchRecord& r : BenchPositions)
        commands += std::string("position fen ") + r.fen + "\ngo perft " + std::to_string(r.depth) + "\n";
    commands += "quit\n";
    const bool written = ::write(fd, commands.data(), commands.size()) == ssize_t(commands.size());
    ::close(fd);
    double peerSeconds[BENCH_POSITIONS] = {};
    long long peerCounts[BENCH_POSITIONS] = {};
    int answered = 0;
    double mark = 0;
    if (written)
        eachOutputLine(std::string(STOCKFISH) + " < " + script + " 2>/dev/null", [&](const char* text, double t) {
            if (std::strncmp(text, "readyok", 7) == 0) mark = t;
            if (std::strncmp(text, "Nodes searched:", 15) == 0 && answered < BENCH_POSITIONS) {
                peerCounts[answered] = std::atoll(text + 15);
                peerSeconds[answered++] = t - mark;
                mark = t;
            }
        });
    ::unlink(script);
    if (answered < BENCH_POSITIONS) {
        std::printf("%s answered %d of %d positions, skipped\n\n", STOCKFISH, answered, BENCH_POSITIONS);
        return;
    }
    std::printf("%-3s %12s %11s %11s %8s\n", "#", "count", "ours s", "peer s", "ratio");
    double ours = 0, theirs = 0;
    bool complete = true;
    for (int i = 0; i < BENCH_POSITIONS; ++i) {
        const bool agree = peerCounts[i] == BenchPositions[i].expected;
        theirs += peerSeconds[i];
        if (perftSeconds[i] < 0) {
            complete = false;
            std::printf("%-3d %12lld %11s %11.3f %8s%s\n", i + 1, peerCounts[i], "-", peerSeconds[i], "-",
                        agree ? "" : "  count differs");
            continue;
        }
        ours += perftSeconds[i];
        std::printf("%-3d %12lld %11.3f %11.3f %8.2f%s\n", i + 1, peerCounts[i], perftSeconds[i], peerSeconds[i],
                    peerSeconds[i] > 0 ? perftSeconds[i] / peerSeconds[i] : 0.0, agree ? "" : "  count differs");
    }
    if (complete)
        std::printf("%-3s %12s %11.3f %11.3f %8.2f  (ours / peer)\n\n", "all", "", ours, theirs,
                    theirs > 0 ? ours / theirs : 0.0);
    else
        std::printf("%-3s %12s %11s %11.3f  (run the perft section for the ratio)\n\n", "all", "", "-", theirs);
}

// A peer's search speed as it prints it, by the shared speed tool: the
// mean of its positions' nodes per second, 0 when nothing was read.
double peerSearchSpeed(const std::string& tool, const std::string& engine, const char* options) {
    double sum = 0;
    int count = 0;
    eachOutputLine("python3 " + tool + " --depth 9 --cap 30 " + options + " '" + engine + "' 2>&1",
                   [&](const char* text, double) {
                       std::printf("    %s", text);
                       const char* nps = std::strstr(text, " nps ");
                       if (nps) {
                           sum += std::atof(nps + 5);
                           ++count;
                       }
                   });
    return count ? sum / count : 0;
}

// Search speed of the xboard peers beside the search benchmark's. The
// tool sends its moves without the usermove prefix and a one-move time
// control, so our engine is measured by the search section instead.
void peerSearch(double searchNps) {
    const char* env = std::getenv("VENDOLINO_SHARED");
    const std::string shared = env && *env ? env : "../shared";
    const std::string tool = shared + "/" + SPEED_TOOL_NAME;
    std::printf("search speed side by side, as each engine prints it\n");
    if (::access(tool.c_str(), R_OK) != 0) {
        std::printf("no %s, skipped\n\n", tool.c_str());
        return;
    }
    struct Peer {
        const char* name;
        const char* path;
        const char* options;
    };
    // Phalanx would answer the tool's positions from its book; learning off
    // keeps it from writing files.
    constexpr Peer Peers[] = {{"fairymax", "/usr/games/fairymax", ""},
                              {"phalanx", "/usr/games/phalanx", " -b- -l-"}};
    double speeds[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (!executable(Peers[i].path)) {
            std::printf("  %s is not installed, skipped\n", Peers[i].name);
            continue;
        }
        std::printf("  %s\n", Peers[i].name);
        speeds[i] = peerSearchSpeed(tool, std::string(Peers[i].path) + Peers[i].options, "");
    }
    std::printf("%-12s %14s %14s\n", "engine", "nodes/s", "ours / peer");
    if (searchNps > 0)
        std::printf("%-12s %14.0f\n", "vendolino", searchNps);
    else
        std::printf("%-12s %14s  (run the search section for the ratios)\n", "vendolino", "-");
    for (int i = 0; i < 2; ++i) {
        if (speeds[i] <= 0) {
            std::printf("%-12s %14s\n", Peers[i].name, "-");
            continue;
        }
        std::printf("%-12s %14.0f", Peers[i].name, speeds[i]);
        if (searchNps > 0)
            std::printf(" %14.2f\n", searchNps / speeds[i]);
        else
            std::printf(" %14s\n", "-");
    }
    std::printf("\n");
}

}  // namespace

int benchPeers(const double (&perftSeconds)[BENCH_POSITIONS], double searchNps) {
    peerPerft(perftSeconds);
    peerSearch(searchNps);
    return 0;
}

}  // namespace vendolino
