// Program entry and the millisecond wall clock.
#pragma once

#include <cstdint>

namespace vendolino {

// Wall clock in milliseconds, wrapping in 32 bits; only differences count.
std::int32_t getTimeMs();

// Start-up and the mode loop; returns the exit status.
int engineMain();

}  // namespace vendolino
