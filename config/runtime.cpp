// The shared run-time records, the wall clock and the fatal exit.
#include "config/runtime.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vendolino {

TimeControl timeControl;

std::int32_t getTimeMs() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    // 32-bit wrapping arithmetic; callers only take differences.
    const std::uint32_t ms = std::uint32_t(tv.tv_sec) * 1000u + std::uint32_t(tv.tv_usec / 1000);
    return std::int32_t(ms);
}

void fatalExit(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace vendolino
