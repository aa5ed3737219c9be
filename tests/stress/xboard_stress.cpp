// xboard sessions: games as the GUI plays them (new, clocks, moves, go,
// force, takebacks, set-up positions, Chess960, analysis, move now), with
// the commands a careless user adds at any moment; each answer checked.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "tests/stress/stress.h"
#include "tests/support/start_fen.h"

namespace vendolino::stress {

namespace {

// Plays one random xboard session against a chess engine and keeps its own copy of the board to
// judge the replies. run() shakes hands, starts a game, then repeats a step: send a random
// command, read output for a random time, perhaps interrupt the engine's move, then ping and read
// up to the pong. Replies go through onLine(), which compares them with board_, the pending pings
// and the recent roots, and reports mismatches to the Checker. A withdrawal sent while the engine
// may still move changes board_ only after the pong, because a move already on its way belongs to
// the old position.
constexpr int NO_SIDE = 99;
using vendolino::testing::StartFen;

// Commands of the protocol that a GUI may send to an engine with this
// engine's features; none may be answered as unknown.
const char* const KnownCommands[] = {
    "protover", "new", "post", "nopost", "undo", "remove", "go", "force", ".", "analyze", "exit",
    "setboard", "variant", "sd", "st", "memory", "hard", "easy", "level", "time", "otim", "ping",
    "name", "quit", "usermove", "?", "result", "accepted", "rejected", "random", "computer",
    "hint", "bk", "draw", "option"};
// Refused as unknown by earlier builds: a refusal of one of these is its own
// kind, and the model keeps its board when a remove is refused.
const char* const RefusedToday[] = {"remove", "result", "accepted", "rejected"};

// An option read from the engine's feature lines. optionCommand() draws values inside low to high
// and just outside it; a check keeps the default range 0 to 1, since only a spin has its range
// parsed.
struct XbOption {
    std::string name;
    bool check = false;
    long low = 0, high = 1;
};

// The echoes of the commands that set clocks and limits.
struct Echo {
    const char* command;
    const char* echo;
};
// Refused values are tallied under other keys, such as "sd-refused", which have no entry here, so
// run() expects no echo for them.
const Echo Echoes[] = {{"sd", "#DEBUG depth:"},   {"st", "#DEBUG movetime:"}, {"level", "#DEBUG level:"},
                       {"time", "#DEBUG time:"}, {"otim", "#DEBUG otim:"}};

// Holds what the engine should believe about the game. Commands sent while the engine owes no move
// change the model at once, except remove, whose outcome is known only after the pong; withdrawals
// sent during a search also wait in deferred_. One object serves one session: the handshake flag
// and the echo tallies are not reset between games.
class XbModel {
public:
    XbModel(EngineLink& e, Rng& r, Checker& c) : engine_(e), rng_(r), check_(c) {}
    void run();

private:
    void send(const std::string& line);
    void sendCounted(const std::string& line, const char* command);
    void onLine(const std::string& line);
    bool barrier();
    void pump(double ms);
    bool engineToMove() const;
    void afterChange();
    void newGame();
    void mainCommand();
    void analysisCommand();
    void interject();
    void applyDeferred(const std::string& cmd);
    void optionCommand();
    bool userMove();
    // Selects only the kind under which onLine() reports a bad line when several lines are asked
    // for; the checks themselves stay the same.
    bool weak() const { return skill_ < 20 || limitStrength_; }
    // Every root the lines may come from has fewer legal moves than lines.
    bool fewerMovesThanLines() const {
        for (const Root& r : roots_)
            if (int(legalMoves(r).size()) >= multiPV_) return false;
        return true;
    }

