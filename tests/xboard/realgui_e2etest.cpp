// A short match under the real xboard GUI (headless, under Xvfb) against
// Phalanx: whole games with the GUI's real traffic (SIGINT before moves,
// minutes:seconds levels with a fractional increment, accepted/rejected
// lines, result and quit), with pondering: 70 s a game keeps both clocks
// above the minute below which the engine stops pondering for the first
// moves. The tenth of a second a move keeps a long game on a busy machine
// from running the clock out on the lag alone, which no allocation can
// prevent without an increment.
// Find it with: ctest -R RealGuiMatch
// The book plays its first entries. The peer is Phalanx: Fairy-Max 5.0b
// dies of a segmentation fault now and then early in a game (fed xboard's
// lines alone, too), which would end the match for reasons of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/spawn.h"

using vendolino::testing::readFile;

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Run argv with output into logPath; exit status or -1.
int run(const std::vector<std::string>& argv, const std::string& logPath) {
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    vendolino::testing::ChildLaunch launch;
    launch.argv = argv;
    launch.out = launch.err = log;
    const pid_t pid = vendolino::testing::spawnChild(launch);
    if (log >= 0) close(log);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The number stored under "key" (or under "engine" inside key's object).
int summaryNumber(const std::string& json, const std::string& key, bool engineField) {
    const std::string re = engineField ? "\"" + key + "\": \\{\\s*\"engine\": (\\d+)"
                                       : "\"" + key + "\": (\\d+)";
    std::smatch m;
    if (!std::regex_search(json, m, std::regex(re))) return -1;
    return std::stoi(m[1]);
}

// Both games of a match.py summary played to their end, none of ours lost
// on time, by an illegal move or a false claim, and the engine never died.
void expectCleanMatch(const std::string& summary, int status, const std::string& log) {
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(summaryNumber(summary, "games_played", false), 2) << summary;
    EXPECT_EQ(summaryNumber(summary, "lost_on_time", true), 0) << summary;
    EXPECT_EQ(summaryNumber(summary, "illegal_move_forfeits", true), 0) << summary;
    EXPECT_EQ(summaryNumber(summary, "false_claims", true), 0) << summary;
    EXPECT_TRUE(std::regex_search(summary, std::regex("\"crashes\": \\{\\s*\"engine\": \\[\\]")))
        << summary;
    EXPECT_TRUE(std::regex_search(summary,
                                  std::regex("\"illegal_moves_reported_by_xboard\": \\[\\]")))
        << summary;
}

// Hint lines of the engine (the first engine in xboard's log) and ponder
// hits: the opponent's next move, as xboard passes it on, is the hinted one.
struct PonderCount {
    int hints = 0;
    int hits = 0;
};

PonderCount ponderCount(const std::string& debug) {
    static const std::regex Hint("<first : Hint: ([a-h][1-8][a-h][1-8][qrbn]?)");
    static const std::regex Move(">first : usermove (?:[0-9]+ >first : )?([a-h][1-8][a-h][1-8][qrbn]?)");
    PonderCount count;
    std::string hinted;
    std::istringstream in(debug);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, Hint)) {
            ++count.hints;
            hinted = m[1];
        } else if (std::regex_search(line, m, Move)) {
            if (!hinted.empty() && m[1] == hinted) ++count.hits;
            hinted.clear();
        }
    }
    return count;
}

}  // namespace

