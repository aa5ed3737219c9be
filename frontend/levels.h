// The strength settings as the front ends offer them: the UCI options, the
// xboard option features and the console's level commands share this table.
#pragma once

#include <cstdint>

#include "config/params.h"

namespace vendolino {

// A check (0 or 1) or a number in low..high, kept in an EngineParams field.
struct LevelOption {
    const char* name;
    bool check;
    std::int32_t low, high;
    std::int32_t EngineParams::*field;
};

constexpr int LEVEL_OPTIONS = 4;
extern const LevelOption LevelOptions[LEVEL_OPTIONS];

// The option of that name, in any case of its letters; nullptr for none.
const LevelOption* findLevelOption(const char* name, std::size_t length);

// Store value when the option takes it (a check 0 or 1, a number within the
// range); false, and nothing changed, otherwise.
bool setLevelOption(const LevelOption& option, std::int32_t value);

}  // namespace vendolino
