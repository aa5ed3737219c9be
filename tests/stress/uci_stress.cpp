// UCI sessions: positions, searches of every kind, stops, ponder hits,
// readiness checks and options at random moments, each answer checked.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "tests/stress/stress.h"

namespace vendolino::stress {

namespace {

// Plays a random UCI front end and keeps a model of the answers the engine still owes. run()
// shakes hands, then sends a random mix of commands and between them lets pump() read output,
// which onLine() judges line by line. The model is two queues, unanswered searches and unanswered
// isready commands, both matched oldest first, plus a mirror of the options that bear on a search.
// Whoever sends a command must record its effect right after: release() when it ends searches, a
// new queue entry when it calls for an answer.
struct UciOption {
    std::string name, type;
    long low = 0, high = 0;
};

// A go the engine has not answered yet.
struct Search {
    // The position when go was sent. Later position commands change the model's current one while
    // this search is still unanswered, so its lines are judged against this copy.
    Root root;
    bool ends = false;       // may end by itself (limited, not pondering)
    bool limited = false;    // has limits for after a ponder hit
    bool ponder = false, hit = false;
    bool released = false;   // a command that ends it was sent
    std::string releasedBy;
    double sentAt = 0, releasedAt = 0;
    // These settings are copied at go as well: the answer may arrive after a setoption has already
    // changed the model's values.
    int threads = 1, multiPV = 1;
    bool weak = false;
    bool noMoves = false;
};

// The words the engine may not answer with "unknown command"; see the info string case in
// onLine().
const char* const UciCommands[] = {"uci", "isready", "debug", "register", "ucinewgame", "position",
                                   "go", "stop", "ponderhit", "setoption", "quit"};

class UciModel {
public:
    UciModel(EngineLink& e, Rng& r, Checker& c) : engine_(e), rng_(r), check_(c) {}
    void run();

private:
    void send(const std::string& line);
    void pump(double ms);
    void onLine(const std::string& line);
    void overdue();
    void release(const std::string& by);
    void positionCommand();
    void goCommand();
    void setoptionCommand();
    std::string optionValue(const UciOption& o);
    // Skill Level 20 with UCI_LimitStrength off counts as full strength, which is also what the
    // model starts from.
    bool weak() const { return skill_ < 20 || limitStrength_; }

