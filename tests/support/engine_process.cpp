// Child-process runner for the end-to-end tests.
#include "support/engine_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/spawn.h"

namespace vendolino::testing {

namespace {

// The folders made by this process, removed with their contents when it
// ends. Child processes leave through _exit and remove nothing.
std::vector<std::string>& scratchDirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

// Runs as an exit handler, where an escaping exception would end the program, so the error_code
// overload is used: a folder that cannot be removed is passed over and the loop goes on to the
// next.
void removeScratchDirs() {
    for (const auto& dir : scratchDirs()) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    scratchDirs().clear();
}

}  // namespace

// An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X characters in place,
// so it needs a writable, null-terminated copy of the template. Returns "" when no folder could be
// made.
std::string makeScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vendolino-test-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return "";
    // Registered once, with the first folder. The scratchDirs() call in the condition constructs
    // the static list before atexit runs; exit work goes in reverse order, so the handler still
    // finds the list alive.
    if (scratchDirs().empty()) std::atexit(removeScratchDirs);
    scratchDirs().push_back(buf.data());
    return buf.data();
}

void writeFile(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = !name.empty() && name[0] == '/' ? name : dir + "/" + name;
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The values are compared exactly: CI=1 or VENDOLINO_REQUIRE_SHARED=true does not count.
bool sharedRequired() {
    const char* ci = std::getenv("CI");
    const char* require = std::getenv("VENDOLINO_REQUIRE_SHARED");
    return (ci && std::strcmp(ci, "true") == 0) || (require && std::strcmp(require, "1") == 0);
}

std::string sharedDir() {
    struct stat st;
    if (stat(VENDOLINO_SHARED, &st) == 0 && S_ISDIR(st.st_mode)) return VENDOLINO_SHARED;
    // A fatal failure, so that a fixture which then skips in SetUp does not
    // run its test body (a skip with a failure beside it does not count as
    // a skip).
    if (sharedRequired())
        [] {
            // FAIL() returns without a value, which a function returning a string cannot do; the
            // lambda gives it a void function to leave, and control then reaches the return below.
            FAIL() << "the shared test data folder " << VENDOLINO_SHARED
                   << " is missing, and this run needs it (CI=true or VENDOLINO_REQUIRE_SHARED=1)";
        }();
    return "";
}

std::string sharedPath(const std::string& relative) {
    const std::string dir = sharedDir();
    // sharedDir has already reported the failure if the run needs the folder.
    if (dir.empty()) return "";
    const std::string path = dir + "/" + relative;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return path;
    if (sharedRequired()) [&] { FAIL() << path << " is missing from the shared test data folder"; }();
    return "";
}

// A single poll loop feeds input and drains both outputs, so neither side can block forever on a
// full pipe. If a pipe or the child cannot be made, the result keeps status -1.
EngineRun runEngine(const std::string& dir, const std::string& input, double timeoutSeconds,
                    const std::vector<std::string>& env, const std::vector<std::string>& args) {
    EngineRun run;
    int in[2], out[2], err[2];
    if (!openPipe(in)) return run;
    if (!openPipe(out)) {
        for (int fd : in) close(fd);
        return run;
    }
    if (!openPipe(err)) {
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        return run;
    }
    // Writing to an engine that has already ended then gives an error from write instead of
    // killing the test program.
    signal(SIGPIPE, SIG_IGN);
    ChildLaunch launch;
    launch.argv = {VENDOLINO_BINARY};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.dir = dir;
    launch.env = env;
    launch.in = in[0];
    launch.out = out[1];
    launch.err = err[1];
    const pid_t pid = spawnChild(launch);
    // The parent must drop the child's ends: while it held a write end of out or err itself, that
    // pipe would never report its end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        for (int fd : {in[1], out[0], err[0]}) close(fd);
        return run;
    }
    // POLLOUT promises only some room, so a blocking write of a long input could stall here while
    // the engine waits for its output to be read.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    bool inOpen = true;
    if (input.empty()) {
        close(in[1]);
        inOpen = false;
    }
    bool outOpen = true, errOpen = true;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(long(timeoutSeconds * 1000));
    char buf[65536];
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int n = 0, outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) { fds[n] = {out[0], POLLIN, 0}; outIdx = n++; }
        if (errOpen) { fds[n] = {err[0], POLLIN, 0}; errIdx = n++; }
        if (inOpen) { fds[n] = {in[1], POLLOUT, 0}; inIdx = n++; }
        // Waits at most 100 ms, or less near the deadline: with 30 ms left it waits 30. An
        // interrupted poll starts the round again, deadline check included.
        if (poll(fds, nfds_t(n), int(left < 100 ? left : 100)) < 0) continue;
        auto drain = [&](int idx, int fd, std::string& dst, bool& open) {
            // A hang-up may arrive without POLLIN, and unread data may remain behind it, so the
            // stream is closed only when read returns no bytes.
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0) {
                dst.append(buf, size_t(r));
            } else {
                open = false;
                close(fd);
            }
        };
        drain(outIdx, out[0], run.out, outOpen);
        drain(errIdx, err[0], run.err, errOpen);
        if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(in[1], input.data() + written, input.size() - written);
            if (w > 0) written += size_t(w);
            // EAGAIN keeps the position for the next round; any other error gives up the remaining
            // input, while output is still collected.
            if (w < 0 && errno != EAGAIN) written = input.size();
            if (written >= input.size()) {
                close(in[1]);
                inOpen = false;
            }
        }
    }
    // Input can still be open after a timeout or when the engine closed its outputs early; closing
    // it before waitpid lets an engine still reading see the end of input.
    if (inOpen) close(in[1]);
    if (outOpen) close(out[0]);
    if (errOpen) close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // An engine killed at the deadline by SIGKILL (9) gives 128 + 9 = 137.
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
    return run;
}

ProgramRun runWithArgs(const std::string& dir, const std::vector<std::string>& args,
                       const std::string& input, double seconds) {
    // timedOut is not carried over, so a caller sees a timeout through the status.
    const EngineRun r = runEngine(dir, input, seconds, {}, args);
    return ProgramRun{r.out, r.err, r.status};
}

}  // namespace vendolino::testing
