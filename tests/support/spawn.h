// Starting an engine on two pipes, as a GUI does: its standard input, and
// its standard output with standard error merged into it.
#pragma once

#include <signal.h>
#include <unistd.h>

namespace vendolino::testing {

// The child's pid (-1 when it could not be made); toEngine and fromEngine
// are the parent's ends. The engine runs in dir.
inline pid_t spawnEngine(const char* binary, const char* dir, int& toEngine, int& fromEngine) {
    int in[2], out[2];
    if (pipe(in) || pipe(out)) return -1;
    signal(SIGPIPE, SIG_IGN);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        if (chdir(dir) != 0) _exit(126);
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toEngine = in[1];
    fromEngine = out[0];
    return pid;
}

}  // namespace vendolino::testing
