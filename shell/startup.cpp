// Start-up: settings, the initial position, the banner and the choice of
// front end.
#include <cstdio>

#include "board/position.h"
#include "config/params.h"
#include "config/settings.h"
#include "frontend/input.h"
#include "frontend/session.h"
#include "shell/console.h"
#include "shell/startup.h"
#include "shell/usage.h"
#include "uci/uci.h"
#include "xboard/xboard.h"

namespace vendolino {

namespace {

// Each console entry allocates the tables afresh with the configured sizes.
void enterConsole() {
    openTables();
    consoleLoop();
}

}  // namespace

int engineMain() {
    // Every line must reach the interface at once, and nothing read ahead
    // may be hidden from the protocol's input thread.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);

    loadSettings();
    setStartPosition();

    std::printf("vendolino chess engine by the vendolino developers\n");
    std::printf("%s\n\n", "version 0.12");
    printSettingsLine();
    std::printf("enter 'console' for console mode...");

    // A line longer than 255 characters comes in pieces, each read as a
    // line of its own. A front end's loop returns on quit or at the end of
    // input, and either ends the program.
    char line[LINE_SIZE];
    for (;;) {
        if (!readLine(line, IN_PIECES)) return 0;
        std::fflush(stdout);
        if (line[0] == '\0') continue;
        if (startsWith(line, "xboard")) {
            xboardLoop();
            return 0;
        } else if (startsWith(line, "uci")) {
            uciLoop(line);
            return 0;
        } else if (startsWith(line, "help")) {
            printUsage();
        } else if (startsWith(line, "quit")) {
            return 0;
        } else if (line[0] == 'c') {
            enterConsole();
            return 0;
        }
    }
}

}  // namespace vendolino
