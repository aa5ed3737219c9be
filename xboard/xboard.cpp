// The xboard command loop: reads the interface's commands one line at a
// time and, when the engine is to move, has it move (xboard/play: a book
// move, a ponder hit's answer or a search, then pondering on the reply).
#include "xboard/xboard.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "frontend/input.h"
#include "frontend/movetime.h"
#include "frontend/options.h"
#include "frontend/session.h"
#include "frontend/gameend.h"
#include "search/limits.h"
#include "search/searchthread.h"
#include "search/tt.h"
#include "xboard/commands.h"
#include "xboard/game.h"
#include "xboard/options.h"
#include "xboard/play.h"
#include "xboard/threads.h"

namespace vendolino {

namespace {

// What the loop does after a command.
enum : int { READ_NEXT, CHECK_MOVE, LEAVE };

char commandLine[LINE_SIZE];
bool lineFromThread = false;
// Whether the last setboard or opponent's move gave a position.
int positionLoaded = 1;

std::int32_t clamp32(long long v) { return clampTo<std::int32_t>(v, INT32_MIN, INT32_MAX); }

// The root moves analysis leaves out (exclude and include), for the
// position with key excludedKey; another position starts with none left out.
Mossa excluded[MAX_ROOT_MOVES];
int excludedCount = 0;
std::uint64_t excludedKey = 0;

void forgetExclusionsOfOtherPositions() {
    if (excludedKey == currentPosition->key) return;
    excludedKey = currentPosition->key;
    excludedCount = 0;
}

// The legal moves of the current position.
int rootMoves(Mossa* list) {
    int count = 0;
    genLegalMoves(list, count);
    return count;
}

bool isExcluded(Mossa m) {
    for (int i = 0; i < excludedCount; ++i)
        if (excluded[i] == m) return true;
    return false;
}

// Analysis searches the moves not left out. False when every legal move
// is left out: there is nothing to analyse.
bool limitToIncluded(SearchLimits& limits) {
    forgetExclusionsOfOtherPositions();
    if (excludedCount == 0) return true;
    Mossa list[MAX_CAPTURES + MAX_QUIETS];
    const int count = rootMoves(list);
    limits.searchMoveCount = 0;
    for (int i = 0; i < count; ++i)
        if (!isExcluded(list[i])) limits.searchMoves[limits.searchMoveCount++] = list[i];
    return limits.searchMoveCount > 0 || count == 0;
}

// level MOVES BASE INC with BASE as minutes or minutes:seconds and INC in
// seconds with an optional fraction. Nothing changes unless all three parse.
void levelCommand(const char* args) {
    std::int32_t moves = 0, minutes = 0, seconds = 0, incWhole = 0, incFraction = 0;
    bool withSeconds = false;
    const char* p = args;
    if (!readNumber(p, moves, &p) || !readNumber(p, minutes, &p)) return;
    if (*p == ':') {
        if (!readNumber(p + 1, seconds, &p)) return;
        withSeconds = true;
    }
    if (!readNumber(p, incWhole, &p)) {
        // ".5" has no whole part.
        while (*p == ' ') ++p;
        if (*p != '.') return;
    }
    if (*p == '.') {
        ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (digits < 2) incFraction = incFraction * 10 + (*p - '0');
            ++digits;
            ++p;
        }
        if (digits == 1) incFraction *= 10;
    }
    if (moves < 0 || minutes < 0 || seconds < 0 || incWhole < 0) return;

    std::printf("#DEBUG level:%d %d", int(moves), int(minutes));
    if (withSeconds) std::printf(":%02d", int(seconds));
    std::printf(" %d", int(incWhole));
    if (incFraction) std::printf(".%02d", int(incFraction));
    std::printf("\n");