    EngineLink& engine_;
    Rng& rng_;
    Checker& check_;
    Root board_{StartFen, {}, CASTLING_STANDARD};
    // 0 is White, 1 is Black and NO_SIDE is force mode, where the engine plays neither side.
    int engineSide_ = 1;
    bool gameOver_ = false, analyzing_ = false, handshake_ = false;
    // mayMove_ says a move line is acceptable now and is cleared by the first one; moveCame_ and
    // withdrawn_ describe the current step and are reset at its start.
    bool mayMove_ = false, moveCame_ = false, withdrawn_ = false;
    int multiPV_ = 1, skill_ = 20;
    bool limitStrength_ = false;
    std::vector<XbOption> options_;
    // Up to four recent positions, since a thinking line may have been printed before the engine
    // handled the latest change.
    std::deque<Root> roots_;
    std::deque<std::pair<int, double>> pings_;  // number, time sent (-1 while the engine thinks)
    int pingNumber_ = 0;
    // Time of a "?" still waiting for its move, or -1 when none is.
    double questionAt_ = -1;
    int lineDepth_ = -1;  // depth of the last thinking line
    int refusedRemoves_ = 0;  // refused remove lines not yet applied
    std::string lastUserMove_;
    std::vector<std::string> deferred_;
    // Keyed by the command names in Echoes; run() compares the two at the end, so a line sent with
    // plain send() is not missed there.
    std::map<std::string, int> sent_, echoed_;
};

void XbModel::send(const std::string& line) {
    engine_.send(line);
    ++check_.stats().commands;
}

// The key is passed separately because it may differ from the first word of the line, as it does
// for refused values.
void XbModel::sendCounted(const std::string& line, const char* command) {
    send(line);
    ++sent_[command];
}

// True when the engine owes a move. With engineSide_ 1 and one move played from the start
// position, White is not to move, both sides of the comparison are false and the engine must
// answer. A mated or stalemated side owes nothing, hence the test for legal moves.
bool XbModel::engineToMove() const {
    if (gameOver_ || analyzing_ || engineSide_ == NO_SIDE) return false;
    if ((engineSide_ == 0) != whiteToMove(board_)) return false;
    return !legalMoves(board_).empty();
}

// The position changed: thinking lines may now come from it.
void XbModel::afterChange() {
    roots_.push_back(board_);
    while (roots_.size() > 4) roots_.pop_front();
}

// Called only from pump(), barrier() and the loops in run(), so the model cannot change while a
// command is being composed. The sanitizer test comes first so that such a report is not taken for
// a protocol line.
void XbModel::onLine(const std::string& line) {
    if (sanitizerLine(line)) {
        check_.violation("sanitizer", line);
        return;
    }
    const std::vector<std::string> w = splitWords(line);
    if (w.empty()) return;
    // There is no return after a match: the tally is a side effect, and the line still passes
    // through the tests below.
    for (const Echo& e : Echoes)
        if (line.rfind(e.echo, 0) == 0) ++echoed_[e.command];
    if (w[0] == "feature" && !handshake_) {
        // For option="MultiPV -spin 1 1 5" the groups give the name MultiPV, the kind spin, the
        // default 1, then low 1 and high 5. The default is not kept.
        static const std::regex optionRe("option=\"([^\"]*) -(spin|check) (-?[0-9]+)( (-?[0-9]+) (-?[0-9]+))?\"");
        for (std::sregex_iterator it(line.begin(), line.end(), optionRe), end; it != end; ++it) {
            XbOption o;
            o.name = (*it)[1];
            o.check = (*it)[2] == "check";
            if (!o.check) {
                o.low = std::atol((*it)[5].str().c_str());
                o.high = std::atol((*it)[6].str().c_str());
            }
            options_.push_back(o);
        }
        // Features may be spread over several lines, so options pile up until one line carries
        // done=1.
        if (line.find("done=1") != std::string::npos) handshake_ = true;
        return;
    }
    if (w[0] == "pong") {
        // Ping numbers start at 1, so a pong without a number becomes -1 and matches nothing.
        // Pongs must come back in the order sent; one that does not match the front is reported
        // and removes nothing.
        const int n = w.size() > 1 ? std::atoi(w[1].c_str()) : -1;
        if (pings_.empty() || pings_.front().first != n) {
            check_.violation("ping-order", line + (pings_.empty() ? " unasked"
                                                                  : " before pong " + std::to_string(pings_.front().first)));
            return;
        }
        if (pings_.front().second >= 0) check_.sample("ping", engine_.now() - pings_.front().second);
        pings_.pop_front();
        return;
    }
    if (w[0] == "move" && w.size() > 1) {
        const std::string& m = w[1];
        if (!mayMove_) check_.violation("xb-move-off-turn", line);
        // The binary search below needs this list sorted.
        const std::vector<std::string> legal = legalMoves(board_);
        if (!std::binary_search(legal.begin(), legal.end(), m)) {
            check_.violation("xb-illegal-move", line);
            mayMove_ = false;
            return;
        }
        // The board must be extended before afterChange() stores it as a root and before
        // gameEnded() looks at it.
        extend(board_, m);
        afterChange();
        mayMove_ = false;
        moveCame_ = true;
        ++check_.stats().xboardMoves;
        if (questionAt_ >= 0) check_.sample("?", engine_.now() - questionAt_);
        questionAt_ = -1;
        gameOver_ = gameEnded(board_);
        return;
    }
    if (w[0] == "Hint:" && w.size() > 1) {
        // The hint is tried on a copy, since it is not played. The position after it joins the
        // roots, so a thinking line that starts there is accepted too.
        Root after = board_;
        if (!extend(after, w[1])) {
            check_.violation("xb-illegal-hint", line);
        } else {
            roots_.push_back(after);
            while (roots_.size() > 4) roots_.pop_front();
        }
        return;
    }
    if (w[0] == "1-0" || w[0] == "0-1" || w[0] == "1/2-1/2") {
        if (!gameEnded(board_)) check_.violation("xb-false-result", line);
        return;
    }
    if (w[0] == "Illegal" && w.size() > 2 && w[1] == "move:") {
        // lastUserMove_ was drawn from the legal moves, so refusing it is an error. A refusal of
        // other text, such as the noise commands, passes.
        if (w[2] == lastUserMove_) check_.violation("xb-refused-legal-move", line);
        return;
    }
    if (line.rfind("Error (unknown command): ", 0) == 0) {
        // 25 is the length of the prefix tested above, including its final space, so the refused
        // command itself remains.
        const std::vector<std::string> cmd = splitWords(line.substr(25));
        const std::string first = cmd.empty() ? "" : cmd[0];
        for (const char* r : RefusedToday)
            if (first == r) {
                check_.violation("xb-refused-command", line);
                // The engine kept its board: so does the model.
                if (first == "remove") ++refusedRemoves_;
                return;
            }
        // A word in neither list, such as "xyzzy", is rightly unknown and passes without a report.
        for (const char* k : KnownCommands)
            if (first == k) check_.violation("xb-refused-known-command", line);
        return;
    }
    if (line.rfind("Error (unknown option)", 0) == 0) {
        check_.violation("xb-refused-option", line);
        return;
    }
    // A thinking line: depth, score, time, nodes, then the line.
    static const std::regex columns("^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ *(.*)$");
    // For "12 35 104 90000 e2e4 e7e5" the depth is 12 and the captured group holds "e2e4 e7e5".
    std::smatch m;
    if (std::regex_match(line, m, columns)) {
        // The chances, when the ShowWDL option is on, follow the moves as a
        // comment: "{wdl W D L}", per mille, summing to 1000.
        std::string moves = m[1];
        const std::size_t brace = moves.find('{');
        if (brace != std::string::npos) {
            // "{wdl 300 500 200}" passes: sscanf fills four fields, the last being the closing
            // brace, and the sum is 1000. The -1 values and the count of four catch a comment that
            // is cut short.
            int win = -1, draw = -1, loss = -1;
            char close = 0;
            if (std::sscanf(moves.c_str() + brace, "{wdl %d %d %d%c", &win, &draw, &loss, &close) != 4 ||
                close != '}' ||
                win < 0 || draw < 0 || loss < 0 || win + draw + loss != 1000)
                check_.violation("column-wdl", line);
            // Without this the words of the comment would be read as moves and fail the legality
            // check.
            moves.erase(brace);
        }
        const std::vector<std::string> pv = splitWords(moves);
        // atoi skips the leading blanks and stops after the first column, which is the depth. The
        // same depth twice in a row marks a further line of that depth.
        const int depth = std::atoi(line.c_str());
        const bool laterLine = depth == lineDepth_;
        lineDepth_ = depth;
        if (pv.empty()) {
            // A second line of a depth without moves: one the search never
            // filled (a mated root prints one empty line a depth).
            if (laterLine && multiPV_ > 1 && !fewerMovesThanLines())
                check_.violation(weak() ? "weak-multipv-line" : "empty-multipv-line", line);
            return;
        }
        // The line is accepted if one root can play all of it. Otherwise the best root decides the
        // kind: with five moves of which three are legal it is a bad tail, with none legal the
        // whole line is illegal.
        int best = -1;
        for (const Root& r : roots_) best = std::max(best, legalPrefix(r, pv));
        if (best == int(pv.size())) return;
        if (weak() && multiPV_ > 1)
            check_.violation("weak-multipv-line", line);
        else
            check_.violation(best > 0 ? "column-pv-tail" : "column-pv-illegal", line);
    }
}

// Reads for the given time in waits of at most 50 ms, so the end of the output is noticed soon.
// With 0 it reads nothing and leaves the lines to the next barrier().
void XbModel::pump(double ms) {
    const double until = engine_.now() + ms;
    std::string line;
    while (engine_.now() < until && !engine_.outputEnded())
        if (engine_.next(line, std::min(until - engine_.now(), 50.0))) onLine(line);
}

// Every line before a ping has been dealt with once its pong is back.
bool XbModel::barrier() {
    // This ping is the newest in the queue, so the loop ends when its pong has removed it. On
    // false the model no longer knows what the engine has handled, and the callers end the
    // session.
    const int n = ++pingNumber_;
    send("ping " + std::to_string(n));
    // While a move is owed, the pong may have to wait for it, so the -1 keeps that thinking time
    // out of the ping samples.
    pings_.push_back({n, mayMove_ ? -1.0 : engine_.now()});
    const double until = engine_.now() + 60000 * check_.setup().slowFactor;
    std::string line;
    while (!pings_.empty() && pings_.back().first == n) {
        if (engine_.now() > until || engine_.outputEnded()) {
            check_.violation("missing-pong", "no pong " + std::to_string(n));
            return false;
        }
        if (engine_.next(line, 50)) onLine(line);
    }
    return true;
}

// Brings board_ up to date after the pong. If the engine's move arrived before it read "undo",
// onLine() has already added that move and the undo takes it off; if not, the undo takes off the
// user's move.
void XbModel::applyDeferred(const std::string& cmd) {
    if (cmd == "force") {
        engineSide_ = NO_SIDE;
    } else if (cmd == "undo") {
        if (!board_.moves.empty()) board_.moves.pop_back();
    } else if (cmd == "remove") {
        // Each refusal seen by onLine() cancels one remove, because the engine then kept its
        // board.
        if (refusedRemoves_ > 0) {
            --refusedRemoves_;
        } else {
            // Two half-moves go, and the loop stops early on a shorter game.
            for (int i = 0; i < 2 && !board_.moves.empty(); ++i) board_.moves.pop_back();
        }
    } else if (cmd == "new") {
        board_ = Root{StartFen, {}, CASTLING_STANDARD};
        engineSide_ = 1;
        gameOver_ = false;
    } else if (cmd.rfind("result", 0) == 0) {
        gameOver_ = true;
    }
    afterChange();
}

// While the engine thinks on its move: what a GUI or its user may send.
void XbModel::interject() {
    // Of 100 draws, 45 ask for the move now, 25 set a clock and 30 withdraw the search. Only a
    // withdrawal lifts the demand for a move in this step.
    const int r = rng_.below(100);
    if (r < 45) {
        send("?");
        questionAt_ = engine_.now();
    } else if (r < 60) {
        sendCounted("time " + std::to_string(rng_.between(10, 6000)), "time");
    } else if (r < 70) {
        sendCounted("otim " + std::to_string(rng_.between(10, 6000)), "otim");
    } else {
        // A takeback while the engine thinks comes after force.
        static const char* const Withdraw[] = {"force", "undo", "new", "result 1/2-1/2 {adjudicated}"};
        const std::string cmd = Withdraw[rng_.below(4)];
        if (cmd == "undo") {
            // The force is queued before the undo, so applyDeferred() replays both in the order
            // sent.
            send("force");
            deferred_.push_back("force");
        }
        send(cmd);
        deferred_.push_back(cmd);
        withdrawn_ = true;
    }
}

// Plays a random legal move on the engine and the model together. False means that no legal move
// exists and nothing was sent; analysisCommand() then leaves analysis.
bool XbModel::userMove() {
    const std::vector<std::string> legal = legalMoves(board_);
    if (legal.empty()) return false;
    lastUserMove_ = legal[size_t(rng_.below(int(legal.size())))];
    send("usermove " + lastUserMove_);
    extend(board_, lastUserMove_);
    gameOver_ = gameEnded(board_);
    afterChange();
    return true;
}

void XbModel::optionCommand() {
    if (options_.empty()) return;
    const XbOption& o = options_[size_t(rng_.below(int(options_.size())))];
    long v;
    if (o.check) {
        v = rng_.chance(90) ? rng_.below(2) : 2;
    } else {
        // Large MultiPV values are avoided when drawing inside the range, but the value just above
        // it still uses the engine's own limit. With a range of 1 to 500 the draw gives 1 to 5, or
        // 0 or 501 as a value out of range.
        long high = o.name == "MultiPV" ? std::min(o.high, 5L) : o.high;
        const int r = rng_.below(10);
        v = r < 8 ? o.low + rng_.below(int(std::min(high - o.low + 1, 100000L))) : r < 9 ? o.low - 1 : o.high + 1;
    }
    send("option " + o.name + "=" + std::to_string(v));
    const bool inRange = o.check ? v <= 1 : v >= o.low && v <= o.high;
    // A value out of range is expected to leave the engine's setting alone, so the model keeps its
    // own.
    if (!inRange) return;
    if (o.name == "MultiPV") multiPV_ = int(v);
    if (o.name == "Skill Level") skill_ = int(v);
    if (o.name == "UCI_LimitStrength") limitStrength_ = v == 1;
}

// A game as the GUI starts one.
void XbModel::newGame() {
    send("new");
    board_ = Root{StartFen, {}, CASTLING_STANDARD};
    engineSide_ = 1;
    gameOver_ = false;
    if (rng_.chance(60)) send("random");
    const int clock = rng_.below(3);
    if (clock == 0)
        sendCounted("level " + std::to_string(rng_.chance(50) ? 40 : 0) + " " +
                        (rng_.chance(50) ? "0:0" + std::to_string(rng_.between(2, 9)) : std::to_string(rng_.between(0, 1))) +
                        " " + std::to_string(rng_.between(0, 1)),
                    "level");
    else if (clock == 1)
        sendCounted("st " + std::to_string(rng_.between(1, 2)), "st");
    else
        sendCounted("sd " + std::to_string(rng_.between(2, 6)), "sd");
    send(rng_.chance(70) ? "post" : "nopost");
    send(rng_.chance(50) ? "hard" : "easy");
    if (rng_.chance(30)) send("memory " + std::to_string(rng_.between(4, 32)));
    if (rng_.chance(70)) {
        send("computer");
        send("name Opponent " + std::to_string(rng_.below(100)));
    }
    const int start = rng_.below(100);
    if (start < 25) {
        send("force");
        engineSide_ = NO_SIDE;
        send("variant fischerandom");
        // The castling style is stored with the board, because moves in this variant are written
        // differently. It stays until the next new game, and no special position is set up
        // meanwhile.
        board_ = Root{chess960Fen(rng_.below(960)), {}, CASTLING_O_O};
        send("setboard " + board_.fen);
    } else if (start < 55) {
        send("force");
        engineSide_ = NO_SIDE;
        const auto& fens = specialFens();
        board_.fen = fens[size_t(rng_.below(int(fens.size())))];
        send("setboard " + board_.fen);
    }
    sendCounted("time " + std::to_string(rng_.between(100, 6000)), "time");
    sendCounted("otim " + std::to_string(rng_.between(100, 6000)), "otim");
    // Stored once at the end, so the roots receive the final start position and not the one that
    // setboard replaced.
    afterChange();
}

// A command while the engine does not think on its move (it may ponder).
void XbModel::mainCommand() {
    if (gameOver_ && rng_.chance(50)) {
        newGame();
        return;
    }
    // Also true in force mode, after the game is over and when no legal move is left, so the
    // branches below test those cases where they matter.
    const bool userTurn = !engineToMove();
    // Mostly the game goes on: the user's move, or go in force mode.
    if (!gameOver_ && userTurn && rng_.chance(engineSide_ == NO_SIDE ? 30 : 60)) {
        userMove();
        return;
    }
    const int r = rng_.below(100);
    if (r < 10 && userTurn && !gameOver_) {
        userMove();
    } else if (r < 24) {
        send("go");
        // go hands the engine the side to move, and run() then expects a move from it in this same
        // step.
        engineSide_ = whiteToMove(board_) ? 0 : 1;
    } else if (r < 53) {
        send("force");
        engineSide_ = NO_SIDE;
    } else if (r < 57) {
        // The GUI takes a move back in force mode only.
        if (board_.moves.empty()) return;
        if (engineSide_ != NO_SIDE) send("force");
        engineSide_ = NO_SIDE;
        send("undo");
        board_.moves.pop_back();
        afterChange();
    } else if (r < 60) {
        // On the user's turn: the engine's reply and the user's move.
        if (board_.moves.size() < 2 || !userTurn) return;
        send("remove");
        // The board stays as it is until the pong, since the engine may refuse the command and
        // keep its moves.
        deferred_.push_back("remove");
    } else if (r < 63) {
        newGame();
    } else if (r < 66) {
        const auto& fens = specialFens();
        if (board_.castling == CASTLING_O_O) return;
        // A position is set up in force mode, as the GUI does.
        if (engineSide_ != NO_SIDE) send("force");
        engineSide_ = NO_SIDE;
        board_.fen = fens[size_t(rng_.below(int(fens.size())))];
        board_.moves.clear();
        send("setboard " + board_.fen);
        afterChange();
        if (rng_.chance(50)) {
            send("go");
            engineSide_ = whiteToMove(board_) ? 0 : 1;
        }
    } else if (r < 70) {
        // 1 and 65 lie just outside the accepted 2 to 64 and are tallied apart, as no echo is due
        // for them.
        const int n = rng_.chance(85) ? rng_.between(2, 7) : (rng_.chance(50) ? 1 : 65);
        sendCounted("sd " + std::to_string(n), n >= 2 && n <= 64 ? "sd" : "sd-refused");
    } else if (r < 72) {
        const int n = rng_.chance(85) ? rng_.between(1, 2) : 0;
        sendCounted("st " + std::to_string(n), n > 0 ? "st" : "st-refused");
    } else if (r < 75) {
        sendCounted("time " + std::to_string(rng_.between(10, 6000)), "time");
        sendCounted("otim " + std::to_string(rng_.between(10, 6000)), "otim");
    } else if (r < 77) {
        sendCounted("level 0 " + std::to_string(rng_.between(0, 1)) + " " + std::to_string(rng_.between(0, 2)), "level");
    } else if (r < 79) {
        send(rng_.chance(50) ? "post" : "nopost");
    } else if (r < 81) {
        send(rng_.chance(50) ? "hard" : "easy");
    } else if (r < 85) {
        optionCommand();
    } else if (r < 87) {
        const int n = rng_.chance(80) ? rng_.between(4, 32) : (rng_.chance(50) ? 3 : 5000);
        send("memory " + std::to_string(n));
    } else if (r < 89) {
        send("result " + std::string(rng_.chance(50) ? "1-0 {White wins}" : "1/2-1/2 {Draw}"));
        gameOver_ = true;
    } else if (r < 91) {
        static const char* const Quiet[] = {"random", "computer", "accepted usermove", "rejected cores",
                                            "hint", "bk", "draw", ".", "?"};
        send(Quiet[rng_.below(9)]);
    } else if (r < 93) {
        static const char* const Noise[] = {"xyzzy", "usermove", "setboard", "level", "sd", "frobnicate 3"};
        // Incomplete or unknown commands. Except for setboard, which falls back to the start
        // position, they leave the model as it was.
        const int n = rng_.below(6);
        const std::string text = Noise[n];
        if (text == "setboard" && engineSide_ != NO_SIDE) send("force");
        if (text == "setboard") engineSide_ = NO_SIDE;
        send(text);
        if (text == "setboard") {
            // A FEN that does not load: the engine keeps the start position.
            board_ = Root{StartFen, {}, board_.castling};
            afterChange();
        }
    } else if (r < 97 && !gameOver_) {
        send("analyze");
        analyzing_ = true;
        // Analysis leaves the engine without a side, so after exit the game goes on as in force
        // mode.
        engineSide_ = NO_SIDE;
        afterChange();
    }
}

// What the GUI's analysis mode sends.
void XbModel::analysisCommand() {
    const int r = rng_.below(100);
    if (r < 40) {
        // A finished position offers no move to play, so the step leaves analysis instead.
        if (!userMove()) {
            send("exit");
            analyzing_ = false;
        }
    } else if (r < 55) {
        if (board_.moves.empty()) return;
        send("undo");
        board_.moves.pop_back();
        afterChange();
    } else if (r < 62) {
        send(".");
    } else if (r < 70) {
        // The special positions are not mixed into a Chess960 game; the step then sends only its
        // ping.
        if (board_.castling == CASTLING_O_O) return;
        const auto& fens = specialFens();
        board_.fen = fens[size_t(rng_.below(int(fens.size())))];
        board_.moves.clear();
        send("setboard " + board_.fen);
        afterChange();
    } else if (r < 75) {
        for (const XbOption& o : options_)
            if (o.name == "MultiPV") {
                // multiPV_ must follow what was sent, as onLine() uses it to judge empty lines.
                multiPV_ = rng_.between(1, 4);
                send("option MultiPV=" + std::to_string(multiPV_));
            }
    } else if (r < 80) {
        sendCounted("time " + std::to_string(rng_.between(10, 6000)), "time");
    } else {
        send("exit");
        analyzing_ = false;
    }
}

void XbModel::run() {
    send("xboard");
    send("protover 2");
    const double until = engine_.now() + 10000 * check_.setup().slowFactor;
    std::string line;
    while (!handshake_ && engine_.now() < until && !engine_.outputEnded())
        if (engine_.next(line, 100)) onLine(line);
    if (!handshake_) {
        check_.violation("no-handshake", "no feature done=1");
        return;
    }
    if (rng_.chance(50)) send("accepted ping");
    newGame();
    if (!barrier()) return;
    const int steps = rng_.between(10, 40);
    for (int step = 0; step < steps; ++step) {
        // What is recorded for one step must not leak into the next: an old entry in deferred_
        // would be applied to the board twice.
        moveCame_ = false;
        withdrawn_ = false;
        deferred_.clear();
        refusedRemoves_ = 0;
        if (analyzing_) {
            analysisCommand();
        } else {
            mainCommand();
        }
        // Set after the command has changed the model and before any output is read, so even an
        // instant reply is judged by the new turn.
        mayMove_ = engineToMove();
        const int d = rng_.below(100);
        // 30 of 100 steps do not wait, so the ping follows at once; 50 wait up to 150 ms and 20 up
        // to 800 ms, which lets output arrive between commands.
        pump(d < 30 ? 0 : d < 80 ? rng_.between(1, 150) : rng_.between(150, 800));
        if (mayMove_ && rng_.chance(50)) {
            interject();
            pump(rng_.chance(50) ? 0 : rng_.between(1, 100));
        }
        // Taken before the barrier, because onLine() clears mayMove_ when the move arrives. If the
        // move came during the pump, mayMove_ is already false and nothing more is expected.
        const bool expected = mayMove_ && !withdrawn_;
        if (!barrier()) return;
        if (expected && !moveCame_)
            check_.violation("xb-missing-move", "no move before pong " + std::to_string(pingNumber_));
        // A withdrawn search may have left this set; after the pong no move from it is acceptable.
        mayMove_ = false;
        for (const std::string& cmd : deferred_) applyDeferred(cmd);
        // An unanswered "?" must not be timed against a move of a later step.
        questionAt_ = -1;
    }
    if (analyzing_) send("exit");
    if (!barrier()) return;
    // Held clock and limit commands are applied by now; pondering may
    // still hold some, which quit then applies.
    send("quit");
    const int status = engine_.waitExit(check_.setup().exitSeconds * 1000);
    // Reads what is left after the exit, so echoes printed on quit are counted before the
    // comparison below.
    std::string rest;
    while (engine_.next(rest, 0)) onLine(rest);
    // Only missing echoes are reported, not extra ones. With three sd lines sent and two echoed,
    // the report says 1 of 3.
    for (const Echo& e : Echoes)
        if (echoed_[e.command] < sent_[e.command])
            check_.violation("xb-dropped-command", std::to_string(sent_[e.command] - echoed_[e.command]) +
                                                       " of " + std::to_string(sent_[e.command]) + " " +
                                                       e.command + " lines never applied");
    check_.exitStatus(status);
}

}  // namespace

void runXboardSession(EngineLink& engine, Rng& rng, Checker& check) { XbModel(engine, rng, check).run(); }

}  // namespace vendolino::stress
