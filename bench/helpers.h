// What the benchmark's sections share: the wall clock and the check for a
// program they start.
#pragma once

#include <unistd.h>

#include <chrono>

namespace vendolino {

// Seconds on the steady clock, for differences only.
inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// True when path names a file this process may run.
inline bool executable(const char* path) { return ::access(path, X_OK) == 0; }

}  // namespace vendolino
