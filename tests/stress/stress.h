// The protocol stress driver: seeded sessions of UCI and xboard commands
// sent to the built engine at random moments, every line it prints checked
// as it arrives against a model of what the protocol allows.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "board/fen.h"

namespace vendolino::stress {

// A reproducible stream of numbers for one session.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t next();
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    int between(int lo, int hi) {
        const std::uint64_t span = std::uint64_t(std::int64_t(hi) - lo + 1);
        return int(lo + std::int64_t(next() % span));
    }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

// A position as a front end would name it: a FEN, the moves after it and
// the castling notation they are read in.
struct Root {
    std::string fen;
    std::vector<std::string> moves;
    CastlingText castling = CASTLING_STANDARD;
};

// The legal moves of root in its notation (empty when it does not load).
std::vector<std::string> legalMoves(const Root& root);
// How many moves of line, from its start, are legal in turn from root;
// -1 when root itself does not load.
int legalPrefix(const Root& root, const std::vector<std::string>& line);
// Root with move made, when it is legal.
bool extend(Root& root, const std::string& move);
// No legal move, the fifty-move rule or a threefold repetition: the rules
// the engine ends a game by.
bool gameEnded(const Root& root);
bool whiteToMove(const Root& root);

// Start positions and positions worth searching: near mate, mated,
// stalemated, with few pieces (tablebase material), promotions, en passant.
const std::vector<std::string>& specialFens();
// The Chess960 start position of number n (0 to 959), castling as KQkq.
std::string chess960Fen(int n);

// What one or more sessions found and measured.
struct Stats {
    long sessions = 0, commands = 0, searches = 0, xboardMoves = 0;
    std::map<std::string, long> violations;     // lines or events
    std::map<std::string, long> kindSessions;   // sessions that saw the kind
    std::map<std::string, long> kindSeed;       // the lowest seed that saw it
    std::map<std::string, std::vector<double>> latency;  // milliseconds
    std::vector<std::string> failedSeeds;
    void merge(const Stats& other);
    std::string serialise() const;
    static Stats parse(const std::string& text);
};

// The faults known on today's engine: counted and shown, but a run fails
// on them only in strict mode.
bool knownFault(const std::string& kind, const char** item = nullptr);

// The built engine on pipes, standard error merged into standard output as
// under a GUI, every line kept with its time for the transcript.
class EngineLink {
public:
    bool start(const std::string& binary, const std::string& dir);
    ~EngineLink();
    void send(const std::string& line);
    // The next line, waiting until the time now() + waitMs; false when
    // none came by then (or the output ended).
    bool next(std::string& line, double waitMs);
    void closeInput();
    // Exit status (128 + signal), or -1 still running after waitMs.
    int waitExit(double waitMs);
    double now() const;  // milliseconds since start
    bool outputEnded() const { return out_ < 0; }
    const std::string& transcript() const { return transcript_; }

private:
    bool fill(double untilMs);
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, status_ = -1;
    double started_ = 0;
    std::string partial_, transcript_;
    std::deque<std::string> lines_;
};

// One session's settings and its findings.
struct SessionSetup {
    std::string binary;
    std::uint64_t seed = 0;
    std::string syzygy;       // a tablebase folder, "" for none
    double exitSeconds = 5;   // how long quit may take
    double slowFactor = 1;    // scales the waits of the sanitizer builds
};

class Checker {
public:
    Checker(const SessionSetup& setup, Stats& stats) : setup_(setup), stats_(stats) {}
    void violation(const std::string& kind, const std::string& detail);
    // The exit status after quit: 0, or a violation (-1: still running).
    void exitStatus(int status);
    void sample(const std::string& what, double ms) { stats_.latency[what].push_back(ms); }
    bool failed() const { return failed_; }
    const std::vector<std::string>& notes() const { return notes_; }
    Stats& stats() { return stats_; }
    const SessionSetup& setup() const { return setup_; }

private:
    const SessionSetup& setup_;
    Stats& stats_;
    bool failed_ = false;
    std::vector<std::string> notes_;
    std::vector<std::string> kinds_;
};

// A line that tells of a sanitizer report or a crash inside the engine.
bool sanitizerLine(const std::string& line);
std::vector<std::string> splitWords(const std::string& text);

void runUciSession(EngineLink& engine, Rng& rng, Checker& check);
void runXboardSession(EngineLink& engine, Rng& rng, Checker& check);

}  // namespace vendolino::stress
