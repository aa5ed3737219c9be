// The engine's settings, read from the INI file, and the run-time state of
// the front ends that lives beside them.
#pragma once

#include <atomic>
#include <cstdint>

namespace vendolino {

struct EngineParams {
    std::int32_t Book;
    std::int32_t RandBook;
    char BookFile[100];
    std::int32_t Syzygy;
    char SyzygyPath[256];
    std::int32_t SyzygyMen;
    std::int32_t MaxDepth;
    std::int32_t MinDepth;
    std::int32_t HashSize;
    std::int32_t PawnHashSize;
    std::uint64_t hashEntries;
    std::uint64_t pawnHashEntries;
    std::int32_t safePly;
    std::int32_t PostThinking;
    // Win/draw/loss chances after the moves of the console's and xboard's
    // thinking lines.
    std::int32_t ShowWDL;
    std::int32_t Threads;  // search threads, the main one included
    // Playing strength: with LimitStrength on the engine plays at about Elo,
    // otherwise at SkillLevel (SKILL_LEVEL_MAX, the default, is full
    // strength). StrengthSeed picks the weaker levels' choices: the same
    // seed plays the same games; 0 draws a new seed for every search.
    std::int32_t LimitStrength;
    std::int32_t Elo;
    std::int32_t SkillLevel;
    std::int32_t StrengthSeed;

    // Run-time state, never read from the file. Fields the ponder and input
    // threads share are atomic.
    std::int32_t gameOver;
    std::atomic<std::uint8_t> engineSide;  // 0 white, 1 black, 99 none
    std::int32_t quitRequested;
    std::atomic<std::int32_t> ponderEnabled;
    char ponderText[6];
    std::atomic<std::uint32_t> lastParsedMove;
    std::atomic<std::int32_t> pendingLine;
    std::atomic<std::int32_t> pondering;
    char opponentName[100];
    std::int32_t xboardMode;
    // Lines the console and the xboard loop search and show (MultiPV),
    // 1 to MAX_LINES; 0 is taken as 1.
    std::int32_t multiPV;
};

extern EngineParams engineParams;

// The name the front ends give the engine.
constexpr const char* ENGINE_NAME = "vendolino 0.12";

// The range of the hash table size in megabytes that memory, Hash and
// HashSize accept.
constexpr std::int32_t MIN_HASH_MB = 4;
constexpr std::int32_t MAX_HASH_MB = 4096;

// Most search threads the Threads setting allows.
constexpr std::int32_t MAX_THREADS = 64;

// Most lines a search shows per iteration (MultiPV).
constexpr std::int32_t MAX_LINES = 256;

// The Elo range of the strength setting (full strength plays above its
// top) and the skill levels mapped onto it.
constexpr std::int32_t MIN_ELO = 800;
constexpr std::int32_t MAX_ELO = 1850;
constexpr std::int32_t SKILL_LEVEL_MAX = 20;
constexpr std::int32_t MAX_STRENGTH_SEED = 0x7FFFFFFF;

// The engine plays neither colour.
constexpr std::uint8_t SIDE_NONE = 99;

// The ply limit of the search: the deepest iteration, the longest line and
// the plies with killer slots.
constexpr int MAX_PLY = 64;

// Transposition table entries in a megabyte (16 bytes each).
constexpr std::uint64_t HASH_ENTRIES_PER_MB = 65536;
constexpr std::uint64_t hashEntriesFor(std::int64_t megabytes) {
    return std::uint64_t(megabytes) * HASH_ENTRIES_PER_MB;
}

// Read every setting from the named INI file (defaults where it is missing).
void readParams(const char* fileName);
// Print the current settings (console command param), with maxDepth as
// the deepest iteration: the depth sd asked for, or MaxDepth.
void showParams(std::int32_t maxDepth);

}  // namespace vendolino
