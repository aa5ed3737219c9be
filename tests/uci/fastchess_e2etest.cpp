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

// Games at once: jobs(), and no more than the machine has cores for.
int concurrency() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores >= 1 && cores < jobs() ? int(cores) : jobs();
}

// Checks the games of a match whose output is out: each of them reported
// finished, none ended by a forfeit of `player` (time, illegal move), a
// disconnect or a stall. Returns the points `player` scored. (On a loaded
// machine the other side may overrun its clock now and then; that is its
// loss, and fine here.)
double checkFinishedGames(const std::string& out, int games, const std::string& player) {
    const std::regex finished("Finished game [0-9]+ \\((\\S+) vs (\\S+)\\): (\\S+) \\{([^}]*)\\}");
    int reported = 0;
    double points = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), finished); it != std::sregex_iterator(); ++it) {
        ++reported;
        const std::string result = (*it)[3];
        const bool white = (*it)[1] == player;
        points += result == "1/2-1/2" ? 0.5 : (result == "1-0") == white ? 1.0 : 0.0;
        const std::string reason = (*it)[4];
        const bool normal = reason.find("mates") != std::string::npos ||
                            reason.find("Draw") != std::string::npos ||
                            reason.find("draw") != std::string::npos ||
                            reason.find("Stalemate") != std::string::npos ||
                            reason.find("adjudication") != std::string::npos;
        if (normal) continue;
        const std::string loser = reason.rfind("White", 0) == 0   ? (*it)[1].str()
                                  : reason.rfind("Black", 0) == 0 ? (*it)[2].str()
                                                                  : "?";
        EXPECT_NE(loser, player) << (*it)[0] << "\n" << out;
        EXPECT_NE(loser, "?") << (*it)[0];
    }
    EXPECT_EQ(reported, games) << out;
    return points;
}

// Every game of a PGN file has its result.
void checkResults(const std::string& pgn, int games, const std::string& out) {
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
}

// No line the engine printed drew a warning from the runner, which checks
// every one of them, principal variations included.
void checkNoWarnings(const std::string& log, const std::string& player) {
    const std::regex ours("Warning; .* from " + player);
    std::smatch m;
    EXPECT_FALSE(std::regex_search(log, m, ours)) << m[0];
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

TEST(Fastchess, MatchAgainstStockfishPlaysCleanly) {
    const std::string fastchess = fastchessPath();
    if (fastchess.empty()) GTEST_SKIP() << "no ../shared/clients/fastchess: the match runner is not there";
    if (!haveStockfish()) GTEST_SKIP() << "stockfish (Debian package) is not installed and cannot be";
    const std::string openings = vendolino::testing::sharedDir() + "/openings/book8.epd";
    ScratchDir dir;
    constexpr int Games = 20;
    const std::string command =
        "timeout 1200 '" + fastchess + "' -engine cmd=" VENDOLINO_BINARY " dir=. name=vendolino" +
        " -engine cmd=" + Stockfish + " name=stockfish 'option.Skill Level=3' option.Hash=16" +
        " -each tc=10+0.1 -rounds " + std::to_string(Games / 2) + " -games 2 -repeat -concurrency " +
        std::to_string(jobs()) + " -openings file=" + openings + " format=epd order=random" +
        " -pgnout file=games.pgn -log file=fastchess.log level=warn";
    std::string out;
    const int status = runIn(dir.path(), command, out);
    EXPECT_EQ(status, 0) << out;
    checkResults(readFile(dir.path() + "/games.pgn"), Games, out);
    checkFinishedGames(out, Games, "vendolino");
    checkNoWarnings(readFile(dir.path() + "/fastchess.log"), "vendolino");
}

// The lowest level against full strength (Skill Level at its default
// top): full strength scores at least 80 %, and neither side forfeits a
// game or draws a warning at either level.
TEST(Fastchess, LowestLevelAgainstFullStrength) {
    const std::string fastchess = fastchessPath();
    if (fastchess.empty()) GTEST_SKIP() << "no ../shared/clients/fastchess: the match runner is not there";
    const std::string openings = vendolino::testing::sharedDir() + "/openings/book8.epd";
    ScratchDir dir;
    constexpr int Games = 10;
    const std::string command =
        "timeout 900 '" + fastchess + "' -engine cmd=" VENDOLINO_BINARY " dir=. name=full" +
        " -engine cmd=" VENDOLINO_BINARY " dir=. name=lowest option.UCI_LimitStrength=true" +
        " option.UCI_Elo=800 -each tc=2+0.05 -rounds " + std::to_string(Games / 2) +
        " -games 2 -repeat -concurrency " + std::to_string(concurrency()) + " -openings file=" +
        openings + " format=epd order=random -pgnout file=games.pgn -log file=fastchess.log level=warn";
    std::string out;
    const int status = runIn(dir.path(), command, out);
    EXPECT_EQ(status, 0) << out;
    checkResults(readFile(dir.path() + "/games.pgn"), Games, out);
    const double full = checkFinishedGames(out, Games, "full");
    EXPECT_GE(full, 0.8 * Games) << out;
    const double lowest = checkFinishedGames(out, Games, "lowest");
    EXPECT_DOUBLE_EQ(full + lowest, Games);
    const std::string log = readFile(dir.path() + "/fastchess.log");
    checkNoWarnings(log, "full");
    checkNoWarnings(log, "lowest");
}

}  // namespace
