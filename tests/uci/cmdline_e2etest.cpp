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

using vendolino::testing::ProgramRun;
using vendolino::testing::runWithArgs;
using vendolino::testing::ScratchDir;

namespace {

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
    for (const char* word : {"usage: vendolino", "xboard", "uci", "console", "vendolino.ini", "bench", "annotate"})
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
        EXPECT_EQ(bad.err, "usage: vendolino [bench | annotate ... | --help | --version]\n") << args[0];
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
