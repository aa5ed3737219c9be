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
#include "config/params.h"
#include "config/runtime.h"
#include "frontend/input.h"
#include "frontend/levels.h"
#include "frontend/session.h"
#include "eval/evaldisplay.h"
#include "search/smp.h"
#include "search/tt.h"
#include "tablebase/registry.h"
#include "uci/go.h"
#include "uci/output.h"

namespace vendolino {

namespace {

constexpr const char* ENGINE_AUTHOR = "the vendolino developers";

constexpr int MIN_PROBE_LIMIT = 3;
constexpr int MAX_PROBE_LIMIT = 7;
constexpr int DEFAULT_MOVE_OVERHEAD = 100;
constexpr int MAX_MOVE_OVERHEAD = 5000;
// Longest command line kept; the rest of a longer line is dropped.
constexpr std::size_t MAX_LINE = std::size_t(1) << 20;

// Settings of the UCI session beside engineParams.
struct UciOptions {
    int moveOverhead = DEFAULT_MOVE_OVERHEAD;
    int ponderOption = 0;
    int debug = 0;
    std::int32_t maxDepthSetting = MAX_PLY;
    std::int32_t moveTimeSetting = NO_TIME_LIMIT;
    // Plies of the last position command's move list.
    int pliesFromStart = 0;
    int multiPV = 1;
    int analyseMode = 0;
    // UCI_ShowWDL: the chances in every scored info line.
    int showWdl = 0;
};

UciOptions options;

// What the go command reads of them.
GoSettings goSettings() {
    return {options.moveOverhead, options.maxDepthSetting, options.moveTimeSetting,
            options.pliesFromStart,  options.multiPV,         options.showWdl};
}

bool sameWord(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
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

// --- options ---------------------------------------------------------------

void showOptions() {
    const int hash = clampTo<int>(engineParams.HashSize, MIN_HASH_MB, MAX_HASH_MB);
    sendLine("option name Hash type spin default %d min %d max %d", hash, MIN_HASH_MB, MAX_HASH_MB);
    sendLine("option name Clear Hash type button");
    sendLine("option name Ponder type check default %s", options.ponderOption ? "true" : "false");
    sendLine("option name OwnBook type check default %s", engineParams.Book ? "true" : "false");
    sendLine("option name BookFile type string default %s",
             engineParams.BookFile[0] ? engineParams.BookFile : "<empty>");
    sendLine("option name SyzygyPath type string default %s",
             engineParams.SyzygyPath[0] ? engineParams.SyzygyPath : "<empty>");
    sendLine("option name SyzygyProbeLimit type spin default %d min %d max %d",
             clampTo<int>(engineParams.SyzygyMen, MIN_PROBE_LIMIT, MAX_PROBE_LIMIT), MIN_PROBE_LIMIT,
             MAX_PROBE_LIMIT);
    sendLine("option name Move Overhead type spin default %d min 0 max %d", options.moveOverhead,
             MAX_MOVE_OVERHEAD);
    sendLine("option name Threads type spin default %d min 1 max %d", engineParams.Threads, MAX_THREADS);
    sendLine("option name UCI_Chess960 type check default false");
    sendLine("option name MultiPV type spin default 1 min 1 max %d", MAX_LINES);
    sendLine("option name UCI_AnalyseMode type check default false");
    sendLine("option name UCI_ShowWDL type check default false");
    for (const LevelOption& o : LevelOptions) {
        const std::int32_t value = engineParams.*o.field;
        if (o.check)
            sendLine("option name %s type check default %s", o.name, value ? "true" : "false");
        else
            sendLine("option name %s type spin default %d min %d max %d", o.name, int(value),
                     int(o.low), int(o.high));
    }
}

bool readBool(const std::string& value, int& out) {
    if (sameWord(value, "true")) {
        out = 1;
        return true;
    }
    if (sameWord(value, "false")) {
        out = 0;
        return true;
    }
    return false;
}

// A check option named `label`: refused unless true or false.
bool readCheck(const char* label, const std::string& value, int& field) {
    if (readBool(value, field)) return true;
    sendInfo("%s needs true or false", label);
    return false;
}

// A number option: clamped into its range, refused when not a number.
bool readSpin(const std::string& name, const std::string& value, int lo, int hi, int& out) {
    std::int64_t v = 0;
    if (!wholeNumber(value, v)) {
        sendInfo("%s needs a number, not \"%s\"", name.c_str(), value.c_str());
        return false;
    }
    out = clampTo<int>(v, lo, hi);
    if (out != v) sendInfo("%s %lld is out of range, set to %d", name.c_str(), static_cast<long long>(v), out);
    return true;
}

bool readText(const std::string& name, const std::string& value, char* field, std::size_t room) {
    const std::string text = sameWord(value, "<empty>") ? std::string() : value;
    if (text.size() >= room) {
        sendInfo("%s is longer than %d characters, unchanged", name.c_str(), int(room - 1));
        return false;
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

void setoptionCommand(Words& words) {
    finishSearch();
    std::string word, name, value;
    if (!words.next(word) || word != "name") {
        sendInfo("setoption needs a name");
        return;
    }
    bool inValue = false;
    while (words.next(word)) {
        if (!inValue && word == "value") {
            inValue = true;
            continue;
        }
        std::string& target = inValue ? value : name;
        if (!target.empty()) target += ' ';
        target += word;
    }
    EngineParams& ep = engineParams;
    int n = 0;
    if (sameWord(name, "Hash")) {
        if (readSpin(name, value, MIN_HASH_MB, MAX_HASH_MB, n)) resizeHash(n);
    } else if (sameWord(name, "Clear Hash")) {
        hashClear(ep.hashEntries);
    } else if (sameWord(name, "Ponder")) {
        readCheck("Ponder", value, options.ponderOption);
    } else if (sameWord(name, "OwnBook")) {
        readCheck("OwnBook", value, ep.Book);
    } else if (sameWord(name, "BookFile")) {
        readText(name, value, ep.BookFile, sizeof ep.BookFile);
    } else if (sameWord(name, "SyzygyPath")) {
        if (readText(name, value, ep.SyzygyPath, sizeof ep.SyzygyPath)) {
            ep.Syzygy = ep.SyzygyPath[0] ? 1 : 0;
            initTablebases(ep.SyzygyPath);
        }
    } else if (sameWord(name, "SyzygyProbeLimit")) {
        if (readSpin(name, value, MIN_PROBE_LIMIT, MAX_PROBE_LIMIT, n)) ep.SyzygyMen = n;
    } else if (sameWord(name, "Move Overhead")) {
        if (readSpin(name, value, 0, MAX_MOVE_OVERHEAD, n)) options.moveOverhead = n;
    } else if (sameWord(name, "Threads")) {
        if (readSpin(name, value, 1, MAX_THREADS, n)) {
            ep.Threads = n;
            keepHelpers(ep.Threads);
        }
    } else if (sameWord(name, "UCI_Chess960")) {
        if (readCheck("UCI_Chess960", value, n))
            castlingText = n ? CASTLING_KING_TAKES_ROOK : CASTLING_STANDARD;
    } else if (sameWord(name, "MultiPV")) {
        if (readSpin(name, value, 1, MAX_LINES, n)) options.multiPV = n;
    } else if (sameWord(name, "UCI_AnalyseMode")) {
        readCheck("UCI_AnalyseMode", value, options.analyseMode);
    } else if (sameWord(name, "UCI_ShowWDL")) {
        readCheck("UCI_ShowWDL", value, options.showWdl);
    } else if (const LevelOption* level = findLevelOption(name.c_str(), name.size())) {
        if (level->check)
            readCheck(level->name, value, ep.*level->field);
        else if (readSpin(name, value, level->low, level->high, n))
            setLevelOption(*level, n);
    } else {
        sendInfo("unknown option %s", name.c_str());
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
    engineParams.gameOver = 0;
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

    ep.xboardMode = 0;
    ep.PostThinking = 1;
    options = UciOptions();
    castlingText = CASTLING_STANDARD;
    options.maxDepthSetting = ep.MaxDepth >= 1 && ep.MaxDepth <= MAX_PLY ? ep.MaxDepth : MAX_PLY;
    options.moveTimeSetting = timeControl.maxTime > 0 ? timeControl.maxTime : NO_TIME_LIMIT;
    if (ep.HashSize < MIN_HASH_MB || ep.HashSize > MAX_HASH_MB) {
        ep.HashSize = clampTo<int>(ep.HashSize, MIN_HASH_MB, MAX_HASH_MB);
        ep.hashEntries = hashEntriesFor(ep.HashSize);
    }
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
    ep.quitRequested = 1;
}

}  // namespace vendolino
