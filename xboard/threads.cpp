// Pondering and analysis: the search runs on one thread while another reads
// the interface's commands and decides how the search ends. The position
// stack and the tables belong to the search thread until both are joined.
#include "xboard/threads.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/params.h"
#include "config/runtime.h"
#include "search/think.h"
#include "search/timectl.h"

namespace vendolino {

char pendingText[LINE_SIZE];
std::atomic<std::int32_t> ponderHit{0};

namespace {

bool isPrefix(const char* line, const char* word) {
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

// The number after "word ", when there is one.
int numberAfter(const char* line, int wordLength, std::int32_t& out) {
    if (int(std::strlen(line)) <= wordLength) return 0;
    char* end = nullptr;
    const long long v = std::strtoll(line + wordLength + 1, &end, 10);
    if (end == line + wordLength + 1) return 0;
    out = std::int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    return 1;
}

// Move texts compare without the blank that stands for "no promotion".
bool sameMoveText(const char* a, const char* b) {
    int la = int(std::strlen(a)), lb = int(std::strlen(b));
    while (la > 0 && a[la - 1] == ' ') --la;
    while (lb > 0 && b[lb - 1] == ' ') --lb;
    return la == lb && std::strncmp(a, b, size_t(la)) == 0;
}

void stopSearch() { searchInfo.stop = 1; }

bool endsBackgroundSearch(const char* line) {
    static const char* const Exact[] = {"quit", "force", "undo", "remove", "white", "black"};
    for (const char* w : Exact)
        if (std::strcmp(line, w) == 0) return true;
    return isPrefix(line, "result") || isPrefix(line, "setboard");
}

}  // namespace

int readLine(char* buffer) {
    int n = 0, c = 0;
    bool any = false;
    while ((c = std::getc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (n < LINE_SIZE - 1) buffer[n++] = char(c);
    }
    if (n > 0 && buffer[n - 1] == '\r') --n;
    buffer[n] = '\0';
    return any ? 1 : 0;
}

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
        std::int32_t v = 0;
        if (std::strcmp(line, "exit") == 0) {
            engineParams.engineSide = SIDE_NONE;
            stopSearch();
            return nullptr;
        }
        if (isPrefix(line, "time")) {
            if (numberAfter(line, 4, v)) timeControl.ownTime = v;
            std::printf("#DEBUG time:%d\n", int(timeControl.ownTime));
            std::fflush(stdout);
            if (searchInfo.stop) return nullptr;
            continue;
        }
        if (isPrefix(line, "otim")) {
            if (numberAfter(line, 4, v)) timeControl.oppTime = v;
            std::printf("#DEBUG otim:%d\n", int(timeControl.oppTime));
            std::fflush(stdout);
            if (searchInfo.stop) return nullptr;
            continue;
        }
        if (isPrefix(line, "usermove")) {
            const char* move = std::strlen(line) > 9 ? line + 9 : "";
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
        if (std::strcmp(line, "new") == 0) {
            engineParams.ponderEnabled = 0;
            engineParams.pondering = 0;
            engineParams.pendingLine = 1;
            stopSearch();
            return nullptr;
        }
        if (isPrefix(line, "easy")) {
            stopSearch();
            engineParams.ponderEnabled = 0;
            return nullptr;
        }
        if (std::strcmp(line, "go") == 0) {
            stopSearch();
            engineParams.pendingLine = 1;
            return nullptr;
        }
        // A ping is answered at once, as the interface waits for it.
        if (isPrefix(line, "ping")) {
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
    // Without its threads the engine cannot go on with the game.
    if (pthread_create(&search, nullptr, analysis ? analysisThread : ponderThread, nullptr) != 0)
        fatalExit("#DEBUG Errore nella creazione del thread %d", 1);
    if (pthread_create(&input, nullptr, inputReader, pendingText) != 0)
        fatalExit("#DEBUG Errore nella creazione del thread %d", 2);
    pthread_join(search, nullptr);
    pthread_join(input, nullptr);
}

}  // namespace vendolino
