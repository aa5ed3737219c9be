// The output of the UCI loop. Every line goes to standard output in one
// write under one lock, whichever thread sends it.
#include "uci/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "config/runtime.h"

namespace vendolino {

namespace {

// Longest info string text; the rest is cut.
constexpr std::size_t MAX_INFO_TEXT = 400;
// A message without a newline is passed on when it grows this long.
constexpr std::size_t MAX_PARTIAL = 1 << 16;

std::mutex outputLock;
// A message's text not yet ended by a newline (under outputLock).
std::string partial;

void emit(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    if (text.size() > MAX_INFO_TEXT) text = text.substr(0, MAX_INFO_TEXT) + "...";
    return text;
}

// One line of a message (under outputLock).
void relayLine(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    if (start == line.size()) return;
    emit("info string " + printable(line.substr(start)) + "\n");
}

// The lines of text, the last unended one kept for the next (under
// outputLock).
void relayLocked(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' || partial.size() >= MAX_PARTIAL) {
            relayLine(partial);
            partial.clear();
            if (*p == '\n') continue;
        }
        partial += *p;
    }
}

void relaySink(MessageStream, const char* text) { relayText(text); }

std::string format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? std::size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

void sendRaw(const std::string& line) {
    const std::lock_guard<std::mutex> hold(outputLock);
    emit(line);
}

}  // namespace

void relayText(const char* text) {
    const std::lock_guard<std::mutex> hold(outputLock);
    relayLocked(text);
}

void beginOutputRelay() {
    {
        const std::lock_guard<std::mutex> hold(outputLock);
        partial.clear();
    }
    setMessageSink(relaySink);
}

void endOutputRelay() {
    setMessageSink(nullptr);
    const std::lock_guard<std::mutex> hold(outputLock);
    if (!partial.empty()) relayLine(partial);
    partial.clear();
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
