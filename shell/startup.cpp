// Start-up: settings, the initial position, the banner and the choice of
// front end.
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "config/params.h"
#include "eval/pawns.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/startup.h"
#include "shell/usage.h"
#include "tablebase/registry.h"
#include "uci/uci.h"
#include "xboard/xboard.h"

namespace vendolino {

namespace {

// 255 characters of a line at a time, newline included; a longer line
// comes in pieces, each read as a line of its own.
constexpr int MODE_LINE = 256;

// Each console entry allocates the tables afresh with the configured sizes.
void enterConsole() {
    engineParams.xboardMode = 0;
    hashAlloc(engineParams.hashEntries, engineParams.HashSize);
    pawnHashAlloc();
    if (engineParams.Syzygy != 0) initTablebases(engineParams.SyzygyPath);
    consoleLoop();
}

}  // namespace

int engineMain() {
    engineParams.gameOver = 0;
    engineParams.engineSide = SIDE_NONE;

    // Every line must reach the interface at once, and nothing read ahead
    // may be hidden from the protocol's input thread.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);

    readParams("vendolino.ini");
    setStartPosition();

    std::printf("vendolino chess engine by the vendolino developers\n");
    std::printf("%s\n\n", "version 0.12");
    std::printf("enter 'console' for console mode...");

    char line[MODE_LINE];
    for (;;) {
        if (!std::fgets(line, MODE_LINE, stdin)) return 0;
        std::fflush(stdout);
        if (line[0] == '\n') continue;
        if (std::strncmp(line, "xboard", 6) == 0) {
            engineParams.xboardMode = 1;
            xboardLoop();
            if (engineParams.quitRequested == 1) return 0;
        } else if (std::strncmp(line, "uci", 3) == 0) {
            uciLoop(line);
            if (engineParams.quitRequested == 1) return 0;
        } else if (std::strncmp(line, "help", 4) == 0) {
            printUsage();
        } else if (std::strncmp(line, "quit", 4) == 0) {
            return 0;
        } else if (line[0] == 'c') {
            enterConsole();
            if (engineParams.quitRequested == 1) return 0;
        }
    }
}

}  // namespace vendolino
