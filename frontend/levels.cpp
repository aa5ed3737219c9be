// The strength settings' table.
#include "frontend/levels.h"

#include <cstddef>

namespace vendolino {

// Ties the names and ranges of the strength settings to the EngineParams fields that hold them. A
// front end finds a row by name, then stores through the row's member pointer after the range
// check.
const LevelOption LevelOptions[LEVEL_OPTIONS] = {
    {"UCI_LimitStrength", true, 0, 1, &EngineParams::LimitStrength},
    {"UCI_Elo", false, MIN_ELO, MAX_ELO, &EngineParams::Elo},
    {"Skill Level", false, 0, SKILL_LEVEL_MAX, &EngineParams::SkillLevel},
    {"Strength Seed", false, 0, MAX_STRENGTH_SEED, &EngineParams::StrengthSeed},
};

const LevelOption* findLevelOption(const char* name, std::size_t length) {
    for (const LevelOption& o : LevelOptions) {
        // Setting bit 0x20 folds letter case. The name needs no terminator, as length bounds the
        // scan.
        std::size_t i = 0;
        while (i < length && o.name[i] != '\0' && (name[i] | 0x20) == (o.name[i] | 0x20)) ++i;
        if (i == length && o.name[i] == '\0') return &o;
    }
    return nullptr;
}

bool setLevelOption(const LevelOption& option, std::int32_t value) {
    if (value < option.low || value > option.high) return false;
    engineParams.*option.field = value;
    return true;
}

}  // namespace vendolino
