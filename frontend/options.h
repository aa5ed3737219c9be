// The settings' table (config/options.h) as the front ends use it: a value
// set with what the setting needs done after it, and the setting commands
// the console and xboard share (sd, st, memory, multipv, elo, skill), each
// answered in its front end's own words.
#pragma once

#include <cstdint>

#include "config/options.h"

namespace vendolino {

// Store value when the row takes it (a check 0 or 1, a number within the
// row's range) and do what the setting needs done after it (the table
// resized, the tablebases opened, ...); false, and nothing changed,
// otherwise.
bool setOption(const OptionRow& row, std::int32_t value);

// UCI's rule for a number outside the row's range: the nearer end of it.
std::int32_t nearestInRange(const OptionRow& row, std::int64_t value);

// The numbers of the rows UCI offers brought within their ranges by that
// rule, for one the INI file took beyond it (the file takes any positive
// HashSize, UCI's Hash stops at MAX_HASH_MB): UCI lists and searches with
// no value its options could not be set to. Stored only: the caller opens
// the tables after.
void fitUciOptions();

// What the setting needs done once its row holds a new value (a button's
// press too).
void applyOption(const OptionRow& row);

// How a front end answers a setting command: printf formats, `set` of the
// value set, `refused` and `told` of the row's range (low, high); nullptr
// prints nothing. A number equal to `silent` is refused without a word.
struct SettingWords {
    const char* set;
    const char* refused;
    const char* told = nullptr;
    std::int64_t silent = INT64_MIN;
};

// "word N" over the whole line, for the row of the command word `word`:
// N set when the row takes it, and the front end's words printed. True
// when set.
bool settingCommand(const char* line, const char* word, const SettingWords& words);

}  // namespace vendolino
