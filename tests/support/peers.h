// Peers and runners the real-client tests start beside the engine: Stockfish
// from the Debian package, shell commands run in a scratch folder, and the
// parallel jobs a test may take.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace vendolino::testing {

inline const char* const Stockfish = "/usr/games/stockfish";

// Stockfish from the Debian package, installed when it is missing.
inline bool haveStockfish() {
    if (access(Stockfish, X_OK) == 0) return true;
    const int rc = std::system("apt-get install -y -qq --no-install-recommends stockfish >/dev/null 2>&1");
    (void)rc;
    return access(Stockfish, X_OK) == 0;
}

// Run a shell command in dir; its exit status and what it printed.
inline int runIn(const std::string& dir, const std::string& command, std::string& output) {
    const std::string full = "cd '" + dir + "' && " + command + " 2>&1";
    std::FILE* f = popen(full.c_str(), "r");
    if (!f) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) output.append(buf, n);
    const int st = pclose(f);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Parallel games or processes a test may run: VENDOLINO_JOBS (default 4),
// at most 4 and never more than the machine's cores.
inline int jobs() {
    const char* j = std::getenv("VENDOLINO_JOBS");
    int n = j && *j ? std::atoi(j) : 4;
    const int cores = int(std::thread::hardware_concurrency());
    if (cores > 0 && n > cores) n = cores;
    return n < 1 ? 1 : n > 4 ? 4 : n;
}

}  // namespace vendolino::testing
