// The shared run-time records, the wall clock and the fatal exit.
#include "config/runtime.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vendolino {

// Defines the shared clock records and routes messages either to standard streams or to one
// installed sink. engineMessage and engineError differ only in the stream they pass to
// sendMessage; fatalExit reports through engineMessage before ending the process.
TimeControl timeControl;
std::int32_t depthAsked = 0;

std::int32_t getTimeMs() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    // 32-bit wrapping arithmetic; callers only take differences.
    const std::uint32_t ms = std::uint32_t(tv.tv_sec) * 1000u + std::uint32_t(tv.tv_usec / 1000);
    return std::int32_t(ms);
}

namespace {

MessageSink messageSink = nullptr;

void sendMessage(MessageStream stream, const char* format, std::va_list args) {
    if (!messageSink) {
        std::FILE* out = stream == TO_ERRORS ? stderr : stdout;
        std::vfprintf(out, format, args);
        std::fflush(out);
        return;
    }
    // The sink gets at most 1023 characters, longer text being cut. The buffer dies on return, so
    // a sink that keeps the text must copy it.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    messageSink(stream, text);
}

}  // namespace

void setMessageSink(MessageSink sink) { messageSink = sink; }

void engineMessage(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    sendMessage(TO_OUTPUT, format, args);
    va_end(args);
}

void engineError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    sendMessage(TO_ERRORS, format, args);
    va_end(args);
}

void fatalExit(const char* format, ...) {
    char text[1024];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed as an argument, not as the format, so a percent sign in the finished text is not
    // interpreted again.
    engineMessage("%s\n", text);
    std::exit(1);
}

}  // namespace vendolino
