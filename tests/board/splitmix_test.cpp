// The splitmix64 generator against its published reference outputs; the
// position keys and the tablebases' material keys are drawn from it.
#include <gtest/gtest.h>

#include <cstdint>

#include "board/splitmix.h"

using namespace vendolino;

TEST(SplitMix, ReferenceSequences) {
    struct Case {
        std::uint64_t seed;
        std::uint64_t outputs[5];
    };
    constexpr Case Cases[] = {
        {1234567,
         {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL, 4593380528125082431ULL,
          16408922859458223821ULL}},
        {0, {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL, 0x06C45D188009454FULL, 0xF88BB8A8724C81ECULL,
             0x1B39896A51A8749BULL}},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.seed);
        std::uint64_t state = c.seed;
        for (std::uint64_t expected : c.outputs) EXPECT_EQ(splitMix(state), expected);
    }
    // Usable at compile time, as the key tables need.
    static_assert([] {
        std::uint64_t s = 0;
        return splitMix(s);
    }() == 0xE220A8397B1DCDAFULL);
}
