// The splitmix64 generator: the position keys and the tablebases' material
// keys are drawn from it at compile time.
#pragma once

#include <cstdint>

namespace vendolino {

constexpr std::uint64_t SPLITMIX_GAMMA = 0x9E3779B97F4A7C15ULL;

// The output mix: a bijection of 64-bit values.
constexpr std::uint64_t splitMixFinal(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The next number of the sequence whose state is s.
constexpr std::uint64_t splitMix(std::uint64_t& s) { return splitMixFinal(s += SPLITMIX_GAMMA); }

}  // namespace vendolino
