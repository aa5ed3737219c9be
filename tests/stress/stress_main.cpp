// vendolino_stress: runs seeded protocol sessions against the built engine
// and prints what they sent, found and measured.
//
//   vendolino_stress --engine PATH [--first S] [--sessions N | --seconds T]
//                    [--jobs J] [--syzygy DIR] [--strict] [--slow F]
//   vendolino_stress --engine PATH --seed S     (one session, its transcript)
//
// Even seeds speak UCI, odd ones xboard. A session sends the same lines for
// the same seed (the moments vary, and so do the engine's moves and the
// moves that follow them). Exit status 1 when a session found a fault that
// is not a known one (any fault with --strict).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/attacks.h"
#include "tests/stress/stress.h"

namespace vendolino::stress {
namespace {

// Turns the command line into stress sessions, and their findings into a report and an exit
// status. main fills Args and either runs a single seed in this process, printing its transcript
// even when it passes, or hands over to runMany, which forks workers that divide the seeds by
// stride. A session gets its own scratch folder and random stream and adds its findings to the
// Stats its caller passes in. Memory is not shared after the fork, so workers hand their Stats
// back as text files, which the parent merges once it has waited for them.
struct Args {
    std::string engine, syzygy;
    long first = 1, sessions = 0, seed = -1;
    double seconds = 0, slow = 1, exitSeconds = 5;
    int jobs = 1;
    bool strict = false;
};

// Written as vendolino.ini into the fresh folder of each session, so no settings carry over from
// one session to the next.
const char* const EngineIni =
    "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n";

std::string scratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vendolino-stress-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    // mkdtemp replaces the X's in place, so it needs a writable buffer with its own terminating
    // null rather than the string's constant data.
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? buf.data() : "";
}

std::string replayCommand(const Args& a, long seed) {
    std::string cmd = std::filesystem::absolute("/proc/self/exe").string();
    // readlink adds no terminating null. The zeroed buffer and the size less one guarantee it, and
    // the link's own path stays as the fallback when the call fails.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) cmd = self;
    cmd += " --engine " + a.engine + " --seed " + std::to_string(seed);
    if (!a.syzygy.empty()) cmd += " --syzygy " + a.syzygy;
    if (a.slow != 1) cmd += " --slow " + std::to_string(a.slow);
    return cmd;
}

// One session; true when it found nothing that fails the run.
bool runSession(const Args& a, long seed, Stats& stats, bool showTranscript) {
    SessionSetup setup;
    setup.binary = a.engine;
    setup.seed = std::uint64_t(seed);
    setup.syzygy = a.syzygy;
    setup.exitSeconds = a.exitSeconds * a.slow;
    setup.slowFactor = a.slow;
    Checker check(setup, stats);
    const std::string dir = scratchDir();
    std::ofstream(dir + "/vendolino.ini") << EngineIni;
    Rng rng{std::uint64_t(seed)};
    // Parity picks the protocol, so an even --jobs keeps each worker on one of them: with --first
    // 1 --jobs 2, worker 0 runs seeds 1, 3, 5 in xboard and worker 1 runs 2, 4, 6 in UCI.
    const bool uci = seed % 2 == 0;
    std::string transcript;
    {
        // The inner block ends the link's life before the scratch folder is removed below, so the
        // transcript has to be copied out first.
        EngineLink engine;
        if (!engine.start(a.engine, dir)) check.violation("no-start", "the engine did not start");
        else if (uci) runUciSession(engine, rng, check);
        else runXboardSession(engine, rng, check);
        transcript = engine.transcript();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    ++stats.sessions;
    bool failing = check.failed();
    // failed() leaves known faults out, but notes() is not filtered here: in strict mode one
    // non-empty note is enough to fail the session.
    if (a.strict)
        for (const std::string& n : check.notes()) failing = failing || !n.empty();
    if (failing || showTranscript) {
        std::printf("==== seed %ld (%s): %s\n%s", seed, uci ? "UCI" : "xboard",
                    failing ? "FAILED" : "passed", transcript.c_str());
        for (const std::string& n : check.notes()) std::printf("  violation %s\n", n.c_str());
        std::printf("  replay: %s\n\n", replayCommand(a, seed).c_str());
        std::fflush(stdout);
    }
    if (failing) stats.failedSeeds.push_back(std::to_string(seed));
    return !failing;
}

// Nearest-rank percentile on a copy, so the caller's samples keep their order. With 10 samples, p
// = 0.5 gives ceil(5) - 1 = index 4, the fifth smallest, and p = 0.99 gives ceil(9.9) - 1 = index
// 9, the largest.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::size_t(std::ceil(p * double(v.size()))) - (p > 0 ? 1 : 0);
    return v[std::min(i, v.size() - 1)];
}

void printSummary(const Stats& st, bool strict) {
    std::printf("\nsessions %ld  commands %ld  UCI searches %ld  xboard moves %ld\n", st.sessions,
                st.commands, st.searches, st.xboardMoves);
    std::printf("%-26s %8s %9s %10s\n", "violation", "count", "sessions", "first seed");
    if (st.violations.empty()) std::printf("%-26s %8s\n", "(none)", "-");
    for (const auto& [kind, n] : st.violations) {
        const char* item = nullptr;
        const bool known = knownFault(kind, &item);
        const std::string note = known ? std::string("  expected, ") + item + (strict ? ", strict" : "") : "";
        std::printf("%-26s %8ld %9ld %10ld%s\n", kind.c_str(), n, st.kindSessions.at(kind),
                    st.kindSeed.at(kind), note.c_str());
    }
    std::printf("%-10s %8s %9s %9s %9s\n", "latency", "samples", "p50 ms", "p99 ms", "max ms");
    // A fixed list rather than the map's keys, so a measure without samples still gets its row,
    // with zeros.
    for (const char* what : {"isready", "stop", "ping", "?"}) {
        const auto it = st.latency.find(what);
        const std::vector<double> none;
        const std::vector<double>& v = it == st.latency.end() ? none : it->second;
        std::printf("%-10s %8zu %9.1f %9.1f %9.1f\n", what, v.size(), percentile(v, 0.5),
                    percentile(v, 0.99), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()));
    }
    if (!st.failedSeeds.empty()) {
        std::printf("failing seeds:");
        for (const auto& s : st.failedSeeds) std::printf(" %s", s.c_str());
        std::printf("\n");
    }
}