TEST(RealGuiMatch, ShortMatchAgainstPhalanx) {
    const std::string shared = vendolino::testing::sharedDir();
    const std::string match = shared + "/tools/match.py";
    if (shared.empty() || !exists(match)) GTEST_SKIP() << "no shared tools folder with match.py";
    for (const char* tool : {"/usr/games/xboard", "/usr/bin/Xvfb", "/usr/games/phalanx"})
        if (!exists(tool)) GTEST_SKIP() << tool << " is not installed";

    const std::string dir = vendolino::testing::makeScratchDir();
    const std::string book = shared + "/books/book.bin";
    vendolino::testing::writeFile(
        dir, "vendolino.ini",
        "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=1\nRandBook=0\nBookFile=\"" + book +
            "\"\n[TABLEBASE]\nSyzygy=0\n");
    // A match in which the peer crashed on its own tells nothing about our
    // engine: it is played once more, and skipped when the peer dies again.
    std::string out, summary, log;
    int status = -1;
    for (int attempt = 1;; ++attempt) {
        out = dir + "/match" + std::to_string(attempt);
        status = run({"python3", match, "-n", "2", "--tc", "70+0.1", "--ponder", "--engine-dir", dir,
                      "--out", out, "--timeout", "400", VENDOLINO_BINARY, "phalanx -l-"},
                     dir + "/match.log");
        summary = readFile(out + "/summary.json");
        log = readFile(dir + "/match.log");
        const bool peerCrashed =
            std::regex_search(summary, std::regex("\"peer\": \\[\\s*\"killed by"));
        const bool engineClean =
            std::regex_search(summary, std::regex("\"crashes\": \\{\\s*\"engine\": \\[\\]"));
        if (!peerCrashed || !engineClean) break;
        if (attempt == 2) GTEST_SKIP() << "the peer crashed in both matches:\n" << summary;
    }
    ASSERT_FALSE(summary.empty()) << "status " << status << "\n" << log;
    expectCleanMatch(summary, status, log);

    // The GUI took the feature line although the banner's prompt has no
    // newline: it accepts every feature, protocol 2 with usermove included.
    const std::string debug = readFile(out + "/xboard.debug");
    for (const char* f : {"usermove", "setboard", "ping", "analyze", "myname", "exclude", "option", "done"})
        EXPECT_NE(debug.find(std::string(">first : accepted ") + f), std::string::npos) << f;
    EXPECT_EQ(debug.find(">first : rejected"), std::string::npos);
    // The answers to the features and the result at the end of each game
    // are taken without a word.
    EXPECT_NE(debug.find(">first : result "), std::string::npos) << debug;
    const std::regex refused("<first : Error \\(unknown command\\): (accepted|rejected|result)");
    EXPECT_FALSE(std::regex_search(debug, refused)) << debug;

    // With both clocks above a minute the engine ponders: it names the
    // move it expects, and the opponent plays it now and then.
    const PonderCount ponder = ponderCount(debug);
    EXPECT_GE(ponder.hints, 2) << debug;
    EXPECT_GE(ponder.hits, 1) << debug;
}

// Chess960 under the real GUI: xboard plays variant fischerandom from
// start positions the test writes, with Stockfish at Skill Level 3 through
// polyglot; both games end without an illegal move, a forfeit or a crash.
TEST(RealGuiMatch, Chess960AgainstStockfishThroughPolyglot) {
    const std::string shared = vendolino::testing::sharedDir();
    const std::string match = shared + "/tools/match.py";
    if (shared.empty() || !exists(match)) GTEST_SKIP() << "no shared tools folder with match.py";
    for (const char* tool : {"/usr/games/xboard", "/usr/bin/Xvfb", "/usr/games/polyglot", "/usr/games/stockfish"})
        if (!exists(tool)) GTEST_SKIP() << tool << " is not installed";

    const std::string dir = vendolino::testing::makeScratchDir();
    vendolino::testing::writeFile(dir, "vendolino.ini",
                                  "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n");
    // a start position in which king and rook may change places at once
    vendolino::testing::writeFile(dir, "chess960.fen", "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w KQkq - 0 1\n");
    const std::string out = dir + "/match";
    const int status = run({"python3", match, "-n", "2", "--tc", "10+0.1", "--peer-uci", "--peer-option",
                            "Skill Level=3", "--openings", dir + "/chess960.fen", "--xboard-arg=-variant",
                            "--xboard-arg=fischerandom", "--engine-dir", dir, "--out", out, "--timeout", "400",
                            VENDOLINO_BINARY, "stockfish"},
                           dir + "/match.log");
    const std::string summary = readFile(out + "/summary.json");
    const std::string log = readFile(dir + "/match.log");
    ASSERT_FALSE(summary.empty()) << "status " << status << "\n" << log;
    expectCleanMatch(summary, status, log);
    const std::string debug = readFile(out + "/xboard.debug");
    EXPECT_NE(debug.find(">first : accepted variants"), std::string::npos);
    EXPECT_NE(debug.find(">first : variant fischerandom"), std::string::npos) << debug;
    const std::string pgn = readFile(out + "/games.pgn");
    EXPECT_NE(pgn.find("[Variant \"fischerandom\"]"), std::string::npos) << pgn;
}
