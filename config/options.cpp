// The settings' table.
#include "config/options.h"

#include <climits>
#include <cstring>

#include "config/runtime.h"

namespace vendolino {

namespace {

// Describes the engine's settings as rows of data and provides the functions that find a row by
// name and read or write its value. Each numeric row reaches its storage through a member pointer
// into engineParams or through a get/set pair, so callers never need to know where a value lives.
// A caller finds a row, checks the value against the row's range, stores it and then carries out
// the row's effect; storing does neither the check nor the effect. The values themselves are
// global state in engineParams, timeControl and depthAsked, and the rows are constant.
constexpr std::int32_t DEFAULT_HASH_MB = 4096;
constexpr std::int32_t DEFAULT_PAWN_HASH_MB = 256;
// Both bounds serve one row, so the UCI option SyzygyProbeLimit and the INI key SyzygyMen share
// the range 3 to 7.
constexpr std::int32_t MIN_PROBE_LIMIT = 3;
constexpr std::int32_t MAX_PROBE_LIMIT = 7;
// Its row has no INI key, so resetUciSessionOptions puts this value back.
constexpr std::int32_t DEFAULT_MOVE_OVERHEAD = 100;
constexpr std::int32_t MAX_MOVE_OVERHEAD = 5000;
// Two rows derive their default from this: MaxTime stores it as it is and shows 720000 / 100 =
// 7200 s, while st works in seconds and divides it by 100 in its own row. Keep it a multiple of
// 100 or the two defaults drift apart.
constexpr std::int32_t DEFAULT_MAX_TIME = 720000;  // centiseconds

using K = OptionKind;

// In the order of UCI's option lines; param orders its lines by paramLine,
// xboard its feature lines by this order.
const OptionRow Rows[] = {
    {.uci = "Hash", .console = "memory", .def = DEFAULT_HASH_MB, .low = MIN_HASH_MB,
     .high = MAX_HASH_MB, .section = "ENGINE", .key = "HashSize", .rule = IniRule::POSITIVE,
     .param = "hashSize:           %i MB\n", .paramLine = 4,
     .get = [] { return engineParams.HashSize; },
     .set =
         [](std::int32_t v) {
             // The size in MB and the entry count derived from it must change together, which is
             // why this row has a setter instead of a plain field. The table itself is not touched
             // here; the row's RESIZE_HASH effect tells the front end to do that afterwards.
             engineParams.HashSize = v;
             engineParams.hashEntries = hashEntriesFor(v);
         },
     .effect = OptionEffect::RESIZE_HASH},
    {.uci = "Clear Hash", .kind = K::BUTTON, .effect = OptionEffect::CLEAR_HASH},
    {.uci = "Ponder", .kind = K::CHECK, .field = &EngineParams::Ponder},
    {.uci = "OwnBook", .kind = K::CHECK, .def = 1, .section = "BOOK", .key = "Book",
     .param = "book:               %i\n", .paramLine = 8, .field = &EngineParams::Book},
    {.uci = "BookFile", .kind = K::TEXT, .textDefault = "book.bin", .section = "BOOK",
     .key = AS_NAMED, .param = "bookFile:           %s\n", .paramLine = 7,
     .text = [] { return engineParams.BookFile; }, .room = sizeof engineParams.BookFile},
    {.uci = "SyzygyPath", .kind = K::TEXT, .textDefault = "", .section = "TABLEBASE",
     .key = AS_NAMED, .param = "SyzygyPath:         %s\n", .paramLine = 11,
     .text = [] { return engineParams.SyzygyPath; }, .room = sizeof engineParams.SyzygyPath,
     .effect = OptionEffect::OPEN_TABLEBASES},
    {.uci = "SyzygyProbeLimit", .def = 5, .low = MIN_PROBE_LIMIT, .high = MAX_PROBE_LIMIT,
     .section = "TABLEBASE", .key = "SyzygyMen", .param = "SyzygyMen:          %i\n",
     .paramLine = 12, .field = &EngineParams::SyzygyMen},
    {.uci = "Move Overhead", .def = DEFAULT_MOVE_OVERHEAD, .low = 0, .high = MAX_MOVE_OVERHEAD,
     .field = &EngineParams::MoveOverhead},
    {.uci = "Threads", .def = 1, .low = 1, .high = MAX_THREADS, .section = "ENGINE",
     .key = AS_NAMED, .field = &EngineParams::Threads, .effect = OptionEffect::KEEP_HELPERS},
    {.uci = "UCI_Chess960", .kind = K::CHECK, .field = &EngineParams::Chess960,
     .effect = OptionEffect::CASTLING_TEXT},
    {.uci = "MultiPV", .xboard = AS_NAMED, .console = "multipv", .xboardWord = "multipv",
     .feature = XboardFeature::IN_FEATURES, .def = 1, .low = 1, .high = MAX_LINES,
     .section = "ENGINE", .param = "multiPV:            %i\n", .paramLine = 6,
     .shown = ParamShown::ABOVE_ONE, .field = &EngineParams::multiPV},
    {.uci = "UCI_AnalyseMode", .kind = K::CHECK, .field = &EngineParams::AnalyseMode},
    {.uci = "UCI_ShowWDL", .kind = K::CHECK, .field = &EngineParams::UciShowWDL},
    {.uci = "UCI_LimitStrength", .xboard = AS_NAMED, .kind = K::CHECK,
     .section = "ENGINE", .key = "LimitStrength", .field = &EngineParams::LimitStrength},
    {.uci = "UCI_Elo", .xboard = AS_NAMED, .console = "elo", .def = MAX_ELO, .low = MIN_ELO,
     .high = MAX_ELO, .section = "ENGINE", .key = "Elo", .field = &EngineParams::Elo},
    {.uci = "Skill Level", .xboard = AS_NAMED, .console = "skill", .def = SKILL_LEVEL_MAX,
     .low = 0, .high = SKILL_LEVEL_MAX, .section = "ENGINE", .key = "SkillLevel",
     .field = &EngineParams::SkillLevel},
    {.uci = "Strength Seed", .xboard = AS_NAMED, .def = 0, .low = 0,
     .high = MAX_STRENGTH_SEED, .section = "ENGINE", .key = "StrengthSeed",
     .field = &EngineParams::StrengthSeed},
    // The settings no UCI option reaches.
    {.xboard = "ShowWDL", .console = "showwdl", .kind = K::CHECK, .section = "ENGINE",
     .key = AS_NAMED, .field = &EngineParams::ShowWDL},
    {.def = MAX_PLY, .low = 2, .high = MAX_PLY, .section = "ENGINE", .key = "MaxDepth",
     .field = &EngineParams::MaxDepth},
    // The depth sd asks of the next searches, beside the setting: param
    // shows it, or MaxDepth where sd has asked none.
    {.console = "sd", .def = MAX_PLY, .low = 2, .high = MAX_PLY, .section = "ENGINE",
     .param = "MaxDepht:           %i\n", .paramLine = 1,
     .get = [] { return depthAsked > 0 ? depthAsked : engineParams.MaxDepth; },
     .set = [](std::int32_t v) { depthAsked = v; }},
    {.def = 1, .low = 1, .high = MAX_PLY, .section = "ENGINE", .key = "MinDepth",
     .param = "MinDepht:           %i\n", .paramLine = 2, .field = &EngineParams::MinDepth},
    {.kind = K::CHECK, .def = 1, .section = "ENGINE", .key = "PostThinking",
     .param = "postThinking:       %i\n", .paramLine = 3, .field = &EngineParams::PostThinking},
    {.def = 10, .low = 2, .high = MAX_PLY, .section = "ENGINE", .key = "safePly",
     .param = "safePly:            %i\n", .paramLine = 5, .field = &EngineParams::safePly},
    {.def = DEFAULT_PAWN_HASH_MB, .low = 1, .high = INT32_MAX, .section = "ENGINE",
     .key = "PawnHashSize", .rule = IniRule::POSITIVE,
     .get = [] { return engineParams.PawnHashSize; },
     .set =
         [](std::int32_t v) {
             engineParams.PawnHashSize = v;
             // Widened to 64 bits before multiplying, since 4096 MB is already 2^32 bytes. The
             // default of 256 gives 268435456 / 24 = 11184810 entries, rounded down. A negative v
             // would turn into a huge unsigned count; the POSITIVE rule replaces such a number
             // from the file with the default.
             engineParams.pawnHashEntries = std::uint64_t(std::int64_t(v)) * 1048576u / 24u;
         }},
    // The time limit of a move until the interface sends its clock, in
    // centiseconds; param shows it in seconds.
    {.def = DEFAULT_MAX_TIME, .low = INT32_MIN, .high = INT32_MAX, .section = "ENGINE",
     .key = "MaxTime", .rule = IniRule::ANY, .param = "MaxTime:            %i s\n",
     .paramLine = 13, .paramSection = "TIME", .paramUnit = 100, .get = [] { return timeControl.maxTime; },
     .set =
         [](std::int32_t v) {
             // One number sets all four limits, so none keeps an older value. The st row below
             // later changes moveTimeLimit alone and leaves the other three as they are.
             timeControl.maxTime = v;
             timeControl.ownTime = v;
             timeControl.moveTimeLimit = v;
             timeControl.allocatedTime = v;
         }},
    // The move time of sd's companion st, in seconds (kept in centiseconds,
    // held below the 32-bit bound).
    {.console = "st", .def = DEFAULT_MAX_TIME / 100, .low = 1, .high = INT32_MAX,
     .section = "TIME", .param = "moveTime:           %i s\n", .paramLine = 14,
     .get = [] { return std::int32_t(timeControl.moveTimeLimit.load() / 100); },
     .set =
         [](std::int32_t v) {
             // The bound is tested before multiplying, because signed overflow is undefined.
             // 21474836 s still fits as 2147483600; from 21474837 on, INT32_MAX is stored, which
             // the getter reads back as 21474836 s.
             timeControl.moveTimeLimit = v > INT32_MAX / 100 ? INT32_MAX : v * 100;
         }},
    {.kind = K::CHECK, .def = 1, .section = "BOOK", .key = "RandBook",
     .param = "randBook:           %i\n", .paramLine = 9, .field = &EngineParams::RandBook},
    {.kind = K::CHECK, .def = 1, .section = "TABLEBASE", .key = "Syzygy",
     .param = "Sygyzy:             %i\n", .paramLine = 10, .field = &EngineParams::Syzygy},
    {.def = 20, .low = 20, .high = 40, .section = "TIME", .key = "SuddenDeath",
     .param = "suddenDeath:        %i\n", .paramLine = 15,
     .get = [] { return timeControl.suddenDeath; },
     .set = [](std::int32_t v) { timeControl.suddenDeath = v; }},
    {.def = 5, .low = 5, .high = 15, .section = "TIME", .key = "MoreTime",
     .param = "moreTime:           %i\n", .paramLine = 16,
     .get = [] { return timeControl.moreTime; },
     .set = [](std::int32_t v) { timeControl.moreTime = v; }},
    {.def = 5, .low = 5, .high = 15, .section = "TIME", .key = "LessTime",
     .param = "lessTime:           %i\n", .paramLine = 17,
     .get = [] { return timeControl.lessTime; },
     .set = [](std::int32_t v) { timeControl.lessTime = v; }},
    {.def = 5, .low = 5, .high = 15, .section = "TIME", .key = "FastGame",
     .param = "fastGame:           %i\n", .paramLine = 18,
     .get = [] { return timeControl.fastGame; },
     .set = [](std::int32_t v) { timeControl.fastGame = v; }},
    // Stored seven times over when in range; an out-of-range value gives a
    // plain 15.
    {.def = 15, .low = 5, .high = 15, .section = "TIME", .key = "FastOpening",
     .rule = IniRule::ANY, .get = [] { return timeControl.fastOpening; },
     .set =
         [](std::int32_t v) {
             // A value of 10 is stored as 70, and the getter returns that 70, not the 10 that was
             // written. The rule must stay ANY: under RANGE a 20 in the file would be replaced by
             // the default 15 before reaching this setter, and end up as 105 instead of 15.
             timeControl.fastOpening = v >= 5 && v <= 15 ? 7 * v : 15;
         }},
};

}  // namespace

// Rows is private to this file, so other code walks the table through this span. Its length comes
// from the array, so adding a row needs no count to be updated. The extern declaration in the
// header gives this const object external linkage.
const std::span<const OptionRow> OptionRows{Rows};

// Compares by setting bit 0x20 on both sides, which turns 'A' (0x41) into 'a' (0x61) and leaves
// digits and spaces unchanged. Only length bounds a, so it may point into the middle of a command
// line; b must be zero-terminated.
bool sameLetters(const char* a, std::size_t length, const char* b) {
    // Many rows lack a UCI or xboard name; answering false here lets the finders pass such a name
    // without a test of their own.
    if (!b) return false;
    std::size_t i = 0;
    while (i < length && b[i] != '\0' && (a[i] | 0x20) == (b[i] | 0x20)) ++i;
    // Both texts must end together, so a prefix never matches: "Hash" against "HashSize" stops at
    // i = 4 with 'S' still left in b.
    return i == length && b[i] == '\0';
}

// Scans the table from the top and returns the first match, so two rows must not share a name that
// differs only in case. The result points into the constant table: it stays valid and is not to be
// freed.
const OptionRow* findUciOption(const char* name, std::size_t length) {
    for (const OptionRow& r : OptionRows)
        if (sameLetters(name, length, r.uci)) return &r;
    return nullptr;
}

// Compares with the resolved name, so a row marked AS_NAMED is found under its UCI name: "multipv"
// finds the MultiPV row.
const OptionRow* findXboardOption(const char* name, std::size_t length) {
    for (const OptionRow& r : OptionRows)
        if (sameLetters(name, length, xboardName(r))) return &r;
    return nullptr;
}

// Unlike the two finders above, this one is case-sensitive and needs a zero-terminated word: "sd"
// is found, "SD" is not. Rows without a console word are skipped before strcmp, which must not be
// given a null pointer.
const OptionRow* findCommandOption(const char* word) {
    for (const OptionRow& r : OptionRows)
        if (r.console && std::strcmp(r.console, word) == 0) return &r;
    return nullptr;
}

// The number comes in the row's own unit: MaxTime in centiseconds, st in seconds. Any division by
// paramUnit is left to the caller.
std::int32_t optionValue(const OptionRow& row) {
    if (row.field) return engineParams.*row.field;
    return row.get ? row.get() : 0;
}

// The member pointer wins if a row has both a field and a setter, so a row whose value needs extra
// work must leave field unset. Rows with neither, such as Clear Hash or BookFile, are silently
// left alone.
void storeOption(const OptionRow& row, std::int32_t value) {
    if (row.field)
        engineParams.*row.field = value;
    else if (row.set)
        row.set(value);
}

// MultiPV is among the rows reset, since it names an INI section but no key. Threads keeps its
// value, because AS_NAMED is a non-null key. Effects are not carried out here, so after
// UCI_Chess960 is reset the caller still has to see to its CASTLING_TEXT.
void resetUciSessionOptions() {
    for (const OptionRow& r : OptionRows)
        if (r.uci && !r.key && r.kind != OptionKind::BUTTON && r.kind != OptionKind::TEXT)
            storeOption(r, r.def);
}

}  // namespace vendolino
