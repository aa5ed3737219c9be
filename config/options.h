// The table of the engine's settings: one row per setting, with its names
// under UCI, xboard and the console, its kind, default and range, its INI
// section and key, its line in the console's param listing and where its
// value lives. The INI reader and param walk it here; the front ends list,
// set and refuse their options from it (frontend/options, uci/options,
// xboard/options), each with its own words:
//   UCI clamps a number into the row's range and says so in an info string;
//   xboard refuses a value out of range with "Error (option out of bound)";
//   the console refuses it with its "Error: insert a number ..." line;
//   the INI file takes the row's rule (IniRule) and its default otherwise.
// A new setting is a row here and a field for its value (EngineParams).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "config/params.h"

namespace vendolino {

enum class OptionKind : std::uint8_t { CHECK, SPIN, TEXT, BUTTON };

// How readParams takes a number from the file.
enum class IniRule : std::uint8_t {
    RANGE,     // outside low..high the default
    POSITIVE,  // 0 or below the default, no upper bound
    ANY,       // as written: the row's setter judges it
};

// What a front end does after it stored a value (frontend/options).
enum class OptionEffect : std::uint8_t {
    NONE,
    RESIZE_HASH,      // the transposition table takes the new size
    CLEAR_HASH,       // the button empties the table
    OPEN_TABLEBASES,  // the new folder is searched for tables (probing on when it is not empty)
    KEEP_HELPERS,     // the helper threads follow the thread count
    CASTLING_TEXT,    // castling moves written king takes rook (Chess960) or standard
};

// When param shows a row that has a param line.
enum class ParamShown : std::uint8_t { ALWAYS, ABOVE_ONE };

// Where xboard offers an option: a feature line of its own, or inside the
// line of the protocol's features.
enum class XboardFeature : std::uint8_t { OWN_LINE, IN_FEATURES };

// Written as a row's xboard name or INI key: the name the row has already
// (its UCI name; for the key, its UCI or else its xboard name), so that
// each name is written once. Read them through xboardName and iniKey.
constexpr const char* AS_NAMED = "";

struct OptionRow {
    const char* uci = nullptr;      // UCI option name; nullptr where UCI does not offer it
    const char* xboard = nullptr;   // xboard option feature name, or AS_NAMED
    const char* console = nullptr;  // the console's command word (xboard's too for sd, st, memory)
    // The word xboard's answers to option NAME=VALUE use in place of
    // "option NAME" (multipv: "#DEBUG multipv:3"); nullptr for the latter.
    const char* xboardWord = nullptr;
    XboardFeature feature = XboardFeature::OWN_LINE;
    OptionKind kind = OptionKind::SPIN;
    std::int32_t def = 0, low = 0, high = 1;
    const char* textDefault = nullptr;  // the default of a TEXT row
    const char* section = nullptr;      // INI section, and param's heading
    const char* key = nullptr;          // INI key, or AS_NAMED; nullptr where the file does not set it
    IniRule rule = IniRule::RANGE;
    // param's line: a printf format of the value (%i, or %s for text);
    // paramLine orders the listing (0: not shown); the value shown is
    // divided by paramUnit.
    const char* param = nullptr;
    std::int8_t paramLine = 0;
    const char* paramSection = nullptr;  // param's heading, where it is not `section`
    ParamShown shown = ParamShown::ALWAYS;
    std::int32_t paramUnit = 1;
    // Where the value lives: a field of engineParams, or the pair get/set
    // (numbers) or text/room (TEXT rows).
    std::int32_t EngineParams::*field = nullptr;
    std::int32_t (*get)() = nullptr;
    void (*set)(std::int32_t) = nullptr;
    char* (*text)() = nullptr;
    std::size_t room = 0;
    OptionEffect effect = OptionEffect::NONE;
};

// Every row, in the order of UCI's option lines.
extern const std::span<const OptionRow> OptionRows;

// The row's xboard name and INI key (nullptr for none).
inline const char* xboardName(const OptionRow& r) {
    return r.xboard && !r.xboard[0] ? r.uci : r.xboard;
}
inline const char* iniKey(const OptionRow& r) {
    return r.key && !r.key[0] ? (r.uci ? r.uci : xboardName(r)) : r.key;
}

// The first length letters of a are the word b (nullptr: none), in any case
// of its letters.
bool sameLetters(const char* a, std::size_t length, const char* b);

// The row of that UCI or xboard name (any case of its letters), or of that
// console word; nullptr for none.
const OptionRow* findUciOption(const char* name, std::size_t length);
const OptionRow* findXboardOption(const char* name, std::size_t length);
const OptionRow* findCommandOption(const char* word);

// The number a row holds (0 for TEXT and BUTTON rows), and storing one as
// it is (the front ends check the range first).
std::int32_t optionValue(const OptionRow& row);
void storeOption(const OptionRow& row, std::int32_t value);

// The rows that hold no file key but a UCI name, back at their defaults:
// the session settings a UCI front end starts from.
void resetUciSessionOptions();

}  // namespace vendolino
