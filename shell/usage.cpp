// The command line: no argument starts the engine and its first prompt;
// bench, --help and --version answer and end.
#include "shell/usage.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "search/searchbench.h"
#include "shell/startup.h"

namespace vendolino {

namespace {

constexpr const char* VERSION_LINE = "vendolino 0.12";
constexpr int USAGE_STATUS = 2;

}  // namespace

void printUsage() {
    std::printf(
        "usage: vendolino [bench | --help | --version]\n"
        "\n"
        "Without an argument the engine starts and waits at its first prompt for a mode:\n"
        "  xboard    the xboard (WinBoard) protocol, version 2, as xboard GUIs send it\n"
        "  uci       the UCI protocol, as UCI GUIs and match runners send it\n"
        "  console   the interactive console (then type help there)\n"
        "  quit      end the program\n"
        "Settings are read from vendolino.ini in the working folder (defaults without it).\n"
        "\n"
        "  bench      search fixed positions to fixed depths and print\n"
        "             \"<nodes> nodes <nps> nps\" (no settings file, book or tablebases)\n"
        "  --help     this text\n"
        "  --version  the version\n");
    std::fflush(stdout);
}

void printUsageLine() {
    std::fprintf(stderr, "usage: vendolino [bench | --help | --version]\n");
}

int runBenchCommand() {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t nodes = runSearchBench(true);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto nps = static_cast<unsigned long long>(seconds > 0 ? double(nodes) / seconds : 0);
    std::printf("%llu nodes %llu nps\n", static_cast<unsigned long long>(nodes), nps);
    std::fflush(stdout);
    return 0;
}

int commandLineMain(int argc, char** argv) {
    if (argc < 2) return engineMain();
    if (argc == 2 && std::strcmp(argv[1], "bench") == 0) return runBenchCommand();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", VERSION_LINE);
        return 0;
    }
    printUsageLine();
    return USAGE_STATUS;
}

}  // namespace vendolino
