// Pondering and analysis: the search runs on one thread while another reads
// the interface's commands and decides how the search ends. The position
// stack and the tables belong to the search thread until both are joined.
#include "xboard/threads.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/params.h"
#include "frontend/input.h"
#include "search/think.h"
#include "search/timectl.h"

namespace vendolino {

char pendingText[LINE_SIZE];
std::atomic<std::int32_t> ponderHit{0};

namespace {

// Move texts compare without the blank that stands for "no promotion".
bool sameMoveText(const char* a, const char* b) {
    int la = int(std::strlen(a)), lb = int(std::strlen(b));
    while (la > 0 && a[la - 1] == ' ') --la;
    while (lb > 0 && b[lb - 1] == ' ') --lb;
    return la == lb && std::strncmp(a, b, size_t(la)) == 0;
}

void stopSearch() { searchInfo.stop = 1; }

// Without its threads the engine cannot go on with the game.
[[noreturn]] void threadFailed(int which) {
    std::printf("#DEBUG Errore nella creazione del thread %d\n", which);
    std::fflush(stdout);
    std::exit(1);
}

bool endsBackgroundSearch(const char* line) {
    static const char* const Exact[] = {"quit", "force", "undo", "remove", "white", "black"};
    for (const char* w : Exact)
        if (isWord(line, w)) return true;
    return startsWith(line, "result") || startsWith(line, "setboard");
}

}  // namespace

void* ponderThread(void*) {
    searchInfo.bestMove = think(true);
    return nullptr;
}

void* analysisThread(void*) {
    searchInfo.bestMove = think(true);
    return nullptr;
}

void* inputReader(void* pendingBuffer) {
    char* pending = static_cast<char*>(pendingBuffer);
    char line[LINE_SIZE];
    for (;;) {
        // End of input: nothing more will come; the command loop gets it
        // as quit, which is what it means there too.
        if (!readLine(line)) {
            std::strcpy(pending, "quit");
            engineParams.pendingLine = 1;
            stopSearch();
            return nullptr;
        }
        std::memcpy(pending, line, LINE_SIZE);
        if (isWord(line, "exit")) {
            engineParams.engineSide = SIDE_NONE;
            stopSearch();
            return nullptr;
        }
        if (clockCommand(line)) {
            std::fflush(stdout);
            if (searchInfo.stop) return nullptr;
            continue;
        }
        if (startsWith(line, "usermove")) {
            const char* move = argumentOf(line, "usermove");
            if (engineParams.pondering && sameMoveText(move, engineParams.ponderText)) {
                if (searchInfo.depth >= engineParams.safePly) {
                    engineParams.pendingLine = 1;
                    stopSearch();
                } else {
                    // The search goes on as the real one, with fresh limits.
                    engineParams.pendingLine = 0;
                    ponderHit = 1;
                    allocateTime();
                }
                return nullptr;
            }
            engineParams.pendingLine = 1;
            stopSearch();
            return nullptr;
        }
        if (isWord(line, "new")) {
            engineParams.ponderEnabled = 0;
            engineParams.pondering = 0;
            engineParams.pendingLine = 1;
            stopSearch();
            return nullptr;
        }
        if (startsWith(line, "easy")) {
            stopSearch();
            engineParams.ponderEnabled = 0;
            return nullptr;
        }
        if (isWord(line, "go")) {
            stopSearch();
            engineParams.pendingLine = 1;
            return nullptr;
        }
        // A ping is answered at once, as the interface waits for it.
        if (startsWith(line, "ping")) {
            std::printf("pong%s\n", line + 4);
            std::fflush(stdout);
            if (searchInfo.stop) return nullptr;
            continue;
        }
        // Lines that end the game or change the position cannot wait for
        // the search: dropping them would leave the engine thinking after
        // the game, or on a position the interface no longer shows.
        if (endsBackgroundSearch(line)) {
            engineParams.pendingLine = 1;
            stopSearch();
            return nullptr;
        }
        if (searchInfo.stop) return nullptr;
    }
}

void runBackgroundSearch(bool analysis) {
    pthread_t search, input;
    ponderHit = 0;
    engineParams.pendingLine = 0;
    if (pthread_create(&search, nullptr, analysis ? analysisThread : ponderThread, nullptr) != 0)
        threadFailed(1);
    if (pthread_create(&input, nullptr, inputReader, pendingText) != 0) threadFailed(2);
    pthread_join(search, nullptr);
    pthread_join(input, nullptr);
}

}  // namespace vendolino