    EngineLink& engine_;
    Rng& rng_;
    Checker& check_;
    std::vector<UciOption> options_;
    std::deque<Search> searches_;
    // The times at which the unanswered isready commands were sent, oldest first.
    std::deque<double> readies_;
    Root position_{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}, CASTLING_STANDARD};
    bool chess960_ = false, limitStrength_ = false;
    int threads_ = 1, multiPV_ = 1, skill_ = 20;
    bool handshake_ = false;
};

void UciModel::send(const std::string& line) {
    engine_.send(line);
    ++check_.stats().commands;
}

// Reads and judges output for ms milliseconds. With 0 it returns without reading, so the next
// command follows at once and the output waits for a later call.
void UciModel::pump(double ms) {
    const double until = engine_.now() + ms;
    std::string line;
    for (;;) {
        const double left = until - engine_.now();
        if (left <= 0) break;
        // Waits in slices of at most 50 ms, so that overdue() also runs while the engine is
        // silent.
        if (engine_.next(line, std::min(left, 50.0)))
            onLine(line);
        else if (engine_.outputEnded())
            break;
        overdue();
    }
}

// Answers that should have come by now.
void UciModel::overdue() {
    const double now = engine_.now(), slow = check_.setup().slowFactor;
    // Only the oldest entry needs a look, since the later ones were sent after it. Dropping it
    // reports the fault once and lets the final wait in run() come to an end.
    if (!readies_.empty() && now - readies_.front() > 5000 * slow) {
        check_.violation("missing-readyok", "no readyok 5 s after isready");
        readies_.pop_front();
    }
    if (!searches_.empty()) {
        const Search& s = searches_.front();
        // A released search has 5 s to answer, and one with its own limit 120 s. An infinite
        // search that nothing has released is never overdue.
        if (s.released && now - s.releasedAt > 5000 * slow) {
            check_.violation("missing-bestmove", "no bestmove 5 s after " + s.releasedBy);
            searches_.pop_front();
        } else if (s.ends && !s.released && now - s.sentAt > 120000 * slow) {
            check_.violation("missing-bestmove", "a limited search ran 120 s");
            searches_.pop_front();
        }
    }
}

// Marks all the waiting searches as ended by this command. The first release counts: after
// setoption and then stop, the delay is still measured from setoption and reported under its name.
void UciModel::release(const std::string& by) {
    for (Search& s : searches_)
        if (!s.released) {
            s.released = true;
            s.releasedBy = by;
            s.releasedAt = engine_.now();
        }
}

void UciModel::onLine(const std::string& line) {
    // Comes first because standard error is merged into the output, so a report can appear between
    // protocol lines.
    if (sanitizerLine(line)) {
        check_.violation("sanitizer", line);
        return;
    }
    const std::vector<std::string> w = splitWords(line);
    if (w.empty()) return;
    const double now = engine_.now();
    if (w[0] == "readyok") {
        if (readies_.empty()) {
            check_.violation("stray-readyok", line);
            return;
        }
        const double ms = now - readies_.front();
        readies_.pop_front();
        check_.sample("isready", ms);
        if (ms > 1000 * check_.setup().slowFactor)
            check_.violation("slow-readyok", std::to_string(int(ms)) + " ms");
        return;
    }
    if (w[0] == "bestmove") {
        if (searches_.empty()) {
            check_.violation("extra-bestmove", line);
            return;
        }
        Search s = searches_.front();
        searches_.pop_front();
        // A bestmove is due once a command ended the search or when it has a limit of its own. For
        // go ponder with clocks it is early until ponderhit; without clocks, even after the hit,
        // it is early until a release.
        const bool mayCome = s.released || s.ends || (s.ponder && s.hit && s.limited);
        if (!mayCome) check_.violation("early-bestmove", line + " before stop");
        if (s.released) {
            const double ms = now - s.releasedAt;
            // Only releases by stop feed the latency table, but the 200 ms limit below holds for
            // whatever command ended the search.
            if (s.releasedBy == "stop") check_.sample("stop", ms);
            if (ms > 200 * check_.setup().slowFactor)
                check_.violation(s.threads > 1 ? "slow-stop-threads" : "slow-stop",
                                 std::to_string(int(ms)) + " ms after " + s.releasedBy +
                                     " at Threads " + std::to_string(s.threads));
        }
        // The binary search below depends on legalMoves() returning its list sorted. A bestmove
        // line without a move leaves best empty and counts as illegal; 0000 is accepted only when
        // the list is empty.
        const std::vector<std::string> legal = legalMoves(s.root);
        const std::string best = w.size() > 1 ? w[1] : "";
        if (best == "0000") {
            if (!legal.empty()) check_.violation("null-bestmove", line + " with legal moves");
        } else if (!std::binary_search(legal.begin(), legal.end(), best)) {
            check_.violation("illegal-bestmove", line);
        } else if (w.size() > 3 && w[2] == "ponder") {
            // The ponder move is a reply, so it is tested on a copy of the root with the best move
            // already made.
            Root after = s.root;
            if (!extend(after, best) || legalPrefix(after, {w[3]}) != 1)
                check_.violation("illegal-ponder", line);
        }
        return;
    }
    if (w[0] == "info" && w.size() > 1 && w[1] == "string") {
        // Whole words are compared, so refusing "go2" or "stopp" is fine while refusing "go" is a
        // violation.
        if (w.size() > 4 && w[2] == "unknown" && w[3] == "command")
            for (const char* c : UciCommands)
                if (w[4] == c) check_.violation("refused-known-command", line);
        return;
    }
    if (w[0] == "info") {
        if (searches_.empty()) {
            check_.violation("stray-info", line);
            return;
        }
        const Search& s = searches_.front();
        int multipv = 1;
        std::vector<std::string> pv;
        for (size_t i = 1; i < w.size(); ++i) {
            if (w[i] == "multipv" && i + 1 < w.size()) multipv = std::atoi(w[i + 1].c_str());
            if (w[i] == "currmove" && i + 1 < w.size() && legalPrefix(s.root, {w[i + 1]}) != 1)
                check_.violation("illegal-currmove", line);
            if (w[i] == "pv") {
                // The rest of the line is the variation, so the scan ends here.
                pv.assign(w.begin() + long(i) + 1, w.end());
                break;
            }
        }
        const bool scored = std::find(w.begin(), w.end(), "score") != w.end();
        // Secondary lines of a search at reduced strength are counted under a kind of their own,
        // apart from those at full strength.
        const bool weakLines = s.weak && s.multiPV > 1 && multipv > 1;
        // legalPrefix() counts the moves that are legal in turn: a line of five whose fourth is
        // illegal gives 3, not 5. An empty line is a violation only if enough moves exist, so with
        // two legal moves multipv 3 may be empty.
        if (!pv.empty() && legalPrefix(s.root, pv) != int(pv.size()))
            check_.violation(weakLines ? "weak-multipv-line" : "illegal-pv", line);
        else if (scored && pv.empty() && multipv > 1 &&
                 int(legalMoves(s.root).size()) >= multipv)
            check_.violation(weakLines ? "weak-multipv-line" : "empty-multipv-line", line);
        return;
    }
    if (w[0] == "uciok") handshake_ = true;
    if (w[0] == "option" && !handshake_ && w.size() > 4) {
        UciOption o;
        // Skips "option name" and joins words up to "type", since names contain spaces: "option
        // name Skill Level type spin default 20 min 0 max 20" gives "Skill Level" with range 0 to
        // 20.
        size_t i = 2;
        while (i < w.size() && w[i] != "type") o.name += (o.name.empty() ? "" : " ") + w[i++];
        if (i + 1 < w.size()) o.type = w[i + 1];
        for (; i + 1 < w.size(); ++i) {
            if (w[i] == "min") o.low = std::atol(w[i + 1].c_str());
            if (w[i] == "max") o.high = std::atol(w[i + 1].c_str());
        }
        options_.push_back(o);
    }
}

void UciModel::positionCommand() {
    Root root;
    const int kind = rng_.below(100);
    std::string text;
    if (kind < 35) {
        root.fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
        text = "position startpos";
    } else if (kind < 55) {
        root.fen = chess960Fen(rng_.below(960));
        // The option has to be on before the position is sent, because it sets the notation in
        // which castling moves are written.
        if (!chess960_) {
            send("setoption name UCI_Chess960 value true");
            release("setoption");
            chess960_ = true;
        }
        text = "position fen " + root.fen;
    } else {
        const auto& fens = specialFens();
        root.fen = fens[size_t(rng_.below(int(fens.size())))];
        // The other half of the time an ordinary position is played with the option still on, so
        // its castling is written as king takes rook.
        if (chess960_ && rng_.chance(50)) {
            send("setoption name UCI_Chess960 value false");
            release("setoption");
            chess960_ = false;
        }
        text = "position fen " + root.fen;
    }
    root.castling = chess960_ ? CASTLING_KING_TAKES_ROOK : CASTLING_STANDARD;
    // The first two kinds skip the moves 30% of the time, special positions 60%. Otherwise up to
    // 19 plies are tried, or up to 79 one time in five.
    const int plies = rng_.chance(kind < 55 ? 30 : 60) ? 0 : rng_.below(rng_.chance(20) ? 80 : 20);
    for (int i = 0; i < plies; ++i) {
        const std::vector<std::string> legal = legalMoves(root);
        if (legal.empty() || gameEnded(root)) break;
        root.moves.push_back(legal[size_t(rng_.below(int(legal.size())))]);
    }
    if (!root.moves.empty()) {
        text += " moves";
        for (const auto& m : root.moves) text += " " + m;
    }
    send(text);
    release("position");
    position_ = root;
}

void UciModel::goCommand() {
    Search s;
    s.root = position_;
    s.threads = threads_;
    s.multiPV = multiPV_;
    s.weak = weak();
    std::string text = "go";
    const bool white = whiteToMove(position_);
    // The side to move gets the own clock, which is short one time in five. With Black to move,
    // own 150 and other 6000 give "wtime 6000 btime 150".
    auto clocks = [&]() {
        const int own = rng_.chance(20) ? rng_.between(10, 200) : rng_.between(200, 8000);
        const int other = rng_.between(10, 8000);
        text += " wtime " + std::to_string(white ? own : other) + " btime " +
                std::to_string(white ? other : own);
        if (rng_.chance(50)) {
            const int inc = rng_.between(0, 200);
            text += " winc " + std::to_string(inc) + " binc " + std::to_string(inc);
        }
        if (rng_.chance(30)) text += " movestogo " + std::to_string(rng_.between(1, 40));
    };
    const int kind = rng_.below(100);
    if (kind < 15) {
        text += " depth " + std::to_string(rng_.between(1, 7));
        s.ends = true;
    } else if (kind < 25) {
        text += " nodes " + std::to_string(rng_.between(1, 100000));
        s.ends = true;
    } else if (kind < 42) {
        text += " movetime " + std::to_string(rng_.chance(30) ? rng_.between(1, 20) : rng_.between(20, 400));
        s.ends = true;
    } else if (kind < 60) {
        clocks();
        s.ends = true;
    } else if (kind < 72) {
        text += " infinite";
    } else if (kind < 84) {
        text += " ponder";
        s.ponder = true;
        // Without clocks limited stays false, and then even a ponderhit does not entitle the
        // engine to a bestmove.
        if (rng_.chance(80)) {
            clocks();
            s.limited = true;
        }
    } else if (kind < 89) {
        text += " mate " + std::to_string(rng_.between(1, 3));
        s.ends = true;
    } else if (kind < 94) {
        // searchmoves: a few legal moves, now and then one that is not.
        const std::vector<std::string> legal = legalMoves(position_);
        text += " depth " + std::to_string(rng_.between(1, 6)) + " searchmoves";
        for (int i = 0, n = rng_.between(1, 3); i < n && !legal.empty(); ++i)
            text += " " + legal[size_t(rng_.below(int(legal.size())))];
        if (rng_.chance(20)) text += " a1a1";
        s.ends = true;
    } else {
        // No limit at all: the engine waits for stop as for infinite.
    }
    s.noMoves = legalMoves(position_).empty();
    send(text);
    // Must precede the push below: go ends the searches already waiting, but not the one it
    // starts.
    release("go");
    s.sentAt = engine_.now();
    searches_.push_back(s);
    ++check_.stats().searches;
}

std::string UciModel::optionValue(const UciOption& o) {
    if (o.type == "check") {
        const int r = rng_.below(10);
        return r < 5 ? "true" : r < 9 ? "false" : "maybe";
    }
    if (o.type == "string") {
        if (o.name == "SyzygyPath") {
            const int r = rng_.below(3);
            // With no tablebase folder set, the case r == 0 falls through to the nonexistent path.
            return r == 0 && !check_.setup().syzygy.empty() ? check_.setup().syzygy
                   : r == 1                                 ? "<empty>"
                                                            : "/nonexistent/tables";
        }
        return rng_.chance(50) ? "/nonexistent/file.bin" : "<empty>";
    }
    // Spins: within range mostly, just outside it, or not a number. Hash
    // and Threads stay small: the machine is shared.
    long low = o.low, high = o.high;
    if (o.name == "Hash") high = std::min(high, 64L);
    // Now and then as many threads as it allows, which outnumber the
    // processors: a search must still stop on time.
    if (o.name == "Threads") high = rng_.chance(5) ? high : std::min(high, 4L);
    if (o.name == "MultiPV") high = std::min(high, 6L);
    const int r = rng_.below(100);
    if (r < 75) return std::to_string(rng_.between(int(low), int(high)));
    if (r < 85) return std::to_string(o.low - 1);
    // Hash and Threads are never sent above their maximum, since an engine that clamps the value
    // would then take the maximum itself. They fall through to the last line instead.
    if (r < 92 && o.name != "Hash" && o.name != "Threads") return std::to_string(o.high + 1);
    return rng_.chance(50) ? "abc" : "";
}

void UciModel::setoptionCommand() {
    if (options_.empty()) return;
    if (rng_.chance(5)) {
        send("setoption name No Such Option value 3");
        release("setoption");
        return;
    }
    // Half the time one of those that change what a search does.
    const UciOption* pick = &options_[size_t(rng_.below(int(options_.size())))];
    // If the engine did not list the chosen name, the first pick stands.
    if (rng_.chance(50)) {
        static const char* const Searching[] = {"MultiPV", "Skill Level", "UCI_LimitStrength", "Threads"};
        const std::string name = Searching[rng_.below(4)];
        for (const UciOption& c : options_)
            if (c.name == name) pick = &c;
    }
    const UciOption& o = *pick;
    if (o.name == "UCI_Chess960") return;  // set with the positions that need it
    std::string text = "setoption name " + o.name;
    std::string value;
    if (o.type != "button") {
        value = optionValue(o);
        text += " value " + value;
    }
    send(text);
    release("setoption");
    const long v = std::atol(value.c_str());
    // "-1" counts as a number and is clamped like the rest, while "abc" and the empty value leave
    // the mirror as it was.
    const bool number = !value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-');
    // The model takes it that an out-of-range number moves to the nearest bound: for a range of 0
    // to 20, 21 becomes 20 and -1 becomes 0.
    auto clamp = [&](long x) { return int(std::max(o.low, std::min(o.high, x))); };
    if (o.name == "Threads" && number) threads_ = clamp(v);
    if (o.name == "MultiPV" && number) multiPV_ = clamp(v);
    if (o.name == "Skill Level" && number) skill_ = clamp(v);
    if (o.name == "UCI_LimitStrength" && (value == "true" || value == "false"))
        limitStrength_ = value == "true";
}

void UciModel::run() {
    send("uci");
    pump(0);
    const double until = engine_.now() + 10000 * check_.setup().slowFactor;
    std::string line;
    while (!handshake_ && engine_.now() < until && !engine_.outputEnded())
        if (engine_.next(line, 100)) onLine(line);
    if (!handshake_) {
        check_.violation("no-handshake", "no uciok");
        return;
    }
    const int steps = rng_.between(10, 45);
    for (int step = 0; step < steps; ++step) {
        const int r = rng_.below(100);
        if (r < 16) {
            positionCommand();
        } else if (r < 40) {
            goCommand();
        } else if (r < 52) {
            send("stop");
            release("stop");
        } else if (r < 62) {
            // isready releases nothing: the engine has to answer it while a search goes on.
            send("isready");
            readies_.push_back(engine_.now());
        } else if (r < 68) {
            send("ponderhit");
            // A hit only allows a search with clocks to end by itself; it is not a release, so no
            // stop delay is measured from it.
            for (Search& s : searches_)
                if (s.ponder && !s.released && !s.hit) s.hit = true;
        } else if (r < 80) {
            setoptionCommand();
        } else if (r < 83) {
            send("ucinewgame");
            release("ucinewgame");
            position_.fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
            position_.moves.clear();
        } else if (r < 85) {
            send(rng_.chance(50) ? "debug on" : "debug off");
        } else if (r < 88) {
            static const char* const Noise[] = {"xyzzy", "   ", "", "go2", "position", "setoption name",
                                                "stopp", "isready now"};
            const std::string n = Noise[rng_.below(8)];
            send(n);
            // These two are real commands with their arguments missing, so they count as ending a
            // search. "isready now" still calls for a readyok, and the other noise must leave a
            // running search alone.
            if (n == "position" || n == "setoption name") release(n);
            if (n == "isready now") readies_.push_back(engine_.now());
        } else if (r < 90) {
            send("go perft " + std::to_string(rng_.between(1, 3)));
            // No Search is queued for perft, so a bestmove in reply to it would be unexpected.
            release("go perft");
        } else {
            // A pause: the engine may finish what it does.
        }
        // 35% of the steps have no pause, so commands arrive in bursts; 40% wait up to 100 ms and
        // the rest 100 to 700 ms.
        const int d = rng_.below(100);
        pump(d < 35 ? 0 : d < 75 ? rng_.between(1, 100) : rng_.between(100, 700));
    }
    // An infinite search would otherwise never answer, and the wait below would not end.
    if (!searches_.empty()) {
        send("stop");
        release("stop");
    }
    send("isready");
    readies_.push_back(engine_.now());
    while ((!readies_.empty() || !searches_.empty()) && !engine_.outputEnded()) pump(50);
    send("quit");
    const int status = engine_.waitExit(check_.setup().exitSeconds * 1000);
    std::string rest;
    while (engine_.next(rest, 0)) onLine(rest);
    // Judged after the remaining lines, so what the engine printed on its way out, a sanitizer
    // report included, has been through onLine() first.
    check_.exitStatus(status);
}

}  // namespace

void runUciSession(EngineLink& engine, Rng& rng, Checker& check) { UciModel(engine, rng, check).run(); }

}  // namespace vendolino::stress
