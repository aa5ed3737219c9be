// Input helpers every front end shares: reading a command line, command
// words and the numbers after them, the side to move, the clock commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vendolino {

// Command lines: at most 255 characters and the terminator.
constexpr int LINE_SIZE = 256;

// What happens to the characters of a line beyond the first 255.
enum LongLine : std::uint8_t {
    DROP_REST,  // read and dropped: a long line is one line
    IN_PIECES,  // left for the next call: each piece reads as a line
};

// Read one line from standard input into buffer (LINE_SIZE bytes), byte by
// byte so that a zero byte cannot hide where the line ends. The newline
// (and the carriage returns before it) are cut. 0 at end of input.
int readLine(char* buffer, LongLine rule = DROP_REST);

// The same for a line of any length, of which the first keep bytes are
// kept and the rest is dropped.
int readLine(std::string& line, std::size_t keep);

// v brought into lo..hi.
template <class T>
constexpr T clampTo(long long v, T lo, T hi) {
    return T(v < lo ? lo : v > hi ? hi : v);
}

// The words of a line, split at blanks and tabs.
struct Words {
    std::string text;
    std::size_t pos = 0;

    explicit Words(const char* line) : text(line) {}

    // The next word; false when none is left.
    bool next(std::string& word);
    // Everything after the words read so far, without outer blanks.
    std::string rest();
};

// A number that is the whole word (as "%d" reads it, clamped to 32 bits);
// false for anything else.
bool wholeNumber(const std::string& word, std::int64_t& out);

// How a command word meets a line: the whole line, its beginning, or only
// its first character.
enum Match : std::uint8_t { EXACT, PREFIX, FIRST_LETTER };

int matchesWord(const char* line, const char* word, Match match);
inline int isWord(const char* line, const char* word) { return matchesWord(line, word, EXACT); }
inline int startsWith(const char* line, const char* word) {
    return matchesWord(line, word, PREFIX);
}

// The text after a command word and its blank ("" when there is none).
const char* argumentOf(const char* line, const char* word);

// A decimal number at the start of text, as "%d" reads it: white space, an
// optional sign, digits. 1 and the value (clamped to 32 bits) when digits
// follow, else 0 and value untouched; end, when given, points after it.
int readNumber(const char* text, std::int32_t& value, const char** end = nullptr);

// The pattern "word %d" over the whole line.
int wordNumber(const char* line, const char* word, std::int32_t& value);

// File letter, rank digit, file letter, rank digit: the shape of a move in
// coordinate text (legality is another matter).
int looksLikeMove(const char* text);

// A whole word that is a move in coordinate text: the four characters and
// at most a promotion letter (n, b, r, q) after them.
int isMoveText(const char* text);

// The colour of the side to move: 0 White, 1 Black.
int sideToMove();

// The clock commands "time N" (own clock) and "otim N" (the opponent's), in
// centiseconds: store the number when one follows and print the clock as
// "#DEBUG time:%d" or "#DEBUG otim:%d". Returns which one the line was.
enum ClockCommand : std::uint8_t { NOT_CLOCK, OWN_CLOCK, OPP_CLOCK };
ClockCommand clockCommand(const char* line);

}  // namespace vendolino
