// The thinking lines of the console and of xboard through the built engine:
// every move of every line is legal in the position the moves before it
// reach, in positions where a line used to go on with the moves of another
// branch, and in a sweep of random positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/pv_check.h"
#include "support/xb_session.h"
#include "uci/uci_session.h"

using vendolino::testing::firstIllegal;
using vendolino::testing::pvMoves;
using vendolino::testing::XbSession;

namespace {

struct Case {
    std::string fen;
    int depth;
};

// Random positions: a few random moves from the console's test positions,
// kept when the side to move has a move and the fifty-move count is far.
std::vector<Case> randomCases(int count, std::uint64_t seed, int depth) {
    using namespace vendolino;
    vendolino::testing::Random rng{seed};
    const auto& seeds = vendolino::testing::seedPositions();
    std::vector<Case> out;
    while (int(out.size()) < count) {
        vendolino::testing::loadPosition(seeds[rng.next() % seeds.size()]);
        const int plies = int(rng.next() % 24);
        int made = 0;
        Mossa moves[MAX_CAPTURES + MAX_QUIETS];
        int n = 0;
        for (;;) {
            n = 0;
            genLegalMoves(moves, n);
            if (n == 0 || made == plies) break;
            makeMove(gameStack, moves[rng.next() % std::uint32_t(n)]);
            ++made;
        }
        if (n > 1 && currentPosition->fifty < 80) {
            char fen[128];
            writeFen(fen, sizeof fen, false);
            out.push_back(Case{fen, depth});
        }
    }
    setStartPosition();
    return out;
}

// Checks every thinking line among lines against fen; the number checked.
int checkLines(const std::string& fen, const std::vector<std::string>& lines, const std::string& context) {
    int checked = 0;
    for (const std::string& l : lines) {
        const std::vector<std::string> moves = pvMoves(l);
        if (moves.empty()) continue;
        ++checked;
        EXPECT_EQ(firstIllegal(fen, moves), -1) << fen << "\n" << l << "\n" << context;
    }
    return checked;
}

// One xboard session through every case: each position set up, searched
// to its depth with thinking output, its lines read up to a ping's answer.
void checkXboard(const std::vector<Case>& cases) {
    const std::string dir = vendolino::testing::makeScratchDir();
    vendolino::testing::writeFile(dir, "vendolino.ini", vendolino::testing::UciIni);
    {
        XbSession s(dir);
        for (const char* l : {"xboard", "protover 2", "post"}) s.send(l);
        ASSERT_FALSE(s.expect("^feature .*done=1$", 10).empty()) << s.transcript();
        int ping = 0;
        for (const Case& c : cases) {
            for (const std::string& l : {std::string("force"), "setboard " + c.fen,
                                         "sd " + std::to_string(c.depth), std::string("go")})
                s.send(l);
            const std::string pong = "pong " + std::to_string(++ping);
            s.send("ping " + std::to_string(ping));
            std::vector<std::string> lines;
            for (std::string l = s.expect(".", 60); l != pong; l = s.expect(".", 60)) {
                ASSERT_FALSE(l.empty()) << s.transcript();
                lines.push_back(l);
            }
            EXPECT_GT(checkLines(c.fen, lines, ""), 0) << c.fen << "\n" << s.transcript();
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << s.transcript();
                break;
            }
        }
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The console, one run per position: setboard, depth, post, go.
void checkConsole(const std::vector<Case>& cases) {
    const std::string dir = vendolino::testing::makeScratchDir();
    vendolino::testing::writeFile(dir, "vendolino.ini", vendolino::testing::UciIni);
    for (const Case& c : cases) {
        const std::string input = "console\nsetboard " + c.fen + "\nsd " +
                                  std::to_string(c.depth) + "\npost\ngo\nquit\n";
        const vendolino::testing::EngineRun run = vendolino::testing::runEngine(dir, input, 60);
        ASSERT_EQ(run.status, 0) << run.out;
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (std::size_t nl; (nl = run.out.find('\n', from)) != std::string::npos; from = nl + 1) {
            std::string l = run.out.substr(from, nl - from);
            // A line right after a command starts behind the prompt.
            if (l.rfind("vendolino> ", 0) == 0) l = l.substr(11);
            lines.push_back(l);
        }
        EXPECT_GT(checkLines(c.fen, lines, run.out), 0) << c.fen << "\n" << run.out;
        if (::testing::Test::HasFailure()) break;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The positions whose lines once went on with another branch's moves.
std::vector<Case> tailCases() {
    std::vector<Case> out;
    for (const auto& p : vendolino::testing::tailPositions()) out.push_back(Case{p.fen, p.depth});
    return out;
}

TEST(ThinkingLines, XboardLinesAreLegalInTurn) { checkXboard(tailCases()); }

TEST(ThinkingLines, ConsoleLinesAreLegalInTurn) { checkConsole(tailCases()); }

TEST(ThinkingLines, RandomPositionsUnderXboardAndTheConsole) {
    checkXboard(randomCases(40, 0x9E3779B97F4A7C15ull, 6));
    checkConsole(randomCases(12, 0x2545F4914F6CDD1Dull, 6));
}

}  // namespace
