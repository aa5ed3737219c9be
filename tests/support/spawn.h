// Starting a child process for the tests: the engine on pipes, as a GUI
// does, or a client or tool with its output in a log.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vendolino::testing {

struct ChildLaunch {
    // argv[0] is the program: a path, or a name looked up on PATH.
    std::vector<std::string> argv;
    // The child's working folder; empty keeps the parent's.
    std::string dir;
    // "NAME=value" sets a variable in the child, a bare "NAME" removes it.
    std::vector<std::string> env;
    // The child's standard input, output and error; -1 keeps the parent's.
    int in = -1, out = -1, err = -1;
};

// A pipe whose two ends close in a child at its exec, so that a child
// holds only the ends it is given as its standard streams (and a reader
// sees the end of a pipe when that child, not every child, is gone).
inline bool openPipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0; }

// The child's pid, or -1 when it could not be made. A child that cannot
// enter its folder ends with status 126, one whose program cannot run
// with 127.
inline pid_t spawnChild(const ChildLaunch& launch) {
    std::vector<char*> argv;
    for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (launch.in >= 0) dup2(launch.in, 0);
    if (launch.out >= 0) dup2(launch.out, 1);
    if (launch.err >= 0) dup2(launch.err, 2);
    if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) _exit(126);
    for (const auto& e : launch.env) {
        if (e.find('=') == std::string::npos)
            unsetenv(e.c_str());
        else
            putenv(strdup(e.c_str()));
    }
    execvp(argv[0], argv.data());
    _exit(127);
}

// The engine binary run in dir on two pipes: its standard input, and its
// standard output with standard error merged into it. The child's pid (-1
// when it could not be made, with no descriptor left open); toEngine and
// fromEngine are the parent's ends.
inline pid_t spawnEngine(const char* binary, const char* dir, int& toEngine, int& fromEngine) {
    int in[2], out[2];
    if (!openPipe(in)) return -1;
    if (!openPipe(out)) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    signal(SIGPIPE, SIG_IGN);
    ChildLaunch launch;
    launch.argv = {binary};
    launch.dir = dir;
    launch.in = in[0];
    launch.out = launch.err = out[1];
    const pid_t pid = spawnChild(launch);
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return -1;
    }
    toEngine = in[1];
    fromEngine = out[0];
    return pid;
}

}  // namespace vendolino::testing
