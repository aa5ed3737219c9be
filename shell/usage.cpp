// The command line: no argument starts the engine and its first prompt;
// bench, --help and --version answer and end.
#include "shell/usage.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/params.h"
#include "frontend/annotate.h"
#include "frontend/columns.h"
#include "shell/searchbench.h"
#include "shell/startup.h"

namespace vendolino {

namespace {

// Picks what the program does from its first argument and returns the exit status. With no
// argument control passes to engineMain, which loads the settings and waits for a mode; bench and
// annotate run their own commands, and unrecognised arguments end with the short usage line and
// this status. For bench, runBenchCommand owns the clock marks and printBenchPosition updates one
// of them through the context pointer as each search ends.
constexpr int USAGE_STATUS = 2;

}  // namespace

void printUsage() {
    // The text is itself the format string, so a literal percent sign must be doubled, as in the
    // eval tag below.
    std::printf(
        "usage: vendolino [bench | annotate ... | --help | --version]\n"
        "\n"
        "Without an argument the engine starts and waits at its first prompt for a mode:\n"
        "  xboard    the xboard (WinBoard) protocol, version 2, as xboard GUIs send it\n"
        "  uci       the UCI protocol, as UCI GUIs and match runners send it\n"
        "  console   the interactive console (then type help there)\n"
        "  quit      end the program\n"
        "Settings are read from the first vendolino.ini found in: the working folder,\n"
        "$XDG_CONFIG_HOME/vendolino (else ~/.config/vendolino), /etc/vendolino; without one\n"
        "the defaults are used. Relative book and tablebase paths are taken from the\n"
        "file's folder; without a book file the engine tries\n"
        "/usr/share/games/gnuchess/book.bin. The manual page: man 6 vendolino.\n"
        "\n"
        "  bench      search fixed positions to fixed depths and print\n"
        "             \"<nodes> nodes <nps> nps\" (no settings file, book or tablebases)\n"
        "  annotate [--movetime MS | --depth D] [--threads N] [--out FILE]\n"
        "           [--svg FILE | --svg-dir DIR] GAME.pgn\n"
        "             search every position of the games for two lines (500 ms each\n"
        "             by default) and write them as PGN: each move's evaluation\n"
        "             ([%%eval]), ?! ? ?? by the winning chance it lost, the engine's\n"
        "             move for a mistake or blunder, per side the counts and the\n"
        "             average centipawn loss; --svg draws the evaluation graph\n"
        "  --help     this text\n"
        "  --version  the version\n");
    std::fflush(stdout);
}

// Writes to stderr, so redirected standard output does not receive it.
void printUsageLine() {
    std::fprintf(stderr, "usage: vendolino [bench | annotate ... | --help | --version]\n");
}

// One line per benchmark position as its search ends: depth, nodes, the
// seconds since the line before, the position.
void printBenchPosition(const SearchBenchPosition& b, std::uint64_t nodes, void* context) {
    // The context must point to a live steady_clock time point; it is read and overwritten here.
    auto& mark = *static_cast<std::chrono::steady_clock::time_point*>(context);
    const auto now = std::chrono::steady_clock::now();
    const double taken = std::chrono::duration<double>(now - mark).count();
    // Moving the mark makes each line show its own time: searches ending 1.5 s and 4.0 s after the
    // start print 1.500 and 2.500.
    mark = now;
    std::printf("depth %2d  nodes %12llu  %7.3f s  %s\n", b.depth, static_cast<unsigned long long>(nodes),
                taken, b.fen);
    std::fflush(stdout);
}

int runBenchCommand() {
    // Called before the clock starts so that allocating the table is not timed; the same call
    // inside runSearchBench then has no resizing to do.
    setUpSearchBench();
    const auto start = std::chrono::steady_clock::now();
    auto mark = start;
    ColumnReporter reporter;
    const std::uint64_t nodes = runSearchBench(reporter, printBenchPosition, &mark);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A zero interval gives 0 instead of a division by zero; 3000000 nodes in 1.5 s give 2000000.
    const auto nps = static_cast<unsigned long long>(seconds > 0 ? double(nodes) / seconds : 0);
    std::printf("%llu nodes %llu nps\n", static_cast<unsigned long long>(nodes), nps);
    std::fflush(stdout);
    return 0;
}

int commandLineMain(int argc, char** argv) {
    if (argc < 2) return engineMain();
    // The exact count rejects extra words: "bench 5" has argc 3 and falls through to the usage
    // line.
    if (argc == 2 && std::strcmp(argv[1], "bench") == 0) return runBenchCommand();
    // Takes any number of arguments and drops the program name and the command word: "annotate
    // --depth 12 g.pgn" has argc 5 and passes on 3.
    if (std::strcmp(argv[1], "annotate") == 0) return annotateCommand(argc - 2, argv + 2);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", ENGINE_NAME);
        return 0;
    }
    printUsageLine();
    return USAGE_STATUS;
}

}  // namespace vendolino
