// The console's setboard through the built engine: a FEN that does not load
// leaves the game the user had, its moves included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

using vendolino::testing::makeScratchDir;
using vendolino::testing::runEngine;
using vendolino::testing::writeFile;

// What each console command printed, in order (the text between prompts).
std::vector<std::string> replies(const std::string& out) {
    const std::string prompt = "\nvendolino> ";
    std::vector<std::string> parts;
    std::size_t at = out.find(prompt);
    while (at != std::string::npos) {
        const std::size_t from = at + prompt.size();
        at = out.find(prompt, from);
        parts.push_back(out.substr(from, at == std::string::npos ? std::string::npos : at - from));
    }
    return parts;
}

// Rejected texts of every kind: an empty board (what some interfaces send
// to stop an analyser), a bad side to move, garbage, nothing at all.
const char* const RejectedFens[] = {
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
    "hello world",
    "",
};

TEST(ConsoleSetboard, RejectedFenKeepsTheGame) {
    const std::string dir = makeScratchDir();
    writeFile(dir, "vendolino.ini",
              "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n");
    for (const char* fen : RejectedFens) {
        SCOPED_TRACE(fen);
        // Two moves, a rejected set-up, the board, then one move taken back.
        const std::string input = std::string("console\ne2e4\ne7e5\nsetboard ") + fen +
                                  "\nb\nundo\nquit\n";
        const auto run = runEngine(dir, input, 30);
        ASSERT_FALSE(run.timedOut);
        ASSERT_EQ(run.status, 0);
        const auto r = replies(run.out);
        ASSERT_EQ(r.size(), 6u) << run.out;
        const std::string afterE4 = r[0], afterE5 = r[1];
        EXPECT_NE(afterE4, afterE5);
        EXPECT_EQ(r[2], "FEN load Error\n");
        EXPECT_EQ(r[3], afterE5) << "the position after e7e5 is gone";
        EXPECT_EQ(r[4], afterE4) << "the moves of the game are gone";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
