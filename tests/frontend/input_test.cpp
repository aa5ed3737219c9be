// The command-word and number helpers the front ends share.
#include "frontend/input.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace vendolino;

namespace {

// One line as typed, the command word looked for, and what wordNumber must return and leave in its
// output. Where ok is 0 the value is 99, the number the test puts in beforehand, so a failed read
// must not touch the output.
struct NumberCase {
    const char* line;
    const char* word;
    int ok;
    std::int32_t value;
};

// "word %d" as the commands read it: blanks, a sign, clamping, and lines
// with no number at all.
constexpr NumberCase NumberCases[] = {
    {"sd 12", "sd", 1, 12},
    {"sd12", "sd", 1, 12},
    {"sd \t 7x", "sd", 1, 7},
    {"sd -3", "sd", 1, -3},
    {"sd +4", "sd", 1, 4},
    {"sd + 4", "sd", 0, 99},
    {"sd", "sd", 0, 99},
    {"sdx", "sd", 0, 99},
    {"memory 99999999999999999999", "memory", 1, INT32_MAX},
    {"memory -99999999999999999999", "memory", 1, INT32_MIN},
    {"st 5", "sd", 0, 99},
};

TEST(FrontendInput, WordNumber) {
    for (const auto& c : NumberCases) {
        SCOPED_TRACE(c.line);
        std::int32_t v = 99;
        EXPECT_EQ(wordNumber(c.line, c.word, v), c.ok);
        EXPECT_EQ(v, c.value);
    }
}

TEST(FrontendInput, ReadNumberLeavesTheRest) {
    const char* rest = nullptr;
    std::int32_t a = 0, b = 0;
    ASSERT_EQ(readNumber(" 40 5:30", a, &rest), 1);
    EXPECT_EQ(a, 40);
    // The rest pointer is both input and output here. The first call stops after 40 and leaves "
    // 5:30"; the second skips the blank, reads 5 and stops at the colon.
    ASSERT_EQ(readNumber(rest, b, &rest), 1);
    EXPECT_EQ(b, 5);
    EXPECT_STREQ(rest, ":30");
}

TEST(FrontendInput, WordsAndArguments) {
    EXPECT_TRUE(isWord("new", "new"));
    EXPECT_FALSE(isWord("news", "new"));
    EXPECT_TRUE(startsWith("hardly", "hard"));
    EXPECT_FALSE(startsWith("har", "hard"));
    EXPECT_TRUE(matchesWord("sizes", "s", FIRST_LETTER));
    EXPECT_FALSE(matchesWord("", "s", FIRST_LETTER));
    EXPECT_STREQ(argumentOf("usermove e2e4", "usermove"), "e2e4");
    // A missing argument must be an empty string, not a null pointer, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(argumentOf("usermove", "usermove"), "");
    EXPECT_STREQ(argumentOf("usermove ", "usermove"), "");
}

// looksLikeMove judges the first four characters, so "h2h1x" passes. isMoveText judges the whole
// text: after the squares it accepts a promotion letter such as q or n, but neither k nor a
// trailing blank.
TEST(FrontendInput, MoveShape) {
    for (const char* yes : {"e2e4", "a1h8", "e7e8q", "h2h1x"}) EXPECT_TRUE(looksLikeMove(yes)) << yes;
    for (const char* no : {"", "e2", "e2e", "i2e4", "e0e4", "e2e9", "E2E4", "ping"})
        EXPECT_FALSE(looksLikeMove(no)) << no;
    for (const char* yes : {"e2e4", "e7e8q", "a2a1n"}) EXPECT_TRUE(isMoveText(yes)) << yes;
    for (const char* no : {"e2e4 ", "e7e8k", "e7e8qq", "e2e4x", "e2", "usermove e2e4"})
        EXPECT_FALSE(isMoveText(no)) << no;
}

}  // namespace

namespace {

std::vector<std::string> split(const char* line) {
    Words words(line);
    std::vector<std::string> out;
    std::string w;
    while (words.next(w)) out.push_back(w);
    return out;
}

}  // namespace

// The word splitter of the UCI loop: blanks and tabs, the rest of a line.
TEST(FrontendInput, SplitWords) {
    EXPECT_EQ(split("  go  wtime\t100 "), (std::vector<std::string>{"go", "wtime", "100"}));
    EXPECT_TRUE(split(" \t ").empty());
    Words w("setoption name Move Overhead value  30 \t");
    std::string first, second;
    // The && runs the two calls in order, so the first word is setoption and the second is name.
    // What rest returns depends on how many words were taken before it.
    ASSERT_TRUE(w.next(first) && w.next(second));
    EXPECT_EQ(second, "name");
    // Blanks at both ends are dropped, but the double blank inside the text stays.
    EXPECT_EQ(w.rest(), "Move Overhead value  30");
}

// The whole word must be a number: "30x" is refused here, while wordNumber takes the 7 of "7x".
// The output is 64 bits wide, yet 99999999999 is still cut to INT32_MAX.
TEST(FrontendInput, WholeNumberAndClamp) {
    const struct {
        const char* word;
        bool ok;
        std::int64_t value;
    } cases[] = {{"30", true, 30},    {"-7", true, -7}, {"+4", true, 4},
                 {"30x", false, 99},  {"", false, 99},  {"x", false, 99},
                 {"99999999999", true, INT32_MAX}};
    for (const auto& c : cases) {
        std::int64_t v = 99;
        EXPECT_EQ(wholeNumber(c.word, v), c.ok) << c.word;
        EXPECT_EQ(v, c.value) << c.word;
    }
    EXPECT_EQ(clampTo<int>(-5, 1, 64), 1);
    EXPECT_EQ(clampTo<int>(65, 1, 64), 64);
    EXPECT_EQ(clampTo<int>(7, 1, 64), 7);
    // The comparison has to happen before narrowing: 1LL << 40 cut to 32 bits is 0, which would
    // pass as in range.
    EXPECT_EQ(clampTo<std::int32_t>(1LL << 40, INT32_MIN, INT32_MAX), INT32_MAX);
}
