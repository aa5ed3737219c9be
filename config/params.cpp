// Engine settings: defaults, the INI keys and the param display.
#include "config/params.h"

#include <cstdio>

#include "config/minIni.h"
#include "config/runtime.h"

namespace vendolino {

// Holds the engine's settings record, fills it from an INI file and prints it. readParams goes key
// by key into engineParams and the limits of timeControl; a range-checked number outside its
// bounds gets a default. loadSettings calls it first and only then adjusts the book and tablebase
// paths, so here they are stored as written. showParams reads both records and changes neither.
EngineParams engineParams;

namespace {

// Done unsigned, so a value below low wraps far above the width of the range.
bool within(std::int32_t value, std::int32_t low, std::int32_t high) {
    // With low 2 and high 64 the width is 62: a value of 1 wraps to 4294967295 and fails, 64
    // becomes 62 and passes. One comparison covers both ends as long as low is not above high.
    return std::uint32_t(value) - std::uint32_t(low) <= std::uint32_t(high) - std::uint32_t(low);
}

// Replaces rather than clamps: an Elo of 700 becomes the fallback 1850, not the lower bound 800.
std::int32_t inRange(std::int32_t value, std::int32_t low, std::int32_t high,
                     std::int32_t fallback) {
    return within(value, low, high) ? value : fallback;
}

constexpr std::int32_t DEFAULT_HASH_MB = 4096;
constexpr std::int32_t DEFAULT_PAWN_HASH_MB = 256;

}  // namespace

void readParams(const char* fileName) {
    EngineParams& e = engineParams;
    TimeControl& t = timeControl;

    e.MaxDepth =
        inRange(iniGetInteger("ENGINE", "MaxDepth", MAX_PLY, fileName), 2, MAX_PLY, MAX_PLY);
    e.MinDepth = inRange(iniGetInteger("ENGINE", "MinDepth", 1, fileName), 1, MAX_PLY, 1);

    // One value in centiseconds seeds four clock fields; the default 720000 is 7200 seconds.
    // Another call overwrites ownTime, moveTimeLimit and allocatedTime, whatever was stored there
    // since.
    const std::int32_t maxTime = iniGetInteger("ENGINE", "MaxTime", 720000, fileName);
    t.maxTime = maxTime;
    t.ownTime = maxTime;
    t.moveTimeLimit = maxTime;
    t.allocatedTime = maxTime;

    e.PostThinking = iniGetBool("ENGINE", "PostThinking", 1, fileName);
    e.ShowWDL = iniGetBool("ENGINE", "ShowWDL", 0, fileName);

    // A table of no megabytes (or fewer) cannot be used: keep the default.
    std::int32_t hash = iniGetInteger("ENGINE", "HashSize", DEFAULT_HASH_MB, fileName);
    if (hash <= 0) hash = DEFAULT_HASH_MB;
    e.HashSize = hash;
    // Has to follow HashSize: 4096 MB give 4096 * 65536 = 268435456 entries.
    e.hashEntries = hashEntriesFor(hash);

    std::int32_t pawnHash = iniGetInteger("ENGINE", "PawnHashSize", DEFAULT_PAWN_HASH_MB, fileName);
    if (pawnHash <= 0) pawnHash = DEFAULT_PAWN_HASH_MB;
    e.PawnHashSize = pawnHash;
    // Widened to 64 bits before multiplying, since 4096 MB in bytes is already 2^32. The division
    // drops the remainder: 256 MB give 11184810 entries.
    e.pawnHashEntries = std::uint64_t(std::int64_t(pawnHash)) * 1048576u / 24u;

    e.safePly = inRange(iniGetInteger("ENGINE", "safePly", 10, fileName), 2, MAX_PLY, 10);
    e.Threads = inRange(iniGetInteger("ENGINE", "Threads", 1, fileName), 1, MAX_THREADS, 1);
    e.LimitStrength = iniGetBool("ENGINE", "LimitStrength", 0, fileName);
    e.Elo = inRange(iniGetInteger("ENGINE", "Elo", MAX_ELO, fileName), MIN_ELO, MAX_ELO, MAX_ELO);
    e.SkillLevel = inRange(iniGetInteger("ENGINE", "SkillLevel", SKILL_LEVEL_MAX, fileName), 0,
                           SKILL_LEVEL_MAX, SKILL_LEVEL_MAX);
    e.StrengthSeed = inRange(iniGetInteger("ENGINE", "StrengthSeed", 0, fileName), 0,
                             MAX_STRENGTH_SEED, 0);

    iniGetString("BOOK", "BookFile", "book.bin", e.BookFile, sizeof e.BookFile, fileName);
    e.Book = iniGetBool("BOOK", "Book", 1, fileName);
    e.RandBook = iniGetBool("BOOK", "RandBook", 1, fileName);

    e.Syzygy = iniGetBool("TABLEBASE", "Syzygy", 1, fileName);
    iniGetString("TABLEBASE", "SyzygyPath", "", e.SyzygyPath, sizeof e.SyzygyPath, fileName);
    e.SyzygyMen = inRange(iniGetInteger("TABLEBASE", "SyzygyMen", 5, fileName), 3, 7, 5);

    t.suddenDeath = inRange(iniGetInteger("TIME", "SuddenDeath", 20, fileName), 20, 40, 20);
    t.moreTime = inRange(iniGetInteger("TIME", "MoreTime", 5, fileName), 5, 15, 5);
    t.lessTime = inRange(iniGetInteger("TIME", "LessTime", 5, fileName), 5, 15, 5);
    t.fastGame = inRange(iniGetInteger("TIME", "FastGame", 5, fileName), 5, 15, 5);
    // Stored seven times over when in range; an out-of-range value gives a
    // plain 15.
    const std::int32_t fastOpening = iniGetInteger("TIME", "FastOpening", 15, fileName);
    // The raw value is tested before scaling because the fallback is not multiplied: 10 is stored
    // as 70, but 16 as 15.
    t.fastOpening = within(fastOpening, 5, 15) ? 7 * fastOpening : 15;
}

void showParams(std::int32_t maxDepth) {
    const EngineParams& e = engineParams;
    const TimeControl& t = timeControl;
    std::printf("\n[ENGINE]\n");
    std::printf("MaxDepht:           %i\n", maxDepth);
    std::printf("MinDepht:           %i\n", e.MinDepth);
    std::printf("postThinking:       %i\n", e.PostThinking);
    std::printf("hashSize:           %i MB\n", e.HashSize);
    std::printf("safePly:            %i\n", e.safePly);
    if (e.multiPV > 1) std::printf("multiPV:            %i\n", e.multiPV);
    std::printf("\n");
    std::printf("[BOOK]\n");
    std::printf("bookFile:           %s\n", e.BookFile);
    std::printf("book:               %i\n", e.Book);
    std::printf("randBook:           %i\n", e.RandBook);
    std::printf("\n");
    std::printf("[TABLEBASE]\n");
    std::printf("Sygyzy:             %i\n", e.Syzygy);
    std::printf("SyzygyPath:         %s\n", e.SyzygyPath);
    std::printf("SyzygyMen:          %i\n", e.SyzygyMen);
    std::printf("\n");
    std::printf("[TIME]\n");
    std::printf("MaxTime:            %i s\n", t.maxTime / 100);
    // An atomic cannot be copied into a variadic call, hence load(). The division keeps whole
    // seconds: 250 prints as 2.
    std::printf("moveTime:           %i s\n", t.moveTimeLimit.load() / 100);
    std::printf("suddenDeath:        %i\n", t.suddenDeath);
    std::printf("moreTime:           %i\n", t.moreTime);
    std::printf("lessTime:           %i\n", t.lessTime);
    std::printf("fastGame:           %i\n", t.fastGame);
    std::printf("\n");
    // Piped output is normally block-buffered, so without the flush the reader might not see the
    // listing yet.
    std::fflush(stdout);
}

}  // namespace vendolino
