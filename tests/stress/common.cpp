// The board model, the position lists, the figures and the engine's pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/splitmix.h"
#include "tests/stress/stress.h"
#include "tests/support/spawn.h"

namespace vendolino::stress {

std::uint64_t Rng::next() { return splitMix(state_); }

namespace {

// Sets the current record to root; false when the FEN or a move fails.
bool load(const Root& root, int* madeMoves = nullptr) {
    // castlingText is global and must match the root before any move is read; currentLegal
    // consults it again afterwards, so each query goes through load first.
    castlingText = root.castling;
    setStartPosition();
    if (!loadFen(root.fen.c_str())) return false;
    // Stops at the first move that is refused and leaves the board after the moves before it. With
    // three moves and the second illegal, made is 1 and the result is false. When the FEN itself
    // fails, madeMoves is not written.
    int made = 0;
    for (const std::string& m : root.moves) {
        if (!parseAndMakeMove(m.c_str())) break;
        ++made;
    }
    if (madeMoves) *madeMoves = made;
    return made == int(root.moves.size());
}

std::string trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Lists the moves of whatever position load left current, as text. Sorting makes the result
// independent of the generator's order, so a seeded choice by index stays repeatable.
std::vector<std::string> currentLegal() {
    Mossa list[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genLegalMoves(list, count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        char text[8] = {};
        moveText(list[i], text);
        std::string t = trimmed(text);
        // The notation that writes castling as O-O reads the king's move
        // text too; the model plays the form a GUI of that notation sends.
        if (castlingText == CASTLING_O_O &&
            (moveType(list[i]) == MT_CASTLE_SHORT || moveType(list[i]) == MT_CASTLE_LONG))
            t = moveType(list[i]) == MT_CASTLE_SHORT ? "O-O" : "O-O-O";
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// An empty list means either a root that does not load or one without legal moves; legalPrefix
// tells the two apart with its -1.
std::vector<std::string> legalMoves(const Root& root) {
    if (!load(root)) return {};
    return currentLegal();
}

// Counts how many moves of line can be played in sequence after the root's own moves. 0 means the
// first one is illegal, -1 that the root did not load.
int legalPrefix(const Root& root, const std::vector<std::string>& line) {
    if (!load(root)) return -1;
    int n = 0;
    for (const std::string& m : line) {
        if (!parseAndMakeMove(m.c_str())) break;
        ++n;
    }
    return n;
}

// The root grows only after the move has been accepted on the board, so a refused move leaves it
// unchanged and still loadable.
bool extend(Root& root, const std::string& move) {
    if (!load(root) || !parseAndMakeMove(move.c_str())) return false;
    root.moves.push_back(move);
    return true;
}

// The draw tests come first because they need no move generation; fifty counts half-moves, so 100
// is fifty moves by each side. An empty move list covers both mate and stalemate. A root that does
// not load counts as not ended.
bool gameEnded(const Root& root) {
    if (!load(root)) return false;
    if ((currentPosition->flags & REP_MASK) == 2 || currentPosition->fifty >= 100) return true;
    return currentLegal().empty();
}

bool whiteToMove(const Root& root) {
    load(root);
    return !blackToMove(currentPosition);
}

const std::vector<std::string>& specialFens() {
    static const std::vector<std::string> fens = {
        // Mate in one, and a mate the engine must find under a clock.
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
        "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
        "7k/8/6K1/8/8/8/8/R7 w - - 0 1",
        "2kr4/ppp5/8/8/8/8/5PPP/3Q2K1 b - - 0 1",
        // Mated and stalemated roots: no legal move.
        "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
        "k7/8/1Q6/8/8/8/8/7K b - - 0 1",
        // A single legal move, and few pieces.
        "8/8/8/8/8/2k5/8/K1q5 w - - 0 1",
        "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
        "8/8/4k3/8/8/3K4/8/7R w - - 0 1",
        "8/5k2/8/8/3N4/8/3BK3/8 w - - 0 1",
        "8/8/8/3k4/8/8/2q5/K7 b - - 0 1",
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
        // Promotions and en passant.
        "8/1P4k1/8/8/8/8/6K1/8 w - - 0 1",
        "8/8/8/8/8/8/1pK5/k7 b - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        // Middlegames.
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9",
        "1n2k1nr/r1p5/4p1p1/5p2/7q/2P2P1P/3NK3/4QBNR w k - 0 16",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    return fens;
}

// Turns a number into a Chess960 start position by peeling off remainders: 4 for each bishop, 6
// for the queen, and the last 0 to 9 for the knights. For 518: 2 puts a bishop on f, 1 the other
// on c, 2 the queen on d, and 5 picks the knight pair {1, 3}, giving b and g; rook, king, rook
// fill a, e, h, the usual rnbqkbnr. n must not be negative.
std::string chess960Fen(int n) {
    char rank[9] = "        ";
    n %= 960;
    // Odd indexes here and even ones below put the bishops on opposite colours, so they can never
    // collide.
    rank[2 * (n % 4) + 1] = 'b';
    n /= 4;
    rank[2 * (n % 4)] = 'b';
    n /= 4;
    // Puts a piece on the nth file still free, counting from 0 at the a-file. The count drops only
    // on free files, because the test for a space is evaluated first.
    auto place = [&](int nth, char piece) {
        for (int f = 0; f < 8; ++f)
            if (rank[f] == ' ' && nth-- == 0) {
                rank[f] = piece;
                return;
            }
    };
    place(n % 6, 'q');
    n /= 6;
    static const int Knights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                       {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    place(Knights[n][1], 'n');  // the later one first, so the earlier index stands
    place(Knights[n][0], 'n');
    // Three files are left, and filling them from the left puts the king between the rooks, as
    // castling in this variant requires.
    place(0, 'r');
    place(0, 'k');
    place(0, 'r');
    std::string black(rank), white(rank);
    for (char& c : white) c = char(c - 'a' + 'A');
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w KQkq - 0 1";
}

void Stats::merge(const Stats& o) {
    sessions += o.sessions;
    commands += o.commands;
    searches += o.searches;
    xboardMoves += o.xboardMoves;
    for (const auto& [k, v] : o.violations) violations[k] += v;
    for (const auto& [k, v] : o.kindSessions) kindSessions[k] += v;
    // The lowest seed wins, so the seed shown for a kind does not depend on the order in which
    // results are merged.
    for (const auto& [k, v] : o.kindSeed)
        if (!kindSeed.count(k) || v < kindSeed[k]) kindSeed[k] = v;
    for (const auto& [k, v] : o.latency) latency[k].insert(latency[k].end(), v.begin(), v.end());
    failedSeeds.insert(failedSeeds.end(), o.failedSeeds.begin(), o.failedSeeds.end());
}

// Writes one tagged record per line for parse to read back. Fields are split at white space, so
// kinds, latency names and seeds must not contain any. Latencies go out with the stream's default
// six significant digits: 1234.567 becomes 1234.57. The at() calls throw unless every kind in
// violations is in the other two maps as well, which Checker::violation ensures.
std::string Stats::serialise() const {
    std::ostringstream s;
    s << "counts " << sessions << ' ' << commands << ' ' << searches << ' ' << xboardMoves << '\n';
    for (const auto& [k, v] : violations)
        s << "violation " << k << ' ' << v << ' ' << kindSessions.at(k) << ' ' << kindSeed.at(k) << '\n';
    for (const auto& [k, v] : latency)
        for (double ms : v) s << "latency " << k << ' ' << ms << '\n';
    for (const auto& seed : failedSeeds) s << "failed " << seed << '\n';
    return s.str();
}

// Rebuilds the figures from serialise's text. Repeated records for a kind add up and keep the
// lowest seed, as in merge, while a second counts line replaces the first. Unknown words are
// skipped one at a time.
Stats Stats::parse(const std::string& text) {
    Stats st;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "counts") {
            in >> st.sessions >> st.commands >> st.searches >> st.xboardMoves;
        } else if (word == "violation") {
            std::string k;
            long v = 0, sessions = 0, seed = 0;
            in >> k >> v >> sessions >> seed;
            st.violations[k] += v;
            st.kindSessions[k] += sessions;
            if (!st.kindSeed.count(k) || seed < st.kindSeed[k]) st.kindSeed[k] = seed;
        } else if (word == "latency") {
            std::string k;
            double ms = 0;
            in >> k >> ms;
            st.latency[k].push_back(ms);
        } else if (word == "failed") {
            std::string seed;
            in >> seed;
            st.failedSeeds.push_back(seed);
        }
    }
    return st;
}

// Faults known and being mended: a violation of such a kind is shown as
// expected and fails a run only when it is strict. A row names the kind and
// where its mending is followed; remove it once the fix is in, so that the
// short run in the test command guards it. None is known now.
namespace {
struct KnownFault {
    const char* kind;
    const char* item;
};
const std::vector<KnownFault> KnownFaults = {};
}  // namespace

// Writes item only on a match, so callers set it beforehand; it may be null when just the answer
// is wanted.
bool knownFault(const std::string& kind, const char** item) {
    for (const KnownFault& k : KnownFaults)
        if (kind == k.kind) {
            if (item) *item = k.item;
            return true;
        }
    return false;
}

// Takes the value of EngineLink::waitExit: negative when the wait ran out, otherwise the exit
// code, or 128 plus the signal number. A segmentation fault on Linux, signal 11, is thus reported
// as 139.
void Checker::exitStatus(int status) {
    if (status < 0)
        violation("no-exit", "still running after quit");
    else if (status != 0)
        violation("exit-status", "exit status " + std::to_string(status));
}

// Counts each occurrence in violations but each kind just once per session in kindSessions, with
// kinds_ remembering what this session has already shown. Three illegal moves in one session add 3
// and 1. A known fault is still counted and noted, but does not mark the session as failed.
void Checker::violation(const std::string& kind, const std::string& detail) {
    ++stats_.violations[kind];
    if (std::find(kinds_.begin(), kinds_.end(), kind) == kinds_.end()) {
        kinds_.push_back(kind);
        ++stats_.kindSessions[kind];
        const long seed = long(setup_.seed);
        if (!stats_.kindSeed.count(kind) || seed < stats_.kindSeed[kind]) stats_.kindSeed[kind] = seed;
    }
    const char* item = nullptr;
    const bool known = knownFault(kind, &item);
    notes_.push_back(kind + (known ? std::string(" (expected: ") + item + ")" : "") + ": " + detail);
    if (!known) failed_ = true;
}

bool sanitizerLine(const std::string& line) {
    static const char* const Marks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                        "WARNING: ThreadSanitizer", "runtime error:",
                                        "Assertion", "terminate called", "Segmentation fault"};
    for (const char* m : Marks)
        if (line.find(m) != std::string::npos) return true;
    return false;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

namespace {
// The steady clock keeps deadlines and latencies right when the system time is changed during a
// run.
double clockMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

bool EngineLink::start(const std::string& binary, const std::string& dir) {
    pid_ = testing::spawnEngine(binary.c_str(), dir.c_str(), in_, out_);
    started_ = clockMs();
    return pid_ > 0;
}

// Closing the input first gives the engine its end of file. The kill is limited to a process not
// yet reaped: once waitExit has collected the status, the system may give the same pid to another
// process. The waitpid after it keeps a zombie from staying behind.
EngineLink::~EngineLink() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

double EngineLink::now() const { return clockMs() - started_; }

void EngineLink::send(const std::string& line) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8.1f > ", now());
    transcript_ += stamp + line + "\n";
    const std::string s = line + "\n";
    // A failed write means the engine no longer reads, so the input is closed and later sends are
    // just recorded in the transcript. This path needs SIGPIPE to be ignored, as its default
    // action ends the writing process.
    if (in_ >= 0 && write(in_, s.data(), s.size()) < 0) closeInput();
}

void EngineLink::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

// Waits until the deadline for output and reads one chunk. True means bytes arrived, not that a
// line is complete; after false, out_ tells a closed pipe (-1) from a timeout.
bool EngineLink::fill(double untilMs) {
    if (out_ < 0) return false;
    const double left = untilMs - now();
    pollfd p{out_, POLLIN, 0};
    // The added 1 makes up for the truncation: with 0.4 ms left, int gives 0 and the caller would
    // spin until the deadline. A deadline already past still polls once without waiting.
    if (poll(&p, 1, left <= 0 ? 0 : int(left) + 1) <= 0) return false;
    char buf[8192];
    const ssize_t got = read(out_, buf, sizeof buf);
    if (got <= 0) {
        close(out_);
        out_ = -1;
        return false;
    }
    // Whole lines only; a carriage return before the newline is dropped.
    for (ssize_t i = 0; i < got; ++i) {
        // partial_ outlives the call, so a line split over two reads, "mo" and then "ve e2e4", is
        // queued as one.
        if (buf[i] != '\n') {
            if (buf[i] != '\r') partial_ += buf[i];
            continue;
        }
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%8.1f < ", now());
        transcript_ += stamp + partial_ + "\n";
        lines_.push_back(std::move(partial_));
        // Needed after the move, which leaves the string valid but with unspecified contents.
        partial_.clear();
    }
    return true;
}

// Lines already queued are returned at once, even with a wait of 0. Otherwise it reads until a
// line completes, the pipe closes or the time is up; one fill may queue several lines, which later
// calls hand out in order.
bool EngineLink::next(std::string& line, double waitMs) {
    const double until = now() + waitMs;
    while (lines_.empty()) {
        if (!fill(until) && (out_ < 0 || now() >= until)) break;
    }
    if (lines_.empty()) return false;
    line = lines_.front();
    lines_.pop_front();
    return true;
}

// Keeps reading while it waits, since an engine blocked on a full output pipe could never exit.
// Slices of at most 20 ms let waitpid notice the exit soon. The status is kept, so a second call
// returns it without waiting on a reaped pid.
int EngineLink::waitExit(double waitMs) {
    const double until = now() + waitMs;
    while (status_ < 0) {
        fill(std::min(until, now() + 20));
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_)
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        else if (now() >= until)
            break;
    }
    return status_;
}

}  // namespace vendolino::stress
