// The evaluation displays through the console of the built engine, with
// values counted by hand.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_process.h"

namespace vendolino {
namespace {

struct DisplayCase {
    const char* lines;     // console commands
    const char* expected;  // text the output must contain
};

const DisplayCase DisplayCases[] = {
    {"score\n",
     "Score:      0\nEasyVal:    0\n\nEVALUATION      :   TRATTO  |   AVV     |   TOTAL\n"
     "Materiale       :     4050  |  4050     |       0\n"},
    // Doubled passers d4 d5: EasyVal 228, pawn terms 4 + 50 king distance.
    {"setboard 4k3/8/8/3P4/3P4/8/8/4K3 w - - 0 1\nscore\n",
     "Score:      282\nEasyVal:    228\n"},
    {"setboard 4k3/8/8/3P4/3P4/8/8/4K3 w - - 0 1\nval\n", "Easy_Val:   228\n"},
    {"setboard 8/8/3k4/8/3B4/3K4/8/8 w - - 0 1\ndraw\n", "Materiale insufficiente!\nvendolino> "},
    {"setboard 3k4/8/8/8/3B4/3K4/8/8 w - - 0 1\ndraw\n", "Gioca!\nvendolino> "},
    // K+N v K with the lone king on a1: EasyVal 321, knight -30.
    {"setboard 8/8/8/8/8/8/8/k3K1N1 w - - 0 1\nscore\n", "Score:      291\n"},
};

TEST(EvalDisplayEngine, ConsoleCommandsPrintTheEvaluation) {
    for (const auto& dc : DisplayCases) {
        SCOPED_TRACE(dc.lines);
        const std::string dir = testing::makeScratchDir();
        testing::writeFile(dir, "vendolino.ini",
                           "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[TABLEBASE]\nSyzygy=0\n[BOOK]\nBook=0\n");
        const auto run = testing::runEngine(dir, std::string("console\n") + dc.lines + "quit\n", 30);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(dc.expected), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace vendolino
