// The command line of the built engine: bench, --help, --version, an
// argument it does not know, and help at the first prompt.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "uci/uci_session.h"

using vendolino::testing::ScratchDir;

namespace {

struct ProgramRun {
    std::string out, err;
    int status = -1;
};

// The engine with arguments in dir, input on its standard input.
ProgramRun runWithArgs(const std::string& dir, const std::vector<std::string>& args,
                const std::string& input = "", double seconds = 120) {
    ProgramRun run;
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return run;
    // The engine may exit before it reads its input (--version does): the
    // write then fails with EPIPE instead of ending the test program.
    signal(SIGPIPE, SIG_IGN);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv = {const_cast<char*>(VENDOLINO_BINARY)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VENDOLINO_BINARY, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t r = read(fds[i].fd, buf, sizeof buf);
            if (r <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? run.out : run.err).append(buf, std::size_t(r));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int st = 0;
    if (open > 0) kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return run;
}

// The search benchmark, with no settings file in the folder: its lines,
// then the node total (the search's signature) and the speed.
TEST(CommandLine, BenchPrintsTheSignatureLast) {
    ScratchDir dir("");
    const ProgramRun r = runWithArgs(dir.path(), {"bench"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::smatch m;
    const std::regex last("\\n([0-9]+) nodes ([0-9]+) nps\\n$");
    ASSERT_TRUE(std::regex_search(r.out, m, last)) << r.out;
    EXPECT_EQ(m[1].str(), "7710642");
    EXPECT_GT(std::stoll(m[2].str()), 0);
    // One line per position before it.
    const std::regex position("\\ndepth ");
    EXPECT_EQ(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), position),
                            std::sregex_iterator()),
              12)
        << r.out;
}

TEST(CommandLine, HelpVersionAndUnknownArguments) {
    ScratchDir dir;
    const ProgramRun help = runWithArgs(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"usage: vendolino", "xboard", "uci", "console", "vendolino.ini", "bench"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word << "\n" << help.out;
    // It answers and ends: no banner, no prompt.
    EXPECT_EQ(help.out.find("enter 'console'"), std::string::npos) << help.out;

    const ProgramRun version = runWithArgs(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vendolino 0.12\n");

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--frobnicate"}, {"bench", "extra"}, {"uci"}, {"-h"}}) {
        const ProgramRun bad = runWithArgs(dir.path(), args, "quit\n");
        EXPECT_EQ(bad.status, 2) << args[0];
        EXPECT_EQ(bad.out, "") << args[0];
        EXPECT_EQ(bad.err, "usage: vendolino [bench | --help | --version]\n") << args[0];
    }
}

// help at the first prompt prints the same text and keeps waiting for a
// mode; the banner and prompt are not repeated.
TEST(CommandLine, HelpAtTheFirstPrompt) {
    ScratchDir dir;
    const ProgramRun usage = runWithArgs(dir.path(), {"--help"});
    const ProgramRun r = runWithArgs(dir.path(), {}, "help\nuci\nquit\n", 30);
    EXPECT_EQ(r.status, 0);
    const std::string prompt = "enter 'console' for console mode...";
    const std::size_t at = r.out.find(prompt);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at + prompt.size(), usage.out.size()), usage.out) << r.out;
    EXPECT_EQ(r.out.find(prompt, at + 1), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nuciok\n"), std::string::npos) << r.out;
}

}  // namespace
