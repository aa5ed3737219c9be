// The output relay of the UCI loop: standard output is swapped for a stream
// whose writes land here, line by line, under that stream's lock, so that
// lines of the search thread and of the command loop never mix.
#include "uci/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace vendolino {

namespace {

// Longest info string text; the rest is cut.
constexpr std::size_t MAX_INFO_TEXT = 400;
// A message without a newline is passed on when it grows this long.
constexpr std::size_t MAX_PARTIAL = 1 << 16;

std::FILE* realOut = nullptr;
std::FILE* realErr = nullptr;
std::FILE* relay = nullptr;
std::string partial;

void emit(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), realOut);
    std::fflush(realOut);
}

std::string printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    if (text.size() > MAX_INFO_TEXT) text = text.substr(0, MAX_INFO_TEXT) + "...";
    return text;
}

void relayLine(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    if (start == line.size()) return;
    if (line.compare(0, 5, "info ") == 0)
        emit(line + "\n");
    else
        emit("info string " + printable(line.substr(start)) + "\n");
}

ssize_t relayWrite(void*, const char* buffer, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (buffer[i] == '\n' || partial.size() >= MAX_PARTIAL) {
            relayLine(partial);
            partial.clear();
            if (buffer[i] == '\n') continue;
        }
        partial += buffer[i];
    }
    return ssize_t(size);
}

std::string format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? std::size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

// Protocol lines bypass the relay but take its lock, so that they wait for
// a thinking line that is being written.
void sendRaw(const std::string& line) {
    if (!relay) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    flockfile(relay);
    emit(line);
    funlockfile(relay);
}

}  // namespace

void beginOutputRelay() {
    if (relay) return;
    cookie_io_functions_t io{};
    io.write = relayWrite;
    std::FILE* stream = fopencookie(nullptr, "w", io);
    if (!stream) return;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    partial.clear();
    realOut = stdout;
    realErr = stderr;
    relay = stream;
    stdout = stream;
    // The engine's error messages (a book that cannot be read) are messages
    // to the GUI like the others.
    stderr = stream;
}

void endOutputRelay() {
    if (!relay) return;
    std::fflush(relay);
    if (!partial.empty()) relayLine(partial);
    partial.clear();
    stdout = realOut;
    stderr = realErr;
    std::fclose(relay);
    relay = nullptr;
}

void sendLine(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = format(fmt, args);
    va_end(args);
    sendRaw(line + "\n");
}

void sendInfo(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = format(fmt, args);
    va_end(args);
    sendRaw("info string " + printable(text) + "\n");
}

}  // namespace vendolino
