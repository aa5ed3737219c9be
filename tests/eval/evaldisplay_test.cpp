// The console's evaluation displays.
#include "eval/evaldisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "eval/eval.h"
#include "eval/eval_support.h"
#include "board/values.h"

namespace vendolino {
namespace {

using testing::loadPosition;

// Runs f with standard output redirected and returns what it printed, so a display function can be
// compared as a string. The flush pushes text still in the stdio buffer into the capture before it
// ends.
template <class F>
std::string captured(F f) {
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST(EvalDisplay, ScoreOfTheInitialPosition) {
    setStartPosition();
    // Both sides are alike, so every TOTAL is 0. PST brings 4050 down to 4040. Pawn is -15: one
    // island of eight pawns gives |3 - 8| = 5, and h2, visited last, costs 10 as isolated.
    EXPECT_EQ(captured(showScore),
              "Score:      0\n"
              "EasyVal:    0\n"
              "\n"
              "EVALUATION      :   TRATTO  |   AVV     |   TOTAL\n"
              "Materiale       :     4050  |  4050     |       0\n"
              "PST             :      -10  |   -10     |       0\n"
              "EasyVal         :     4040  |  4040     |       0\n"
              "\n"
              "Pawn            :      -15  |   -15     |       0\n"
              "Bishop Pair     :       30  |    30     |       0\n"
              "Outpost Knight  :        0  |     0     |       0\n"
              "Knight Superfluo:        0  |     0     |       0\n"
              "Hanging Knight  :        0  |     0     |       0\n"
              "Hanging Bishop  :        0  |     0     |       0\n"
              "Hanging Rook    :        0  |     0     |       0\n"
              "Hanging Queen   :        0  |     0     |       0\n"
              "King Safety     :       -6  |    -6     |       0\n");
}

// In every row TOTAL is TRATTO - AVV; the score is the evaluation and the
// EasyVal row adds up to EasyVal.
TEST(EvalDisplay, RowsAddUp) {
    // The last position is a dead draw: its score is 0 although EasyVal is not, so the score is
    // checked against evaluate() and not against the sum of the rows.
    constexpr const char* Fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1b2rk1/ppn1ppb1/2pq2p1/4N3/3P1PP1/2N4p/PP1QBP1P/R2R2K1 b - - 1 21",
        "rnb1kbnr/pppp1p1Q/6p1/4p1q1/3PP3/8/PPP2PPP/RNB1KBNR w - - 8 1",
        "8/8/3k4/8/8/8/8/4K1N1 w - - 0 1",
    };
    for (const char* fen : Fens) {
        SCOPED_TRACE(fen);
        loadPosition(fen);
        const std::string out = captured(showScore);
        std::istringstream in(out);
        std::string line;
        int score = 0, easy = 0, rows = 0;
        ASSERT_TRUE(std::getline(in, line));
        ASSERT_EQ(std::sscanf(line.c_str(), "Score:      %d", &score), 1);
        // Evaluates the current position again, so showScore must leave it as loaded.
        EXPECT_EQ(score, evaluate(mainEval));
        ASSERT_TRUE(std::getline(in, line));
        ASSERT_EQ(std::sscanf(line.c_str(), "EasyVal:    %d", &easy), 1);
        EXPECT_EQ(easy, easyVal());
        while (std::getline(in, line)) {
            // Table rows have their colon at index 16, right after the padded label. The heading
            // row has it there too and is dropped by its prefix; blank lines are too short.
            if (line.size() < 17 || line[16] != ':' || line.rfind("EVALUATION", 0) == 0) continue;
            int t = 0, a = 0, total = 0;
            ASSERT_EQ(std::sscanf(line.c_str() + 17, "%d | %d | %d", &t, &a, &total), 3) << line;
            EXPECT_EQ(total, t - a) << line;
            // The EasyVal line above the table is already read, so this prefix matches the table
            // row alone.
            if (line.rfind("EasyVal", 0) == 0) {
                EXPECT_EQ(total, easy);
            }
            ++rows;
        }
        // Without this count, a changed layout that matched no row would pass unnoticed.
        EXPECT_EQ(rows, 12);
    }
}

TEST(EvalDisplay, EasyValDrawAndValutazione) {
    // Black's g8 knight missing: 325 and its -5 square.
    loadPosition("rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // White keeps 4040 and black has 4040 - 325 + 5 = 3720, which leaves 320.
    EXPECT_EQ(captured(showEasyVal), "Easy_Val:   320\n");

    struct DrawCase {
        const char* fen;
        const char* text;
    };
    // The same bishop ending is a draw with the lone king on d6 but not on d8, whoever is to move.
    constexpr DrawCase DrawCases[] = {
        {"8/8/3k4/8/3B4/3K4/8/8 w - - 0 1", "Materiale insufficiente!"},
        {"3k4/8/8/8/3B4/3K4/8/8 w - - 0 1", "Gioca!"},
        {"3k4/8/8/8/3B4/3K4/8/8 b - - 0 1", "Gioca!"},
        {"8/8/3k4/8/3P4/3K4/8/8 w - - 0 1", "Gioca!"},
    };
    for (const auto& dc : DrawCases) {
        SCOPED_TRACE(dc.fen);
        loadPosition(dc.fen);
        // The expected text has no newline, unlike that of showEasyVal.
        EXPECT_EQ(captured(showDraw), dc.text);
    }

    loadPosition("3k4/3pp3/8/8/4N3/1P6/b1P5/3K4 w - - 0 1");
    // Checks the wording and the agreement with evaluate(), not a fixed score.
    EXPECT_EQ(captured(showValutazione), "Valutazione: " + std::to_string(evaluate(mainEval)));
}

}  // namespace
}  // namespace vendolino
