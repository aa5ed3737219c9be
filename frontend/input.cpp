// Line reading, command words, numbers and clock commands of the front ends.
#include "frontend/input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "search/timectl.h"

namespace vendolino {

namespace {

// Reads standard input up to a newline, handing the first room bytes to
// keep; with inPieces it stops there and leaves the rest of the line for
// the next call. Whether anything was read (false at end of input).
template <class Keep>
bool readBytes(std::size_t room, bool inPieces, Keep keep) {
    std::size_t n = 0;
    // An int, so that EOF stays distinct from a 0xFF byte.
    int c = 0;
    bool any = false;
    while ((c = std::getc(stdin)) != EOF) {
        // Set before the newline test, so an empty line still counts as read, and so does a last
        // line without a newline.
        any = true;
        if (c == '\n') break;
        if (n < room) {
            keep(char(c));
            ++n;
        }
        // Tested after the byte is kept: with room 255, the 255th byte ends the piece and the
        // 256th opens the next call's.
        if (n == room && inPieces) break;
    }
    return any;
}

}  // namespace

int readLine(char* buffer, LongLine rule) {
    std::size_t n = 0;
    // One byte of the buffer is held back for the terminator, so n is at most 255 when it is
    // written.
    const bool any = readBytes(LINE_SIZE - 1, rule == IN_PIECES, [&](char c) { buffer[n++] = c; });
    while (n > 0 && buffer[n - 1] == '\r') --n;
    buffer[n] = '\0';
    return any ? 1 : 0;
}

int readLine(std::string& line, std::size_t keep) {
    line.clear();
    const bool any = readBytes(keep, false, [&](char c) { line += c; });
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return any ? 1 : 0;
}

bool Words::next(std::string& word) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    // Nothing but blanks was left; word keeps its old value.
    if (pos >= text.size()) return false;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
    word = text.substr(start, pos - start);
    return true;
}

std::string Words::rest() {
    // Works on copies of the bounds: pos stays put, so next() can still read the same words.
    std::size_t a = pos, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return text.substr(a, b - a);
}

bool wholeNumber(const std::string& word, std::int64_t& out) {
    std::int32_t v = 0;
    const char* end = nullptr;
    // The end pointer must reach the terminator, so "12" passes and "12x" does not; out is written
    // on success alone.
    if (word.empty() || !readNumber(word.c_str(), v, &end) || *end != '\0') return false;
    out = v;
    return true;
}

int matchesWord(const char* line, const char* word, Match match) {
    switch (match) {
    case EXACT: return std::strcmp(line, word) == 0;
    case PREFIX: return std::strncmp(line, word, std::strlen(word)) == 0;
    case FIRST_LETTER: return line[0] == word[0];
    }
    return 0;
}

const char* argumentOf(const char* line, const char* word) {
    const std::size_t n = std::strlen(word);
    // The line must already be known to start with word. One character after it is skipped unseen,
    // and the length test keeps the result inside the string: "time " gives the empty text at its
    // terminator.
    return std::strlen(line) > n ? line + n + 1 : "";
}

int readNumber(const char* text, std::int32_t& value, const char** end) {
    char* stop = nullptr;
    // strtoll stops at the ends of long long on overflow, so the clamp below still picks the right
    // 32-bit end for a number of any length.
    const long long v = std::strtoll(text, &stop, 10);
    if (stop == text) return 0;
    value = clampTo<std::int32_t>(v, INT32_MIN, INT32_MAX);
    if (end) *end = stop;
    return 1;
}

int wordNumber(const char* line, const char* word, std::int32_t& value) {
    if (!startsWith(line, word)) return 0;
    return readNumber(line + std::strlen(word), value);
}

int looksLikeMove(const char* s) {
    // The tests run left to right and stop at the first failure, so a short string is not read
    // past its terminator.
    return s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8' && s[2] >= 'a' &&
           s[2] <= 'h' && s[3] >= '1' && s[3] <= '8';
}

int isMoveText(const char* s) {
    if (!looksLikeMove(s)) return 0;
    // Must come before strchr, which also finds the terminator of "nbrq" and would then let s[5]
    // be read beyond the string.
    if (s[4] == '\0') return 1;
    return std::strchr("nbrq", s[4]) != nullptr && s[5] == '\0';
}

int sideToMove() { return blackToMove(currentPosition) ? 1 : 0; }

ClockCommand clockCommand(const char* line) {
    std::int32_t v = 0;
    if (startsWith(line, "time")) {
        // Without a number the stored clock stays, and the line below prints that old value.
        if (readNumber(argumentOf(line, "time"), v)) timeControl.ownTime = v;
        std::printf("#DEBUG time:%d\n", int(timeControl.ownTime));
        return OWN_CLOCK;
    }
    if (startsWith(line, "otim")) {
        if (readNumber(argumentOf(line, "otim"), v)) timeControl.oppTime = v;
        std::printf("#DEBUG otim:%d\n", int(timeControl.oppTime));
        return OPP_CLOCK;
    }
    return NOT_CLOCK;
}

}  // namespace vendolino
