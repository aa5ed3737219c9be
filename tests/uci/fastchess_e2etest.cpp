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

#include "config/params.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/peers.h"
#include "uci/uci_session.h"

using vendolino::testing::chess960Start;
using vendolino::testing::haveStockfish;
using vendolino::testing::jobs;
using vendolino::testing::readFile;
using vendolino::testing::runIn;
using vendolino::testing::ScratchDir;
using vendolino::testing::Stockfish;

namespace {

std::string fastchessPath() {
    const std::string shared = vendolino::testing::sharedDir();
    if (shared.empty()) return "";
    const std::string path = shared + "/clients/fastchess/fastchess";
    return access(path.c_str(), X_OK) == 0 ? path : "";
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

// Checks the games of a match whose output is out: each of them reported
// finished, none ended by a forfeit of `player` (time, illegal move), a
// disconnect or a stall. Returns the points `player` scored. (On a loaded
// machine the other side may overrun its clock now and then; that is its
// loss, and fine here.) With peerAsControl, the other side's losses on time
// tell a machine loaded far beyond what the run puts on it (by other work):
// there a loss of `player` on time fails only when it loses more games on
// time than the other side does.
double checkFinishedGames(const std::string& out, int games, const std::string& player,
                          bool peerAsControl = false) {
    const std::regex finished("Finished game [0-9]+ \\((\\S+) vs (\\S+)\\): (\\S+) \\{([^}]*)\\}");
    int reported = 0, ownTimeLosses = 0, peerTimeLosses = 0;
    std::string ownTimeLines;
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
        EXPECT_NE(loser, "?") << (*it)[0];
        if (peerAsControl && reason.find("on time") != std::string::npos) {
            (loser == player ? ownTimeLosses : peerTimeLosses) += 1;
            if (loser == player) ownTimeLines += (*it)[0].str() + "\n";
            continue;
        }
        EXPECT_NE(loser, player) << (*it)[0] << "\n" << out;
    }
    EXPECT_EQ(reported, games) << out;
    if (peerTimeLosses == 0)
        EXPECT_EQ(ownTimeLosses, 0) << ownTimeLines << out;
    else
        EXPECT_LE(ownTimeLosses, peerTimeLosses)
            << "the machine was loaded beyond this run: the other side lost " << peerTimeLosses
            << " on time\n" << ownTimeLines << out;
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

// A match against Stockfish at Skill Level 3, played to the end: every game
// finished, none of ours lost by a forfeit (time, illegal move), a
// disconnect or a stall (see checkFinishedGames for peerAsControl), and no
// line of ours the runner warns about. The games start from the openings
// that arguments give (fastchess's -openings arguments, and more before
// them such as a variant), read in the scratch folder dir.
void expectCleanMatch(const std::string& fastchess, const ScratchDir& dir, const std::string& arguments,
                      const std::string& tc, int games, int concurrency, bool peerAsControl = false) {
    const std::string command =
        "timeout 1200 '" + fastchess + "' -engine cmd=" VENDOLINO_BINARY " dir=. name=vendolino" +
        " -engine cmd=" + Stockfish + " name=stockfish 'option.Skill Level=3' option.Hash=16" +
        " -each tc=" + tc + " -rounds " + std::to_string(games / 2) + " -games 2 -repeat -concurrency " +
        std::to_string(concurrency) + " -force-concurrency " + arguments +
        " -pgnout file=games.pgn -log file=fastchess.log level=warn";
    std::string out;
    const int status = runIn(dir.path(), command, out);
    EXPECT_EQ(status, 0) << out;
    checkResults(readFile(dir.path() + "/games.pgn"), games, out);
    checkFinishedGames(out, games, "vendolino", peerAsControl);
    checkNoWarnings(readFile(dir.path() + "/fastchess.log"), "vendolino");
}

// The fastchess runner when it and Stockfish are there; otherwise empty,
// with the reason to skip in why.
std::string matchRunner(std::string& why) {
    const std::string fastchess = fastchessPath();
    if (fastchess.empty()) why = "no ../shared/clients/fastchess: the match runner is not there";
    else if (!haveStockfish()) why = "stockfish (Debian package) is not installed and cannot be";
    else return fastchess;
    return "";
}

std::string bookOpenings() {
    return "-openings file=" + vendolino::testing::sharedDir() + "/openings/book8.epd format=epd order=random";
}

TEST(Fastchess, MatchAgainstStockfishPlaysCleanly) {
    std::string why;
    const std::string fastchess = matchRunner(why);
    if (fastchess.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    expectCleanMatch(fastchess, dir, bookOpenings(), "10+0.1", 20, jobs());
}

// Chess960 from start positions the test writes: the runner sends
// UCI_Chess960 and the castling moves as the king taking its rook.
TEST(Fastchess, Chess960MatchAgainstStockfishPlaysCleanly) {
    std::string why;
    const std::string fastchess = matchRunner(why);
    if (fastchess.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    std::string epd;
    for (int n = 7; n < 960; n += 97) epd += chess960Start(n, n) + "\n";
    vendolino::testing::writeFile(dir.path(), "chess960.epd", epd);
    expectCleanMatch(fastchess, dir, "-variant fischerandom -openings file=chess960.epd format=epd order=sequential",
                     "10+0.1", 20, jobs());
}

// Bullet with more games at once than the machine has cores (half as many
// again, at least one more): a busy machine, where every move's lag beyond
// the engine's own clock adds up over a game. No loss on time, unless other
// work overloads the machine so far that Stockfish loses on time too.
TEST(Fastchess, BulletOnABusyMachineLosesNoTime) {
    std::string why;
    const std::string fastchess = matchRunner(why);
    if (fastchess.empty()) GTEST_SKIP() << why;
    const int cores = int(sysconf(_SC_NPROCESSORS_ONLN));
    const int games = 20;
    int concurrency = cores + (cores / 2 > 1 ? cores / 2 : 1);
    if (concurrency > games) concurrency = games;
    ScratchDir dir;
    expectCleanMatch(fastchess, dir, bookOpenings(), "1+0.01", games, concurrency, true);
}

// The lowest level against the highest, both weaker levels (full strength
// plays the other matches): the highest scores at least 80 %, and neither
// side forfeits a game or draws a warning at either level.
TEST(Fastchess, LowestLevelAgainstTheHighest) {
    const std::string fastchess = fastchessPath();
    if (fastchess.empty()) GTEST_SKIP() << "no ../shared/clients/fastchess: the match runner is not there";
    const std::string openings = vendolino::testing::sharedDir() + "/openings/book8.epd";
    ScratchDir dir;
    constexpr int Games = 10;
    const std::string command =
        "timeout 900 '" + fastchess + "' -engine cmd=" VENDOLINO_BINARY " dir=. name=highest" +
        " option.UCI_LimitStrength=true option.UCI_Elo=" + std::to_string(vendolino::MAX_ELO) +
        " -engine cmd=" VENDOLINO_BINARY " dir=. name=lowest option.UCI_LimitStrength=true" +
        " option.UCI_Elo=800 -each tc=2+0.05 -rounds " + std::to_string(Games / 2) +
        " -games 2 -repeat -concurrency " + std::to_string(jobs()) + " -openings file=" +
        openings + " format=epd order=random -pgnout file=games.pgn -log file=fastchess.log level=warn";
    std::string out;
    const int status = runIn(dir.path(), command, out);
    EXPECT_EQ(status, 0) << out;
    checkResults(readFile(dir.path() + "/games.pgn"), Games, out);
    const double highest = checkFinishedGames(out, Games, "highest");
    EXPECT_GE(highest, 0.8 * Games) << out;
    const double lowest = checkFinishedGames(out, Games, "lowest");
    EXPECT_DOUBLE_EQ(highest + lowest, Games);
    const std::string log = readFile(dir.path() + "/fastchess.log");
    checkNoWarnings(log, "highest");
    checkNoWarnings(log, "lowest");
}

}  // namespace
