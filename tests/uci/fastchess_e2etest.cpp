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

// Twenty games against Stockfish at Skill Level 3, 10 s + 0.1 s, from the
// openings given (fastchess's -openings arguments, and more arguments
// before them such as a variant) in the scratch folder dir: every game is
// played to its end, none of ours ends by a forfeit (time, illegal move), a
// disconnect or a stall, and the runner finds no fault in what we print.
void playCleanMatch(const std::string& fastchess, const ScratchDir& dir, const std::string& arguments) {
    constexpr int Games = 20;
    const std::string command =
        "timeout 1200 '" + fastchess + "' -engine cmd=" VENDOLINO_BINARY " dir=. name=vendolino" +
        " -engine cmd=" + Stockfish + " name=stockfish 'option.Skill Level=3' option.Hash=16" +
        " -each tc=10+0.1 -rounds " + std::to_string(Games / 2) + " -games 2 -repeat -concurrency " +
        std::to_string(jobs()) + " " + arguments + " -pgnout file=games.pgn -log file=fastchess.log level=warn";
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
    EXPECT_EQ(played, Games) << out;
    // No game of ours ends by a forfeit (time, illegal move), a disconnect
    // or a stall. (On a loaded machine the peer may overrun its clock now
    // and then; that is its loss, and fine here.)
    const std::regex finished("Finished game [0-9]+ \\((\\S+) vs (\\S+)\\): \\S+ \\{([^}]*)\\}");
    int reported = 0;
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
        EXPECT_NE(loser, "vendolino") << (*it)[0] << "\n" << out;
        EXPECT_NE(loser, "?") << (*it)[0];
    }
    EXPECT_EQ(reported, Games) << out;
    const std::string log = readFile(dir.path() + "/fastchess.log");
    // The runner checks every line we print: principal variations included.
    const std::regex ours("Warning; .* from vendolino");
    std::smatch m;
    EXPECT_FALSE(std::regex_search(log, m, ours)) << m[0];
}

}  // namespace

TEST(Fastchess, MatchAgainstStockfishPlaysCleanly) {
    const std::string fastchess = fastchessPath();
    if (fastchess.empty()) GTEST_SKIP() << "no ../shared/clients/fastchess: the match runner is not there";
    if (!haveStockfish()) GTEST_SKIP() << "stockfish (Debian package) is not installed and cannot be";
    const std::string openings = vendolino::testing::sharedDir() + "/openings/book8.epd";
    ScratchDir dir;
    playCleanMatch(fastchess, dir, "-openings file=" + openings + " format=epd order=random");
}

// Chess960 from start positions the test writes: the runner sends
// UCI_Chess960 and the castling moves as the king taking its rook.
TEST(Fastchess, Chess960MatchAgainstStockfishPlaysCleanly) {
    const std::string fastchess = fastchessPath();
    if (fastchess.empty()) GTEST_SKIP() << "no ../shared/clients/fastchess: the match runner is not there";
    if (!haveStockfish()) GTEST_SKIP() << "stockfish (Debian package) is not installed and cannot be";
    ScratchDir dir;
    std::string epd;
    for (int n = 7; n < 960; n += 97) epd += chess960Start(n, n) + "\n";
    vendolino::testing::writeFile(dir.path(), "chess960.epd", epd);
    playCleanMatch(fastchess, dir, "-variant fischerandom -openings file=chess960.epd format=epd order=sequential");
}
