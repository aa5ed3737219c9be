// INI lookups: sections, key lines, comments, quoted values.
#include "config/minIni.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vendolino {

namespace {

// Lines are read in pieces of at most 511 bytes; each piece counts as a line.
constexpr int LINE_BUFFER = 512;

// Blank, control characters and every byte from 128 up.
bool isWhite(char c) { return static_cast<signed char>(c) <= 32; }

char* skipWhite(char* s) {
    while (*s != '\0' && isWhite(*s)) ++s;
    return s;
}

// Cuts trailing whitespace off [start, end); returns the new end.
char* trimEnd(char* start, char* end) {
    while (end > start && isWhite(end[-1])) --end;
    *end = '\0';
    return end;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// name[0, len) against a zero-terminated word, ASCII case ignored.
bool sameName(const char* name, long len, const char* word) {
    if (long(std::strlen(word)) != len) return false;
    for (long i = 0; i < len; ++i)
        if (lowerAscii(name[i]) != lowerAscii(word[i])) return false;
    return true;
}

// Copies the value of a key line into buffer (size >= 1): comment cut
// outside quotes, whitespace trimmed, surrounding quotes removed with
// their escapes undone.
void copyValue(char* value, char* buffer, int size) {
    char* v = skipWhite(value);
    char* q = v;
    bool inQuotes = false;
    while (*q != '\0') {
        if (q[0] == '"' && q[1] == '"') {
            q += 2;
        } else if (q[0] == '"') {
            inQuotes = !inQuotes;
            ++q;
        } else if (q[0] == '\\' && q[1] == '"') {
            q += 2;
        } else if (!inQuotes && (*q == ';' || *q == '#')) {
            break;
        } else {
            ++q;
        }
    }
    char* end = trimEnd(v, q);
    const int limit = size - 1;
    int n = 0;
    if (end - v >= 2 && v[0] == '"' && end[-1] == '"') {
        const char* s = v + 1;
        const char* stop = end - 1;
        while (s < stop && n < limit) {
            if ((s[0] == '\\' || s[0] == '"') && s + 1 < stop && s[1] == '"') {
                buffer[n++] = '"';
                s += 2;
            } else {
                buffer[n++] = *s++;
            }
        }
    } else {
        for (const char* s = v; s < end && n < limit; ++s) buffer[n++] = *s;
    }
    buffer[n] = '\0';
}

// Looks key up in the first section named section; 1 and the value in
// buffer when found, else 0 with buffer untouched.
int findKeyValue(std::FILE* f, const char* section, const char* key, char* buffer, int size) {
    char line[LINE_BUFFER];

    // The first header naming the section
    for (;;) {
        if (!std::fgets(line, LINE_BUFFER, f)) return 0;
        char* p = skipWhite(line);
        if (*p != '[') continue;
        char* close = std::strchr(p + 1, ']');
        if (close && sameName(p + 1, close - (p + 1), section)) break;
    }

    // The first key line of that section with the name
    for (;;) {
        if (!std::fgets(line, LINE_BUFFER, f)) return 0;
        char* p = skipWhite(line);
        if (*p == '[') return 0;
        if (*p == ';' || *p == '#') continue;
        char* sep = std::strchr(p, '=');
        if (!sep) sep = std::strchr(p, ':');
        if (!sep) continue;
        char* nameEnd = sep;
        while (nameEnd > p && isWhite(nameEnd[-1])) --nameEnd;
        if (!sameName(p, nameEnd - p, key)) continue;

        // The value
        copyValue(sep + 1, buffer, size);
        return 1;
    }
}

int lookUp(const char* section, const char* key, char* buffer, int size, const char* fileName) {
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) return 0;
    const int found = findKeyValue(f, section, key, buffer, size);
    std::fclose(f);
    return found;
}

}  // namespace

int iniGetString(const char* section, const char* key, const char* defValue, char* buffer,
                 int size, const char* fileName) {
    if (size < 1) return 0;
    if (!lookUp(section, key, buffer, size, fileName)) {
        int n = 0;
        while (defValue[n] != '\0' && n < size - 1) {
            buffer[n] = defValue[n];
            ++n;
        }
        buffer[n] = '\0';
    }
    return int(std::strlen(buffer));
}

std::int32_t iniGetInteger(const char* section, const char* key, std::int32_t defValue,
                           const char* fileName) {
    char buffer[64];
    if (!lookUp(section, key, buffer, sizeof buffer, fileName) || buffer[0] == '\0')
        return defValue;
    const bool hex = buffer[1] == 'x' || buffer[1] == 'X';
    const long v = std::strtol(buffer, nullptr, hex ? 16 : 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return std::int32_t(v);
}

int iniGetBool(const char* section, const char* key, int defValue, const char* fileName) {
    char buffer[2];
    if (!lookUp(section, key, buffer, sizeof buffer, fileName)) return defValue;
    switch (buffer[0]) {
    case '1': case 'y': case 'Y': case 't': case 'T': return 1;
    case '0': case 'n': case 'N': case 'f': case 'F': return 0;
    default: return defValue;
    }
}

}  // namespace vendolino