    const std::int32_t base = clamp32(6000LL * minutes + 100LL * seconds);
    timeControl.ownTime = base;
    timeControl.oppTime = base;
    timeControl.increment = clamp32(100LL * incWhole + incFraction);
    timeControl.movesPerControl = moves;
}

// The opponent's move in coordinate text, once a pondered move is off the
// stack; 1 when it was legal and made.
int opponentMove(const char* text) {
    XboardGame& g = xboardGame;
    takeBackPonderMove();
    positionLoaded = parseAndMakeMove(text, g.opponentMove);
    if (!positionLoaded) return 0;
    g.gameOver = gameEnd();
    if (lineFromThread) g.engineSide = std::uint8_t(sideToMove());
    return 1;
}

int usermoveCommand(const char* text) {
    if (!opponentMove(text)) std::printf("Illegal move: %s\n", text);
    std::fflush(stdout);
    return CHECK_MOVE;
}

int command(const char* line);

// Analysis until exit: the GUI's analysis mode sends the moves of the game
// (and takebacks, new positions) and expects the analysis to go on with the
// new position, so those lines are applied and the analysis starts again.
// Any other line that ends it (new, go, quit, ...) is left pending
// for the command loop.
//
// A position that does not load (a bad setboard, an empty board as some
// interfaces send to stop an analyser) leaves the analysis idle: lines are
// read as during a search, and the next position that loads starts it again.
void analyze() {
    XboardGame& g = xboardGame;
    bool idle = false;
    for (;;) {
        g.engineSide = SIDE_NONE;
        SearchLimits limits = clockLimits();
        const bool anything = limitToIncluded(limits);
        pendingText[0] = '\0';
        if (idle || !anything)
            readWithoutSearch();
        else
            runBackgroundSearch(ANALYSIS_SEARCH, limits);
        if (isWord(pendingText, "exit")) return;
        if (!g.pendingLine) continue;
        const bool setboard = startsWith(pendingText, "setboard");
        const bool move = startsWith(pendingText, "usermove") || isMoveText(pendingText);
        // The moves left out, the number of lines and the other settings
        // change the analysis, which goes on with them.
        if (backgroundRule(pendingText).pondering == WhilePondering::SETTING) {
            g.pendingLine = 0;
            std::memcpy(commandLine, pendingText, LINE_SIZE);
            command(commandLine);
            std::fflush(stdout);
            continue;
        }
        if (!setboard && !move && !isWord(pendingText, "undo") && !isWord(pendingText, "remove"))
            return;
        g.pendingLine = 0;
        std::memcpy(commandLine, pendingText, LINE_SIZE);
        lineFromThread = false;
        positionLoaded = 0;
        command(commandLine);
        std::fflush(stdout);
        // An illegal move leaves the position (and the analysis) as it was.
        if (setboard || positionLoaded) idle = !positionLoaded;
    }
}

int cmdProtover(const char*) {
    // The options the GUI may set come before the features' end.
    char features[256];
    std::snprintf(features, sizeof features,
                  "feature ping=1 setboard=1 debug=1 playother=0 analyze=1 colors=0 usermove=1 "
                  "memory=1 time=1 reuse=0 myname=\"%s\" name=1 variants=\"normal,fischerandom\" exclude=1",
                  ENGINE_NAME);
    printOptionFeatures(features);
    return READ_NEXT;
}

int cmdNew(const char*) {
    xboardGame.engineSide = 1;
    xboardGame.gameOver = 0;
    searchInfo.stop = 0;
    setStartPosition();
    castlingText = CASTLING_STANDARD;
    hashClear(engineParams.hashEntries);
    return CHECK_MOVE;
}

// variant fischerandom: Chess960 until the next new, castling moves as
// O-O and O-O-O as xboard writes them there.
int cmdVariant(const char* line) {
    const char* name = argumentOf(line, "variant");
    if (std::strcmp(name, "fischerandom") == 0)
        castlingText = CASTLING_O_O;
    else if (std::strcmp(name, "normal") == 0)
        castlingText = CASTLING_STANDARD;
    else
        std::printf("Error (unknown command): %s\n", line);
    return READ_NEXT;
}

int cmdPost(const char*) {
    engineParams.PostThinking = 1;
    return READ_NEXT;
}

int cmdNoPost(const char*) {
    engineParams.PostThinking = 0;
    return READ_NEXT;
}

int cmdUndo(const char*) {
    takeBackPonderMove();
    takeBack(mainThread);
    return READ_NEXT;
}

// remove: the user takes back a whole move, the opponent's last move and
// the engine's before it, and moves again; the engine waits for that move.
// A game with fewer than two moves keeps its board.
int cmdRemove(const char* line) {
    takeBackPonderMove();
    if (mainThread.pos - mainThread.stack < 2) {
        std::printf("Error (no move to take back): %s\n", line);
        return READ_NEXT;
    }
    takeBack(mainThread);
    takeBack(mainThread);
    // The engine's move is no longer one of the game's.
    if (timeControl.movesPlayed > 0) timeControl.movesPlayed -= 1;
    return READ_NEXT;
}

int cmdWhite(const char*) {
    xboardGame.engineSide = 0;
    return CHECK_MOVE;
}

int cmdBlack(const char*) {
    xboardGame.engineSide = 1;
    return CHECK_MOVE;
}

int cmdGo(const char*) {
    xboardGame.engineSide = std::uint8_t(sideToMove());
    return CHECK_MOVE;
}

int cmdForce(const char*) {
    xboardGame.engineSide = SIDE_NONE;
    searchInfo.stop = 1;
    return READ_NEXT;
}

int cmdStat(const char*) {
    std::printf("#DEBUG stat\n");
    return READ_NEXT;
}

int cmdAnalyze(const char*) {
    analyze();
    return READ_NEXT;
}

int cmdExit(const char*) {
    std::printf("#DEBUG exit command\n");
    xboardGame.engineSide = SIDE_NONE;
    searchInfo.stop = 1;
    return READ_NEXT;
}

int cmdSetboard(const char* line) {
    setStartPosition();
    positionLoaded = loadFen(argumentOf(line, "setboard"));
    return READ_NEXT;
}

// sd, st and memory: the settings' commands the console has too, in
// xboard's words.
int cmdDepth(const char* line) {
    settingCommand(line, "sd",
                   {"#DEBUG depth:%d\n", "Error (depth out of bound): Insert depth between %d and %d\n",
                    "tellusererror Error (depth out of bound): Insert depth between %d and %d\n", 9999});
    return READ_NEXT;
}

int cmdMoveTime(const char* line) {
    settingCommand(line, "st",
                   {"#DEBUG movetime:%d\n", "Error (movetime out of bound): Insert movetime > 0 \n",
                    "tellusererror Error (movetime out of bound): Insert movetime > 0 \n"});
    return READ_NEXT;
}

int cmdMemory(const char* line) {
    settingCommand(line, "memory",
                   {nullptr, "Error: insert a number between %d and %d \n",
                    "tellusererror Error (size out of bound): Insert size between %d and %d\n"});
    return READ_NEXT;
}

int cmdHard(const char*) {
    std::printf("#DEBUG Pondering ON\n");
    xboardGame.ponderEnabled = 1;
    return READ_NEXT;
}

int cmdEasy(const char*) {
    std::printf("#DEBUG Pondering OFF\n");
    xboardGame.ponderEnabled = 0;
    return READ_NEXT;
}

int cmdLevel(const char* line) {
    levelCommand(argumentOf(line, "level"));
    return READ_NEXT;
}

// time and otim; a short opponent clock switches pondering off.
int cmdClock(const char* line) {
    if (clockCommand(line) == OPP_CLOCK && timeControl.oppTime <= 1000)
        xboardGame.ponderEnabled = 0;
    return READ_NEXT;
}

int cmdPing(const char* line) {
    std::printf("pong%s\n", line + 4);
    return READ_NEXT;
}

int cmdName(const char* line) {
    std::sscanf(argumentOf(line, "name"), "%99[^\n]", xboardGame.opponentName);
    std::printf("#DEBUG name: %100s\n", xboardGame.opponentName);
    return READ_NEXT;
}

int cmdSetvalue(const char*) { return READ_NEXT; }

// option NAME=VALUE, for the options of the feature lines: the line count
// of analysis and thinking (MultiPV), the chances after the thinking lines'
// moves (ShowWDL), and the playing level, which the next searches play at.
int cmdOption(const char* line) {
    optionCommand(argumentOf(line, "option"));
    return READ_NEXT;
}

// exclude MOVE, include MOVE, exclude all, include all: the root moves
// analysis leaves out.
int exclusionCommand(const char* line, bool exclude) {
    forgetExclusionsOfOtherPositions();
    const char* what = argumentOf(line, exclude ? "exclude" : "include");
    Mossa list[MAX_CAPTURES + MAX_QUIETS];
    const int count = rootMoves(list);
    if (isWord(what, "all")) {
        excludedCount = 0;
        if (exclude)
            for (int i = 0; i < count; ++i) excluded[excludedCount++] = list[i];
        return READ_NEXT;
    }
    Mossa m = 0;
    if (!parseAndMakeMove(what, m)) {
        std::printf("Illegal move: %s\n", what);
        return READ_NEXT;
    }
    takeBack(mainThread);
    if (exclude && !isExcluded(m) && excludedCount < MAX_ROOT_MOVES) excluded[excludedCount++] = m;
    if (!exclude) {
        int kept = 0;
        for (int i = 0; i < excludedCount; ++i)
            if (excluded[i] != m) excluded[kept++] = excluded[i];
        excludedCount = kept;
    }
    return READ_NEXT;
}

int cmdExclude(const char* line) { return exclusionCommand(line, true); }
int cmdInclude(const char* line) { return exclusionCommand(line, false); }

int cmdQuit(const char*) { return LEAVE; }

int cmdUsermove(const char* line) { return usermoveCommand(argumentOf(line, "usermove")); }

// Taken without a reply: "?" (move now) while the engine is not thinking
// on its move, the GUI's answers to the feature line, its notices (random,
// computer) and the requests this engine does not serve (hint, book moves,
// a draw offer, which it declines by saying nothing).
int cmdIgnore(const char*) { return READ_NEXT; }

int cmdUnknown(const char* line) {
    std::printf("Error (unknown command): %s\n", line);
    return CHECK_MOVE;
}

// The game is over once the interface says so, whatever ended it (a flag
// fall, an adjudication): the engine must not move or ponder after it.
int cmdResult(const char*) {
    xboardGame.gameOver = 1;
    return READ_NEXT;
}

// A row of the command table: the word, how it meets the line, what runs
// (the handler says what the loop does next), and what the input reader
// does with the line while a search runs beside it.
struct XbCommand {
    const char* word;
    Match match;
    int (*handler)(const char* line);
    BackgroundRule background;
};

using P = WhilePondering;
using T = WhileThinking;

// Tried in this order; the first row that matches runs.
const XbCommand Commands[] = {
    {"protover", PREFIX, cmdProtover, {P::IGNORED, T::HELD}},
    {"new", EXACT, cmdNew, {P::NEW, T::WITHDRAWS}},
    // Settings of the searches to come: an analysis starts again with
    // them, a ponder search holds them for the loop.
    {"post", EXACT, cmdPost, {P::SETTING, T::HELD}},
    {"nopost", EXACT, cmdNoPost, {P::SETTING, T::HELD}},
    {"undo", EXACT, cmdUndo, {P::ENDS, T::WITHDRAWS}},
    {"white", EXACT, cmdWhite, {P::ENDS, T::HELD}},
    {"black", EXACT, cmdBlack, {P::ENDS, T::HELD}},
    {"go", EXACT, cmdGo, {P::ENDS, T::HELD}},
    {"force", EXACT, cmdForce, {P::FORCE, T::WITHDRAWS}},
    {".", EXACT, cmdStat, {P::IGNORED, T::HELD}},
    {"analyze", EXACT, cmdAnalyze, {P::IGNORED, T::HELD}},
    {"exit", EXACT, cmdExit, {P::EXIT, T::HELD}},
    {"setboard", PREFIX, cmdSetboard, {P::ENDS, T::WITHDRAWS}},
    {"variant", PREFIX, cmdVariant, {P::ENDS, T::WITHDRAWS}},
    {"sd", PREFIX, cmdDepth, {P::SETTING, T::HELD}},
    {"st", PREFIX, cmdMoveTime, {P::SETTING, T::HELD}},
    {"memory", PREFIX, cmdMemory, {P::SETTING, T::HELD}},
    {"hard", PREFIX, cmdHard, {P::IGNORED, T::HELD}},  // on already while pondering
    {"easy", PREFIX, cmdEasy, {P::EASY, T::HELD}},
    {"level", PREFIX, cmdLevel, {P::SETTING, T::HELD}},
    {"time", PREFIX, cmdClock, {P::CLOCK, T::CLOCK}},
    {"otim", PREFIX, cmdClock, {P::CLOCK, T::CLOCK}},
    {"ping", PREFIX, cmdPing, {P::PING, T::HELD}},
    {"name", PREFIX, cmdName, {P::SETTING, T::HELD}},
    {"setvalue", PREFIX, cmdSetvalue, {P::IGNORED, T::HELD}},
    {"random", EXACT, cmdIgnore, {P::IGNORED, T::HELD}},
    {"computer", EXACT, cmdIgnore, {P::IGNORED, T::HELD}},
    {"hint", EXACT, cmdIgnore, {P::IGNORED, T::HELD}},
    {"bk", EXACT, cmdIgnore, {P::IGNORED, T::HELD}},
    {"draw", EXACT, cmdIgnore, {P::IGNORED, T::HELD}},
    // Lines and levels change later searches too.
    {"option", PREFIX, cmdOption, {P::SETTING, T::HELD}},
    {"exclude", PREFIX, cmdExclude, {P::SETTING, T::HELD}},
    {"include", PREFIX, cmdInclude, {P::SETTING, T::HELD}},
    {"quit", EXACT, cmdQuit, {P::ENDS, T::WITHDRAWS}},
    {"usermove", PREFIX, cmdUsermove, {P::MOVE, T::HELD}},
    {"?", EXACT, cmdIgnore, {P::IGNORED, T::MOVE_NOW}},
    {"remove", EXACT, cmdRemove, {P::ENDS, T::WITHDRAWS}},
    {"result", PREFIX, cmdResult, {P::ENDS, T::WITHDRAWS}},
    {"accepted", PREFIX, cmdIgnore, {P::IGNORED, T::HELD}},
    {"rejected", PREFIX, cmdIgnore, {P::IGNORED, T::HELD}},
};

const XbCommand* findCommand(const char* line) {
    for (const XbCommand& c : Commands)
        if (matchesWord(line, c.word, c.match)) return &c;
    return nullptr;
}

int command(const char* line) {
    if (const XbCommand* c = findCommand(line)) return c->handler(line);
    // The first protocol version sends the opponent's moves bare.
    if (isMoveText(line) && opponentMove(line)) {
        std::fflush(stdout);
        return CHECK_MOVE;
    }
    return cmdUnknown(line);
}

}  // namespace

