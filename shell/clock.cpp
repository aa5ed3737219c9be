// The millisecond wall clock.
#include <sys/time.h>

#include "shell/startup.h"

namespace vendolino {

std::int32_t getTimeMs() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    // 32-bit wrapping arithmetic; callers only take differences.
    const std::uint32_t ms = std::uint32_t(tv.tv_sec) * 1000u + std::uint32_t(tv.tv_usec / 1000);
    return std::int32_t(ms);
}

}  // namespace vendolino
