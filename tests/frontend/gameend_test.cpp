// Game end: result lines of mate, stalemate, repetition and the fifty-move
// rule.
#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "board/position.h"
#include "frontend/gameend.h"

namespace vendolino {
namespace {

// One position and the exact text gameEnd must print for it. An empty text means the game goes on,
// and it also sets the expected return value to 0.
struct EndCase {
    const char* fen;
    const char* lines;
};

constexpr EndCase Cases[] = {
    // Fool's mate.
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "0-1 {Black mates}\n"},
    {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "1-0 {White mates}\n"},
    {"K7/8/1q6/8/8/8/8/7k w - - 0 1", "1/2-1/2 {Stalemate}\n"},
    {"k7/8/1Q6/8/8/8/8/K7 b - - 0 1", "1/2-1/2 {Stalemate}\n"},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", ""},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 100 80", "1/2-1/2 {Draw by 50 move rule}\n"},
    // Mate on the hundredth reversible ply prints both lines.
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 100 3",
     "0-1 {Black mates}\n1/2-1/2 {Draw by 50 move rule}\n"},
    // Insufficient material is left to the evaluation.
    {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", ""},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
};

// The printed text is the return value, so gameEnd's own result comes back through the reference.
// Each capture is closed before returning, as gtest allows only one stdout capture at a time.
std::string runGameEnd(int& result) {
    ::testing::internal::CaptureStdout();
    result = gameEnd();
    return ::testing::internal::GetCapturedStdout();
}

TEST(GameEnd, ResultLines) {
    for (const EndCase& c : Cases) {
        SCOPED_TRACE(c.fen);
        setStartPosition();
        ASSERT_EQ(loadFen(c.fen), 1);
        // A copy by value, because currentPosition points at the live board. With the saved
        // pointer it shows that gameEnd leaves the same position current, with own and key
        // unchanged.
        const Scacchiera before = *currentPosition;
        const Scacchiera* where = currentPosition;
        int result = -1;
        EXPECT_EQ(runGameEnd(result), c.lines);
        // The result is a flag, not a count of lines: mate on the hundredth ply prints two lines
        // and still gives 1.
        EXPECT_EQ(result, *c.lines ? 1 : 0);
        EXPECT_EQ(currentPosition, where);
        EXPECT_EQ(currentPosition->own, before.own);
        EXPECT_EQ(currentPosition->key, before.key);
    }
}

TEST(GameEnd, ThirdOccurrenceIsADraw) {
    setStartPosition();
    // Both knights go out and back, so four plies restore the start position. It stands once
    // before any move, again after four plies and a third time after eight.
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    int result = -1;
    for (const char* m : cycle) ASSERT_EQ(parseAndMakeMove(m), 1);
    EXPECT_EQ(runGameEnd(result), "");  // second occurrence
    EXPECT_EQ(result, 0);
    for (const char* m : cycle) ASSERT_EQ(parseAndMakeMove(m), 1);
    EXPECT_EQ(runGameEnd(result), "1/2-1/2 {Draw by repetition}\n");
    EXPECT_EQ(result, 1);
}

}  // namespace
}  // namespace vendolino
