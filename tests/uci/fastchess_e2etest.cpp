// The engine under a real UCI match runner, fastchess (from ../shared):
// its compliance check, and a short match against Stockfish played to the
// end without a time forfeit, an illegal move, a disconnect or a stall.
// The engine starts as it always does, with its banner and prompt; the
// runner sends "uci" and reads on from there.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "support/engine_process.h"
#include "uci/uci_session.h"

using vendolino::testing::readFile;
using vendolino::testing::ScratchDir;

namespace {

const char* const Stockfish = "/usr/games/stockfish";

std::string fastchessPath() {
    const std::string shared = vendolino::testing::sharedDir();
    if (shared.empty()) return "";
    const std::string path = shared + "/clients/fastchess/fastchess";
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

// Stockfish from the Debian package, installed when it is missing.
bool haveStockfish() {
    if (access(Stockfish, X_OK) == 0) return true;
    const int rc = std::system("apt-get install -y -qq --no-install-recommends stockfish >/dev/null 2>&1");
    (void)rc;
    return access(Stockfish, X_OK) == 0;
}

// Run a shell command in dir; its exit status and what it printed.
int runIn(const std::string& dir, const std::string& command, std::string& output) {
    const std::string full = "cd '" + dir + "' && " + command + " 2>&1";
    std::FILE* f = popen(full.c_str(), "r");
    if (!f) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) output.append(buf, n);
    const int st = pclose(f);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int jobs() {
    const char* j = std::getenv("VENDOLINO_JOBS");
    const int n = j && *j ? std::atoi(j) : 4;
    return n < 1 ? 1 : n > 4 ? 4 : n;
}

TEST(Fastchess, CompliancePassesEveryStep) {
    const std::string fastchess = fastchessPath();
    if (fastchess.empty()) GTEST_SKIP() << "no ../shared/clients/fastchess: the match runner is not there";
    ScratchDir dir;
    std::string out;
    const int status = runIn(dir.path(), "timeout 300 '" + fastchess + "' --compliance " VENDOLINO_BINARY, out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Engine passed all compliance checks."), std::string::npos) << out;
    EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
    // Every step fastchess knows (about forty) was run and passed.
    const std::regex passed("Passed\\S* Step [0-9]+");
    EXPECT_GE(std::distance(std::sregex_iterator(out.begin(), out.end(), passed), std::sregex_iterator()), 40)
        << out;
}

// A match against Stockfish at Skill Level 3, played to the end: every game
// finished, none of ours lost by a forfeit (time, illegal move), a
// disconnect or a stall, and no line of ours the runner warns about. With
// peerAsControl, Stockfish's own losses on time tell a machine loaded far
// beyond what the run puts on it (by other work): there a loss of ours on
// time fails the test only when we lose more games on time than it does.
void expectCleanMatch(const std::string& tc, int games, int concurrency, bool peerAsControl = false) {
    const std::string fastchess = fastchessPath();
    if (fastchess.empty()) GTEST_SKIP() << "no ../shared/clients/fastchess: the match runner is not there";
    if (!haveStockfish()) GTEST_SKIP() << "stockfish (Debian package) is not installed and cannot be";
    const std::string openings = vendolino::testing::sharedDir() + "/openings/book8.epd";
    ScratchDir dir;
    const std::string command =
        "timeout 1200 '" + fastchess + "' -engine cmd=" VENDOLINO_BINARY " dir=. name=vendolino" +
        " -engine cmd=" + Stockfish + " name=stockfish 'option.Skill Level=3' option.Hash=16" +
        " -each tc=" + tc + " -rounds " + std::to_string(games / 2) + " -games 2 -repeat -concurrency " +
        std::to_string(concurrency) + " -force-concurrency -openings file=" + openings +
        " format=epd order=random -pgnout file=games.pgn -log file=fastchess.log level=warn";
    std::string out;
    const int status = runIn(dir.path(), command, out);
    EXPECT_EQ(status, 0) << out;
    const std::string pgn = readFile(dir.path() + "/games.pgn");

    std::map<std::string, int> results;
    const std::regex tag("\\[Result \"([^\"]*)\"\\]");
    for (auto it = std::sregex_iterator(pgn.begin(), pgn.end(), tag); it != std::sregex_iterator(); ++it)
        results[(*it)[1]] += 1;
    int played = 0;
    for (const auto& [result, n] : results) {
        EXPECT_NE(result, "*") << pgn;
        played += n;
    }
    EXPECT_EQ(played, games) << out;
    // No game of ours ends by a forfeit (time, illegal move), a disconnect
    // or a stall. (On a loaded machine the peer may overrun its clock now
    // and then; that is its loss, and fine here.)
    const std::regex finished("Finished game [0-9]+ \\((\\S+) vs (\\S+)\\): \\S+ \\{([^}]*)\\}");
    int reported = 0, ourTimeLosses = 0, peerTimeLosses = 0;
    std::string ourTimeLines;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), finished); it != std::sregex_iterator(); ++it) {
        ++reported;
        const std::string reason = (*it)[3];
        const bool normal = reason.find("mates") != std::string::npos ||
                            reason.find("Draw") != std::string::npos ||
                            reason.find("draw") != std::string::npos ||
                            reason.find("Stalemate") != std::string::npos ||
                            reason.find("adjudication") != std::string::npos;
        if (normal) continue;
        const std::string loser = reason.rfind("White", 0) == 0   ? (*it)[1].str()
                                  : reason.rfind("Black", 0) == 0 ? (*it)[2].str()
                                                                  : "?";
        EXPECT_NE(loser, "?") << (*it)[0];
        const bool onTime = reason.find("on time") != std::string::npos;
        if (peerAsControl && onTime) {
            (loser == "vendolino" ? ourTimeLosses : peerTimeLosses) += 1;
            if (loser == "vendolino") ourTimeLines += (*it)[0].str() + "\n";
            continue;
        }
        EXPECT_NE(loser, "vendolino") << (*it)[0] << "\n" << out;
    }
    EXPECT_EQ(reported, games) << out;
    if (peerTimeLosses == 0)
        EXPECT_EQ(ourTimeLosses, 0) << ourTimeLines << out;
    else
        EXPECT_LE(ourTimeLosses, peerTimeLosses)
            << "the machine was loaded beyond this run: Stockfish lost " << peerTimeLosses
            << " on time\n" << ourTimeLines << out;
    const std::string log = readFile(dir.path() + "/fastchess.log");
    // The runner checks every line we print: principal variations included.
    const std::regex ours("Warning; .* from vendolino");
    std::smatch m;
    EXPECT_FALSE(std::regex_search(log, m, ours)) << m[0];
}

TEST(Fastchess, MatchAgainstStockfishPlaysCleanly) { expectCleanMatch("10+0.1", 20, jobs()); }

// Bullet with more games at once than the machine has cores (half as many
// again, at least one more): a busy machine, where every move's lag beyond
// the engine's own clock adds up over a game. No loss on time, unless other
// work overloads the machine so far that Stockfish loses on time too.
TEST(Fastchess, BulletOnABusyMachineLosesNoTime) {
    const int cores = int(sysconf(_SC_NPROCESSORS_ONLN));
    const int games = 20;
    int concurrency = cores + (cores / 2 > 1 ? cores / 2 : 1);
    if (concurrency > games) concurrency = games;
    expectCleanMatch("1+0.01", games, concurrency, true);
}

}  // namespace
