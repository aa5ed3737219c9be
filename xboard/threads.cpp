// Pondering, analysis and the engine's own move: the search runs on one
// thread while another reads the interface's commands and decides how the
// search ends. The position stack and the tables belong to the search
// thread until both are joined.
#include "xboard/threads.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/params.h"
#include "config/runtime.h"
#include "frontend/input.h"
#include "frontend/session.h"
#include "search/think.h"
#include "xboard/commands.h"
#include "xboard/game.h"

namespace vendolino {

char pendingText[LINE_SIZE];
std::atomic<std::int32_t> ponderHit{0};
std::atomic<std::int32_t> moveWithdrawn{0};

namespace {

char heldText[HELD_LINES][LINE_SIZE];
int heldCount = 0, heldNext = 0;

// The kind of the search running, set before its threads start.
BackgroundSearch runningKind = PONDER_SEARCH;

// The search thread writes a byte here when it ends, which wakes a reader
// waiting for input while the engine thinks on its own move. -1 when the
// pipe could not be made.
int searchEnded[2] = {-1, -1};

// Move texts compare without the blank that stands for "no promotion".
bool sameMoveText(const char* a, const char* b) {
    int la = int(std::strlen(a)), lb = int(std::strlen(b));
    while (la > 0 && a[la - 1] == ' ') --la;
    while (lb > 0 && b[lb - 1] == ' ') --lb;
    return la == lb && std::strncmp(a, b, size_t(la)) == 0;
}

void signalSearchEnded() {
    if (searchEnded[1] < 0) return;
    const char byte = 1;
    while (write(searchEnded[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

// Wait until a line can be read or the search has ended; 1 for a line.
// Input without a descriptor (a stream in memory) always has its next
// line, or its end, ready.
int lineBeforeSearchEnds() {
    if (searchEnded[0] < 0) return 0;
    const int in = fileno(stdin);
    if (in < 0) return 1;
    pollfd wait[2] = {{in, POLLIN, 0}, {searchEnded[0], POLLIN, 0}};
    while (poll(wait, 2, -1) < 0)
        if (errno != EINTR) return 0;
    if (wait[1].revents) return 0;
    return 1;
}

// A full queue drops further lines, but one that withdraws the move takes
// the last place: it must not be lost.
void holdLine(const char* line, bool withdraws) {
    if (heldCount == HELD_LINES) {
        if (!withdraws) return;
        --heldCount;
    }
    std::memcpy(heldText[heldCount++], line, LINE_SIZE);
}

// time and otim while pondering: stored at once unless settings wait
// before them, which the command loop runs first (a level among them sets
// both clocks).
void clockLine(const char* line) {
    if (heldLinesWaiting()) {
        holdLine(line, false);
        return;
    }
    clockCommand(line);
    std::fflush(stdout);
}

// The reader while the engine thinks on its own move, until the search
// ends: "?" makes it play the best move found so far, the clock commands
// are stored at once, a line that makes the move pointless withdraws it,
// and every other line waits in order for the command loop, which runs it
// after the move (so a pong never goes out before the move it follows).
void readWhileThinking() {
    char line[LINE_SIZE];
    while (lineBeforeSearchEnds()) {
        // At the end of input the move still goes out; the command loop
        // then finds the end.
        if (!readLine(line)) return;
        switch (backgroundRule(line).thinking) {
        case WhileThinking::MOVE_NOW:
            stopSearch();
            break;
        case WhileThinking::CLOCK:
            clockCommand(line);
            std::fflush(stdout);
            break;
        case WhileThinking::WITHDRAWS:
            holdLine(line, true);
            moveWithdrawn = 1;
            stopSearch();
            return;
        case WhileThinking::HELD:
            holdLine(line, false);
            break;
        }
    }
}

// The opponent's move while pondering: a hit below safePly goes on as the
// search for the engine's move, with fresh limits, and input is read as for
// any search of the own move; a hit at safePly or deeper, and a miss, stop
// the search and leave the line for the loop. So does a hit behind held
// lines: they came before the move and change the search for it, so the
// loop runs them first. During analysis every move is a miss.
void opponentMoveWhilePondering(const char* line) {
    const char* move = isMoveText(line) ? line : argumentOf(line, "usermove");
    if (xboardGame.pondering && sameMoveText(move, xboardGame.ponderText) &&
        searchInfo.depth < engineParams.safePly && !heldLinesWaiting()) {
        xboardGame.pendingLine = 0;
        ponderHit = 1;
        restartClock(allocateXboardMove().allocatedTime, timeControl.moveTimeLimit);
        readWhileThinking();
        return;
    }
    xboardGame.pendingLine = 1;
    stopSearch();
}

}  // namespace

int heldLinesWaiting() { return heldNext < heldCount; }

int takeHeldLine(char* line) {
    if (heldNext == heldCount) {
        heldNext = heldCount = 0;
        return 0;
    }
    std::memcpy(line, heldText[heldNext++], LINE_SIZE);
    return 1;
}

void* inputReader(void* pendingBuffer) {
    if (runningKind == OWN_SEARCH) {
        readWhileThinking();
        return nullptr;
    }
    char* pending = static_cast<char*>(pendingBuffer);
    char line[LINE_SIZE];
    for (;;) {
        // End of input: nothing more will come; the command loop gets it
        // as quit, which is what it means there too.
        if (!readLine(line)) {
            std::strcpy(pending, "quit");
            xboardGame.pendingLine = 1;
            stopSearch();
            return nullptr;
        }
        std::memcpy(pending, line, LINE_SIZE);
        switch (backgroundRule(line).pondering) {
        case WhilePondering::EXIT:
            xboardGame.engineSide = SIDE_NONE;
            stopSearch();
            return nullptr;
        case WhilePondering::CLOCK:
            clockLine(line);
            break;
        case WhilePondering::MOVE:
            opponentMoveWhilePondering(line);
            return nullptr;
        case WhilePondering::NEW:
            xboardGame.ponderEnabled = 0;
            xboardGame.pondering = 0;
            xboardGame.pendingLine = 1;
            stopSearch();
            return nullptr;
        case WhilePondering::EASY:
            stopSearch();
            xboardGame.ponderEnabled = 0;
            return nullptr;
        case WhilePondering::PING:
            // Answered at once, as the interface waits for it.
            std::printf("pong%s\n", line + 4);
            std::fflush(stdout);
            break;
        case WhilePondering::SETTING:
            // While pondering they wait for the loop, which runs them after
            // the ponder search: they change later searches.
            if (runningKind != ANALYSIS_SEARCH) {
                holdLine(line, false);
                break;
            }
            xboardGame.pendingLine = 1;
            stopSearch();
            return nullptr;
        case WhilePondering::FORCE:
            // An analysis plays neither side already: force changes nothing.
            if (runningKind == ANALYSIS_SEARCH) break;
            [[fallthrough]];
        case WhilePondering::ENDS:
            // Lines that end the game or change the position cannot wait
            // for the search: dropping them would leave the engine thinking
            // after the game, or on a position the interface no longer shows.
            xboardGame.pendingLine = 1;
            stopSearch();
            return nullptr;
        case WhilePondering::IGNORED:
            break;
        }
        if (searchInfo.stop) return nullptr;
    }
}

void readWithoutSearch() {
    runningKind = ANALYSIS_SEARCH;
    xboardGame.pendingLine = 0;
    // With the stop flag set the reader returns after each line.
    searchInfo.stop = 1;
    inputReader(pendingText);
}

void runBackgroundSearch(BackgroundSearch kind, const SearchLimits& limits) {
    ponderHit = 0;
    moveWithdrawn = 0;
    xboardGame.pendingLine = 0;
    runningKind = kind;
    // A search on the opponent's time keeps its best move for the loop; one
    // for the engine's move keeps the expected reply.
    XboardReporter reporter(kind == OWN_SEARCH ? XboardReporter::KEEP_REPLY
                                               : XboardReporter::KEEP_BEST);
    if (pipe(searchEnded) != 0) {
        searchEnded[0] = searchEnded[1] = -1;
        // Without a way to wake the reader the own move is searched here,
        // reading nothing until it is played.
        if (kind == OWN_SEARCH) {
            keepResult(think(limits, reporter));
            return;
        }
    }
    startSearch(limits, reporter, signalSearchEnded);
    pthread_t input;
    // Without its threads the engine cannot go on with the game.
    if (pthread_create(&input, nullptr, inputReader, pendingText) != 0)
        fatalExit("#DEBUG Errore nella creazione del thread %d", 2);
    keepResult(joinSearch());
    pthread_join(input, nullptr);
    for (int& fd : searchEnded) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace vendolino
