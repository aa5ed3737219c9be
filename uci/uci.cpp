// The UCI loop. It only translates: positions go onto the position stack
// as game moves, `go` runs the engine's own search (with its book, its
// tablebases and its time allocation) on a search thread, and the main
// thread goes on reading commands, so that isready, stop, ponderhit and
// quit are answered while the search runs.
#include "uci/uci.h"

#include <atomic>
#include <cstdarg>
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
#include "frontend/columns.h"
#include "frontend/options.h"
#include "frontend/session.h"
#include "board/perft.h"
#include "eval/evaldisplay.h"
#include "search/search.h"
#include "search/smp.h"
#include "search/strength.h"
#include "search/think.h"
#include "search/timectl.h"
#include "search/tt.h"
#include "tablebase/registry.h"
#include "uci/options.h"
#include "uci/output.h"

namespace vendolino {

namespace {

constexpr const char* ENGINE_AUTHOR = "the vendolino developers";

// Longest command line kept; the rest of a longer line is dropped.
constexpr std::size_t MAX_LINE = std::size_t(1) << 20;

// What one go line asked for; -1 where a number was not given.
struct GoRequest {
    std::int64_t wtime = -1, btime = -1, winc = -1, binc = -1, movestogo = -1;
    std::int64_t depth = -1, nodes = -1, mate = -1, movetime = -1;
    bool infinite = false, ponder = false;
    // The side to move when the search started.
    bool black = false;
    bool hasSearchMoves = false;
    int searchMoveCount = 0;
    Mossa searchMoves[MAX_ROOT_MOVES];
};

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
GoRequest request;
// The limits of the running search, set before its thread starts.
SearchLimits limits;
// Set when the answer may go out: at once for a normal search, on stop or
// ponderhit for an infinite or ponder search.
std::atomic<int> answerAllowed{0};
// 0 from a go until its bestmove has gone out.
std::atomic<int> answered{1};
// The ponder search has not yet been told ponderhit.
bool pondering = false;
// What the GUI's clocks showed of the lag beyond the engine's plans.
LagMemory lagMemory;
// The limits a ponder search takes on at ponderhit, worked out at its go.
std::int32_t ponderMoveLimit = 0, ponderPlanned = 0, ponderHard = 0;

// Coordinate text of m in the current position, without the blank that
// stands for no promotion.
void uciMoveText(Mossa m, bool black, char text[6]) {
    formatMove(m, black, text);
    if (text[4] == ' ') text[4] = '\0';
}

// The legal move of the current position written as text, or 0.
Mossa legalMoveOf(const char* text) {
    Mossa m = 0;
    if (!parseAndMakeMove(text, m)) return 0;
    takeBack(mainThread);
    return m;
}

// --- the search thread ---------------------------------------------------

// The root move under search is told once the search has run
// CURRMOVE_AFTER milliseconds since its go, and no more often than every
// CURRMOVE_GAP milliseconds.
constexpr std::int32_t CURRMOVE_AFTER = 1000, CURRMOVE_GAP = 250;
// Milliseconds from then to now on the wrapping clock.
std::int32_t msSince(std::int32_t then, std::int32_t now) {
    return std::int32_t(std::uint32_t(now) - std::uint32_t(then));
}

// The search's reports as UCI info lines: nodes and time over the whole
// search; the messages as info strings; the best move and the expected
// reply kept for the bestmove line.
class UciReporter : public SearchReporter {
public:
    void completedLine(const SearchLine& line) override;
    void message(const char* text) override { relayText(text); }
    void bestMove(Mossa best, Mossa ponder) override {
        best_ = best;
        ponder_ = ponder;
    }
    void currentMove(Mossa move, int number) override;
    // Before each search: its clock for the currmove lines starts now.
    void beginSearch(std::int32_t now) {
        goTime_ = now;
        lastCurrentMove_ = now - CURRMOVE_GAP;
    }
    Mossa best() const { return best_; }
    Mossa ponder() const { return ponder_; }

private:
    Mossa best_ = 0, ponder_ = 0;
    // getTimeMs at the go, and when the last currmove line went out.
    std::int32_t goTime_ = 0, lastCurrentMove_ = 0;
};

void UciReporter::currentMove(Mossa move, int number) {
    const std::int32_t now = getTimeMs();
    if (msSince(goTime_, now) < CURRMOVE_AFTER || msSince(lastCurrentMove_, now) < CURRMOVE_GAP) return;
    lastCurrentMove_ = now;
    char text[6];
    uciMoveText(move, request.black, text);
    sendLine("info currmove %s currmovenumber %d", text, number);
}

void UciReporter::completedLine(const SearchLine& line) {
    const std::int32_t ms = line.ms;
    const std::uint64_t nodes = line.totalNodes;
    const std::uint64_t nps = ms > 0 ? nodes * 1000 / std::uint64_t(ms) : 0;
    const int score = line.score;
    char scoreText[32];
    if (score > MATE_FOUND)
        std::snprintf(scoreText, sizeof scoreText, "mate %d", (MATE_BOUND + 1 - score) / 2);
    else if (score < -MATE_FOUND)
        std::snprintf(scoreText, sizeof scoreText, "mate %d", -((score + MATE_BOUND) / 2));
    else
        std::snprintf(scoreText, sizeof scoreText, "cp %d", score);
    std::string text = "info depth " + std::to_string(line.depth) + " seldepth " +
                       std::to_string(line.selDepth);
    if (limits.multiPV > 1) text += " multipv " + std::to_string(line.lineNumber);
    text += std::string(" score ") + scoreText;
    if (line.bound == Bound::LOWER) text += " lowerbound";
    if (line.bound == Bound::UPPER) text += " upperbound";
    if (engineParams.UciShowWDL) {
        const WinDrawLoss w = wdlOfLine(line);
        text += " wdl " + std::to_string(w.win) + " " + std::to_string(w.draw) + " " + std::to_string(w.loss);
    }
    text += " nodes " + std::to_string(nodes) + " nps " + std::to_string(nps) + " hashfull " +
            std::to_string(hashFull()) + " tbhits " + std::to_string(line.tbHits) + " time " +
            std::to_string(ms);
    // The line's moves as far as they are legal one after the other, and
    // no further than a draw by repetition or the fifty-move rule: a GUI
    // rejects a principal variation with a move that cannot be played.
    const LineRecord& pv = line.line;
    const std::uint32_t count = pv.count < MAX_PLY ? pv.count : MAX_PLY;
    std::uint32_t made = 0;
    for (std::uint32_t i = 0; i < count && pv.argmove[i] != 0; ++i) {
        if (!isLegalMove(pv.argmove[i])) break;
        char move[6];
        uciMoveText(pv.argmove[i], blackToMove(currentPosition), move);
        text += made == 0 ? " pv " : " ";
        text += move;
        makeMove(mainThread, pv.argmove[i]);
        ++made;
        if ((currentPosition->flags & REP_MASK) >= 2 || currentPosition->fifty >= 100) break;
    }
    for (std::uint32_t i = 0; i < made; ++i) takeBack(mainThread);
    sendLine("%s", text.c_str());
}

// The reply the search expects, when it is a legal move after best.
Mossa checkedReply(Mossa best, Mossa reply) {
    if (!best || !reply) return 0;
    makeMove(mainThread, best);
    const bool legal = isLegalMove(reply);
    takeBack(mainThread);
    return legal ? reply : 0;
}

// The reports of the running search.
UciReporter reporter;

// The search's answer, sent from the search thread once it may go out.
void sendAnswer() {
    const Mossa best = reporter.best();
    const Mossa reply = checkedReply(best, reporter.ponder());
    char answer[32] = "bestmove 0000";
    if (best) {
        const bool black = blackToMove(currentPosition);
        char bestText[6], replyText[6];
        uciMoveText(best, black, bestText);
        if (reply) {
            uciMoveText(reply, !black, replyText);
            std::snprintf(answer, sizeof answer, "bestmove %s ponder %s", bestText, replyText);
        } else {
            std::snprintf(answer, sizeof answer, "bestmove %s", bestText);
        }
    }
    while (!answerAllowed.load()) answerAllowed.wait(0);
    sendLine("%s", answer);
    answered = 1;
}

// Stop the running search, if any, and wait for its answer.
void finishSearch() {
    if (!searchStarted()) return;
    stopSearch();
    answerAllowed = 1;
    answerAllowed.notify_all();
    joinSearch();
    pondering = false;
}

// --- go ------------------------------------------------------------------

bool hasClock(const GoRequest& r) { return (r.black ? r.btime : r.wtime) >= 0; }

// A search that ends by itself, without stop or ponderhit.
bool limited(const GoRequest& r) {
    return hasClock(r) || r.movetime >= 0 || r.depth >= 0 || r.nodes >= 0 || r.mate > 0;
}

// A limit in milliseconds for the 32-bit fields, never below 0.
std::int32_t msLimit(std::int64_t ms) {
    return ms <= 0 ? 0 : ms >= NO_MS_LIMIT ? NO_MS_LIMIT : std::int32_t(ms);
}

// The time limits of the search for r, into l. A clock goes through the
// millisecond allocation: the planned time and the hard deadline; movetime
// is a hard limit of its own, less the overhead (but no less than half of
// it); depth and node limits alone leave the time open. The settings'
// MaxTime stays a limit in centiseconds.
void applyTimeLimits(const GoRequest& r, SearchLimits& l) {
    l.moveTimeLimit = options.moveTimeSetting;
    l.allocatedTime = NO_TIME_LIMIT;
    l.plannedMs = l.hardMs = NO_MS_LIMIT;
    if (r.movetime >= 0) {
        const std::int64_t cut = r.movetime - engineParams.MoveOverhead;
        l.hardMs = msLimit(cut > r.movetime / 2 ? cut : r.movetime / 2);
    }
    if (hasClock(r)) {
        MsClock clock;
        clock.own = r.black ? r.btime : r.wtime;
        clock.opp = r.black ? r.wtime : r.btime;
        clock.increment = r.black ? r.binc : r.winc;
        clock.movesToGo = r.movestogo > 0 ? std::int32_t(r.movestogo) : 0;
        clock.movesPlayed = options.pliesFromStart / 2;
        // Move Overhead, or more when the GUI took more than the plan
        // lately.
        const std::int64_t lag = learnLag(lagMemory, clock.own, r.black, options.pliesFromStart);
        clock.overhead = lag > engineParams.MoveOverhead ? lag : engineParams.MoveOverhead;
        const MsBudget b = allocateMs(timeControl, clock);
        rememberMove(lagMemory, clock.own, clock.increment, b.planned, r.black, options.pliesFromStart);
        l.plannedMs = msLimit(b.planned);
        if (msLimit(b.hard) < l.hardMs) l.hardMs = msLimit(b.hard);
        // A fast game or a nearly empty clock searches from depth 1 on, as
        // under the centisecond rule (until the settings are read again).
        // The allocation's pondering switch is for the xboard loop: a UCI
        // GUI decides itself when the engine ponders.
        if (b.fast) engineParams.MinDepth = 1;
        sendInfo("moves: %d move speed: %d  planned time: %d ms, hard limit: %d ms, kept back: %d ms",
                 int(clock.movesPlayed), int(b.divisor), int(l.plannedMs), int(l.hardMs),
                 int(clock.overhead));
    } else if (r.movetime < 0) {
        l.moveTimeLimit = NO_TIME_LIMIT;
    }
}

// What r asks of the search beside the time.
SearchLimits searchLimitsOf(const GoRequest& r) {
    SearchLimits l;
    std::int64_t depth = r.depth >= 0 ? r.depth : options.maxDepthSetting;
    if (depth < 1) depth = 1;
    if (depth > MAX_PLY) depth = MAX_PLY;
    l.depth = int(depth);
    l.nodes = r.nodes >= 0 ? std::uint64_t(r.nodes > 0 ? r.nodes : 1) : 0;
    l.mate = r.mate > 0 ? int(r.mate) : 0;
    l.moveTime = r.movetime;
    l.whiteTime = r.wtime;
    l.blackTime = r.btime;
    l.whiteIncrement = r.winc;
    l.blackIncrement = r.binc;
    l.movesToGo = r.movestogo >= 0 ? int(r.movestogo) : -1;
    l.infinite = r.infinite;
    l.ponder = r.ponder;
    l.searchMoveCount = r.searchMoveCount;
    std::memcpy(l.searchMoves, r.searchMoves, sizeof(Mossa) * std::size_t(r.searchMoveCount));
    setStrengthLimits(l, strengthSettingOf(engineParams));
    return l;
}

bool readGo(Words& words, GoRequest& r) {
    std::string word;
    struct NumberField {
        const char* name;
        std::int64_t GoRequest::*field;
    };
    static constexpr NumberField Fields[] = {
        {"wtime", &GoRequest::wtime}, {"btime", &GoRequest::btime},
        {"winc", &GoRequest::winc},   {"binc", &GoRequest::binc},
        {"movestogo", &GoRequest::movestogo}, {"depth", &GoRequest::depth},
        {"nodes", &GoRequest::nodes}, {"mate", &GoRequest::mate},
        {"movetime", &GoRequest::movetime},
    };
    bool readingMoves = false;
    std::string pending;
    bool havePending = false;
    for (;;) {
        if (havePending) {
            word = pending;
            havePending = false;
        } else if (!words.next(word)) {
            break;
        }
        bool known = false;
        for (const NumberField& f : Fields) {
            if (word != f.name) continue;
            known = true;
            readingMoves = false;
            std::string value;
            std::int64_t v = 0;
            if (!words.next(value)) {
                sendInfo("go %s without a number", f.name);
            } else if (!wholeNumber(value, v)) {
                sendInfo("go %s without a number", f.name);
                pending = value;
                havePending = true;
            } else if (v < 0) {
                sendInfo("go %s %lld is negative, taken as 0", f.name, static_cast<long long>(v));
                r.*f.field = 0;
            } else {
                r.*f.field = v;
            }
        }
        if (known) continue;
        if (word == "infinite") {
            r.infinite = true;
            readingMoves = false;
        } else if (word == "ponder") {
            r.ponder = true;
            readingMoves = false;
        } else if (word == "searchmoves") {
            r.hasSearchMoves = true;
            readingMoves = true;
        } else if (readingMoves) {
            const Mossa m = legalMoveOf(word.c_str());
            if (!m)
                sendInfo("searchmoves: %s is not a legal move", word.c_str());
            else if (r.searchMoveCount < MAX_ROOT_MOVES)
                r.searchMoves[r.searchMoveCount++] = m;
        } else {
            sendInfo("go: unknown token %s", word.c_str());
        }
    }
    return true;
}

// go perft N: the leaves below each legal move and their total.
void goPerft(Words& words) {
    std::string value;
    std::int64_t depth = 0;
    if (!words.next(value) || !wholeNumber(value, depth) || depth < 1) {
        sendInfo("go perft needs a depth of 1 or more");
        return;
    }
    Mossa list[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genLegalMoves(list, count);
    const bool black = blackToMove(currentPosition);
    std::uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        makeMove(mainThread, list[i]);
        const std::uint64_t n = perft(std::uint32_t(depth - 1));
        takeBack(mainThread);
        char text[6];
        uciMoveText(list[i], black, text);
        sendLine("%s: %llu", text, static_cast<unsigned long long>(n));
        total += n;
    }
    sendLine("%s", "");
    sendLine("Nodes searched: %llu", static_cast<unsigned long long>(total));
}

// A book move for a game search, as the xboard loop plays them.
bool playBookMove(const GoRequest& r) {
    if (r.infinite || r.ponder || r.depth >= 0 || r.nodes >= 0 || r.mate >= 0 || r.hasSearchMoves)
        return false;
    char text[6];
    if (!bookMoveWithin(options.pliesFromStart / 2, UCI_BOOK_MOVES, text)) return false;
    if (text[4] == ' ') text[4] = '\0';
    sendLine("info string book move %s", text);
    sendLine("bestmove %s", text);
    return true;
}

void goCommand(Words& words) {
    // The GUI's clock runs from its go line: ours from its reading.
    const std::int32_t arrived = getTimeMs();
    finishSearch();
    {
        Words probe = words;
        std::string first;
        if (probe.next(first) && first == "perft") {
            words = probe;
            goPerft(words);
            return;
        }
    }
    request = GoRequest();
    request.black = blackToMove(currentPosition);
    readGo(words, request);
    const GoRequest& r = request;
    if (playBookMove(r)) return;

    limits = searchLimitsOf(r);
    limits.multiPV = clampTo<int>(engineParams.multiPV, 1, MAX_LINES);

    // Nothing but a ponder or an open search waits for the GUI's word.
    const bool waits = r.infinite || r.ponder || !limited(r);
    if (r.ponder) {
        // The limits for after ponderhit are worked out now, while no
        // search runs; until then the search has none.
        GoRequest later = r;
        later.ponder = false;
        SearchLimits after;
        applyTimeLimits(later, after);
        ponderMoveLimit = after.moveTimeLimit;
        ponderPlanned = after.plannedMs;
        ponderHard = after.hardMs;
        limits.allocatedTime = NO_TIME_LIMIT;
        limits.moveTimeLimit = NO_TIME_LIMIT;
        pondering = true;
    } else if (r.infinite) {
        GoRequest open = r;
        open.wtime = open.btime = open.movetime = -1;
        applyTimeLimits(open, limits);
    } else {
        applyTimeLimits(r, limits);
    }
    answerAllowed = waits ? 0 : 1;
    reporter.beginSearch(arrived);
    answered = 0;
    startSearch(limits, reporter, sendAnswer, arrived);
}

void ponderhitCommand() {
    if (!searchStarted() || !pondering) return;
    pondering = false;
    const GoRequest& r = request;
    if (r.infinite || !limited(r)) return;
    // The GUI's clock runs from now: the search goes on with the limits of
    // the go ponder line.
    restartClock(NO_TIME_LIMIT, ponderMoveLimit, ponderPlanned, ponderHard);
    answerAllowed = 1;
    answerAllowed.notify_all();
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
    if (!answered.load()) {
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
    lagMemory.own = -1;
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
        goCommand(words);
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