BackgroundRule backgroundRule(const char* line) {
    if (const XbCommand* c = findCommand(line)) return c->background;
    if (isMoveText(line)) return {WhilePondering::MOVE, WhileThinking::HELD};
    return {WhilePondering::IGNORED, WhileThinking::HELD};
}

void xboardLoop() {
    XboardGame& g = xboardGame;
    resetXboardGame();
    // The GUI interrupts the engine before passing on each opponent move;
    // the default action would end the program. Errors go out as comments.
    std::signal(SIGINT, SIG_IGN);
    setMessageSink(xboardMessages);
    openTables();
    hashClear(engineParams.hashEntries);

    for (;;) {
        std::fflush(stdout);
        // Lines held during a search came before the one that ended it.
        if (takeHeldLine(commandLine)) {
            lineFromThread = false;
        } else if (g.pendingLine) {
            std::memcpy(commandLine, pendingText, LINE_SIZE);
            commandLine[LINE_SIZE - 1] = '\0';
            g.pendingLine = 0;
            lineFromThread = true;
        } else {
            lineFromThread = false;
            // End of input ends the session like quit.
            if (!readLine(commandLine)) break;
        }
        const int next = command(commandLine);
        if (next == LEAVE) break;
        if (next == CHECK_MOVE) engineMove();
    }
    setMessageSink(nullptr);
}

}  // namespace vendolino
