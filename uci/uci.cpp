// The UCI loop. It only translates: positions go onto the position stack
// as game moves, `go` runs the engine's own search (with its book, its
// tablebases and its time allocation) on a search thread (uci/go.h), and
// the main thread goes on reading commands, so that isready, stop,
// ponderhit and quit are answered while the search runs.
#include "uci/uci.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/options.h"
#include "config/params.h"
#include "config/runtime.h"
#include "frontend/input.h"
#include "frontend/options.h"
#include "frontend/session.h"
#include "eval/evaldisplay.h"
#include "search/smp.h"
#include "search/tt.h"
#include "tablebase/registry.h"
#include "uci/go.h"
#include "uci/options.h"
#include "uci/output.h"

namespace vendolino {

namespace {

constexpr const char* ENGINE_AUTHOR = "the vendolino developers";

// Longest command line kept; the rest of a longer line is dropped.
constexpr std::size_t MAX_LINE = std::size_t(1) << 20;

// The UCI session's state beside its settings (engineParams, the options'
// table).
struct UciOptions {
    int debug = 0;
    std::int32_t maxDepthSetting = MAX_PLY;
    std::int32_t moveTimeSetting = NO_TIME_LIMIT;
    // Plies of the last position command's move list.
    int pliesFromStart = 0;
};

UciOptions options;

// What the go command reads of them.
GoSettings goSettings() {
    const EngineParams& ep = engineParams;
    return {ep.MoveOverhead, options.maxDepthSetting, options.moveTimeSetting, options.pliesFromStart,
            clampTo<int>(ep.multiPV, 1, MAX_LINES), ep.UciShowWDL};
}

// --- position --------------------------------------------------------------

// The game so far, kept while a new position is read, so that a rejected
// FEN leaves it as it was.
Scacchiera savedStack[STACK_SIZE];
std::ptrdiff_t savedTop = 0;
CastlingSetup savedCastling = STANDARD_CASTLING;

void savePosition() {
    savedCastling = castlingSetup;
    savedTop = currentPosition - PositionStack;
    std::memcpy(savedStack, PositionStack, sizeof(Scacchiera) * std::size_t(savedTop + 1));
}

void restorePosition() {
    std::memcpy(PositionStack, savedStack, sizeof(Scacchiera) * std::size_t(savedTop + 1));
    currentPosition = PositionStack + savedTop;
    setCastlingSetup(savedCastling);
}

void positionCommand(Words& words) {
    finishSearch();
    std::string word;
    if (!words.next(word)) {
        sendInfo("position needs startpos or fen");
        return;
    }
    savePosition();
    const std::int32_t played = timeControl.movesPlayed;
    if (word == "startpos") {
        setStartPosition();
        if (words.next(word) && word != "moves") {
            sendInfo("position: unknown token %s", word.c_str());
            restorePosition();
            timeControl.movesPlayed = played;
            return;
        }
    } else if (word == "fen") {
        std::string fen;
        bool moves = false;
        while (words.next(word)) {
            if (word == "moves") {
                moves = true;
                break;
            }
            if (!fen.empty()) fen += ' ';
            fen += word;
        }
        setStartPosition();
        if (!loadFen(fen.c_str())) {
            sendInfo("FEN rejected, position unchanged: %s", fen.c_str());
            restorePosition();
            timeControl.movesPlayed = played;
            return;
        }
        if (!moves) word.clear();
    } else {
        sendInfo("position needs startpos or fen, not %s", word.c_str());
        restorePosition();
        return;
    }
    timeControl.movesPlayed = played;
    options.pliesFromStart = 0;
    while (words.next(word)) {
        if (!parseAndMakeMove(word.c_str())) {
            sendInfo("illegal move %s: moves applied up to it", word.c_str());
            return;
        }
        ++options.pliesFromStart;
    }
}

// --- eval ------------------------------------------------------------------

// eval: the console's table of the evaluation terms of the current position
// (its score command) and a line with the total, as plain lines the way the
// console prints them; a GUI's engine window shows them, and a GUI reading
// the protocol passes over lines it does not know. In check, mated or
// stalemated a line says so in place of the table: the evaluation scores
// quiet positions only. Not while a search runs on the position.
void evalCommand() {
    if (!searchAnswered()) {
        sendInfo("eval needs the search stopped first");
        return;
    }
    finishSearch();
    const char* side = blackToMove(currentPosition) ? "black" : "white";
    Mossa moves[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genLegalMoves(moves, count);
    const bool check = checkers() != 0;
    if (count == 0 || check) {
        sendLine("No evaluation: %s, the side to move, is %s", side,
                 count > 0 ? "in check" : check ? "checkmated" : "stalemated");
        return;
    }
    std::int32_t score = 0;
    const std::string table = scoreTable(score);
    std::size_t start = 0;
    for (std::size_t end; (end = table.find('\n', start)) != std::string::npos; start = end + 1)
        sendLine("%s", table.substr(start, end - start).c_str());
    sendLine("%s", "");
    const std::int32_t white = blackToMove(currentPosition) ? -score : score;
    sendLine("Total: %+d centipawns for %s, the side to move (%+.2f pawns from white's view)", int(score), side,
             white / 100.0);
}

// --- the loop --------------------------------------------------------------

void newGame() {
    finishSearch();
    setStartPosition();
    options.pliesFromStart = 0;
    // A new game: the last move's clock is no base any more; what the lag
    // was stays, as the machine stays as busy.
    forgetLastClock();
    hashClear(engineParams.hashEntries);
}

// Handle one line; false when it ends the options.
bool uciCommand(const std::string& line) {
    // NUL bytes end the text a C function would see; the rest is noise.
    Words words(line.c_str());
    std::string word;
    if (!words.next(word)) return true;
    if (word == "uci") {
        sendLine("id name %s", ENGINE_NAME);
        sendLine("id author %s", ENGINE_AUTHOR);
        showOptions();
        sendLine("uciok");
    } else if (word == "isready") {
        sendLine("readyok");
    } else if (word == "debug") {
        std::string v;
        if (words.next(v) && (v == "on" || v == "off"))
            options.debug = v == "on";
        else
            sendInfo("debug needs on or off");
    } else if (word == "register") {
    } else if (word == "ucinewgame") {
        newGame();
    } else if (word == "position") {
        positionCommand(words);
    } else if (word == "go") {
        goCommand(words, goSettings());
    } else if (word == "stop") {
        finishSearch();
    } else if (word == "ponderhit") {
        ponderhitCommand();
    } else if (word == "setoption") {
        finishSearch();
        setoptionCommand(words);
    } else if (word == "eval") {
        evalCommand();
    } else if (word == "quit") {
        finishSearch();
        return false;
    } else {
        sendInfo("unknown command %s", word.c_str());
    }
    return true;
}

}  // namespace

void uciLoop(const char* firstLine) {
    EngineParams& ep = engineParams;
    // The prompt before this mode has no newline: the first line of the
    // protocol must start on a line of its own.
    std::fputs("\n", stdout);
    std::fflush(stdout);
    beginOutputRelay();

    ep.PostThinking = 1;
    options = UciOptions();
    resetUciSessionOptions();
    castlingText = CASTLING_STANDARD;
    options.maxDepthSetting = ep.MaxDepth >= 1 && ep.MaxDepth <= MAX_PLY ? ep.MaxDepth : MAX_PLY;
    options.moveTimeSetting = timeControl.maxTime > 0 ? timeControl.maxTime : NO_TIME_LIMIT;
    fitUciOptions();
    openTables();
    hashClear(ep.hashEntries);
    // Every go runs on one kept thread, woken at once by the go line.
    keepSearchThread(true);

    std::string line = firstLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    bool more = uciCommand(line);
    while (more) {
        // End of input is quit.
        if (!readLine(line, MAX_LINE)) {
            finishSearch();
            break;
        }
        more = uciCommand(line);
    }

    keepSearchThread(false);
    endOutputRelay();
}

}  // namespace vendolino