// Sessions first, first + jobs, ... on each of jobs worker processes,
// until the count or the time is used up.
int runMany(const Args& a) {
    const std::string dir = scratchDir();
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> workers;
    for (int j = 0; j < a.jobs; ++j) {
        const pid_t pid = fork();
        if (pid == 0) {
            Stats st;
            // k is an offset from --first. With 3 jobs and 7 sessions, worker 0 takes 0, 3, 6,
            // worker 1 takes 1, 4 and worker 2 takes 2, 5, so no seed runs twice.
            for (long k = j;; k += a.jobs) {
                if (a.sessions > 0 && k >= a.sessions) break;
                // The time is looked at only between sessions, so one that has begun runs to its
                // end and the total can exceed --seconds. When --sessions is given too, the limit
                // reached first ends the worker.
                if (a.seconds > 0 &&
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > a.seconds)
                    break;
                runSession(a, a.first + k, st, false);
            }
            // The temporary stream closes at the end of this statement, so the file is complete
            // before _exit, which flushes nothing. Standard output needs its own flush for the
            // same reason.
            std::ofstream(dir + "/worker" + std::to_string(j)) << st.serialise();
            std::fflush(stdout);
            _exit(0);
        }
        workers.push_back(pid);
    }
    Stats all;
    for (int j = 0; j < a.jobs; ++j) {
        int status = 0;
        // The file is read only after its worker has ended, or it could still be missing or half
        // written.
        waitpid(workers[size_t(j)], &status, 0);
        std::ifstream f(dir + "/worker" + std::to_string(j));
        std::stringstream s;
        s << f.rdbuf();
        all.merge(Stats::parse(s.str()));
        // A worker that died took its sessions' figures with it.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("worker %d of the driver ended with status %d\n", j, status);
            ++all.violations["driver-crash"];
            all.failedSeeds.push_back("worker" + std::to_string(j));
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    printSummary(all, a.strict);
    return all.failedSeeds.empty() ? 0 : 1;
}

}  // namespace
}  // namespace vendolino::stress

int main(int argc, char** argv) {
    using namespace vendolino::stress;
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        // The one flag without a value, so it must be handled before the index moves past the next
        // argument.
        if (arg == "--strict") { a.strict = true; continue; }
        ++i;
        if (arg == "--engine") a.engine = value;
        else if (arg == "--seed") a.seed = std::atol(value);
        else if (arg == "--first") a.first = std::atol(value);
        else if (arg == "--sessions") a.sessions = std::atol(value);
        else if (arg == "--seconds") a.seconds = std::atof(value);
        else if (arg == "--jobs") a.jobs = std::max(1, std::atoi(value));
        else if (arg == "--syzygy") a.syzygy = value;
        else if (arg == "--slow") a.slow = std::max(1.0, std::atof(value));
        else {
            std::fprintf(stderr, "vendolino_stress: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    // A negative seed means that none was given, so seed 0 is a valid choice for a single run.
    if (a.engine.empty() || (a.seed < 0 && a.sessions <= 0 && a.seconds <= 0)) {
        std::fprintf(stderr,
                     "usage: vendolino_stress --engine PATH (--seed S | [--first S] --sessions N | --seconds T)\n"
                     "       [--jobs J] [--syzygy DIR] [--slow FACTOR] [--strict]\n");
        return 2;
    }
    // Made absolute so that the path in a printed replay command holds from whatever directory it
    // is run.
    a.engine = std::filesystem::absolute(a.engine).string();
    // Done before the fork in runMany, so the workers inherit the filled tables.
    vendolino::initAttackTables();
    if (a.seed >= 0) {
        Stats st;
        const bool ok = runSession(a, a.seed, st, true);
        printSummary(st, a.strict);
        return ok ? 0 : 1;
    }
    return runMany(a);
}
