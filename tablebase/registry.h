// Registry of the endgame tables found on disk: the material keys, the
// table index, the memory mapping of table files and the tablebase mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vendolino {

constexpr int TBMAX_PIECE = 254;
constexpr int TBMAX_PAWN = 256;
constexpr int HSHMAX = 5;
constexpr int TB_BUCKETS = 1024;
constexpr int TB_DIR_SIZE = 128;

struct SectionDecoder;

// One registered material (the white side of its name taken as white).
// data is null and ready 0 until the first probe maps and decodes the file.
struct WdlTable {
    const std::uint8_t* data;
    std::uint64_t key;
    std::atomic<std::uint8_t> ready;
    std::uint8_t pieceCount;
    std::uint8_t symmetric;
    std::uint8_t hasPawns;
    // Size of the WDL mapping, so that every read can be checked against it.
    std::uint64_t mappedSize;
    // Set once the DTZ file of this material failed to open or map, so the
    // failure is reported once and the file is not tried again.
    std::uint8_t dtzFailed;
};

struct WdlPieceTable : WdlTable {
    std::uint8_t encoding;
    SectionDecoder* sections[2];
    std::int32_t factor[2][6];
    std::uint8_t order[2][6];
    std::uint8_t groups[2][6];
};

// One block per file a-d of the leading pawn.
struct WdlPawnFile {
    SectionDecoder* sections[2];
    std::int32_t factor[2][6];
    std::uint8_t order[2][6];
    std::uint8_t groups[2][6];
};

struct WdlPawnTable : WdlTable {
    std::uint8_t pawnCount[2];  // leading colour first
    WdlPawnFile file[4];
};

struct TableSlot {
    std::uint64_t key;
    WdlTable* table;
};

extern char wdlDir[TB_DIR_SIZE];
extern char dtzDir[TB_DIR_SIZE];
extern WdlPieceTable PieceTables[TBMAX_PIECE];
extern WdlPawnTable PawnTables[TBMAX_PAWN];
extern int pieceTableCount;
extern int pawnTableCount;
extern TableSlot TableIndex[TB_BUCKETS][HSHMAX];
extern std::mutex tbMutex;
// Table files mapped at the moment (WDL and DTZ).
extern int tbMappedFiles;

// MaterialRandom[c][t][i]: colour c, piece code t (1-6), ordinal i.
extern const std::uint64_t (&MaterialRandom)[2][7][64];
// Key of the bare king pair.
extern const std::uint64_t KvKKey;

// Build the registry from nothing for the tables under path (the
// SyzygyPath setting); RTBWDIR and RTBZDIR override the two directories.
void initTablebases(const char* path);
// Register one material if its WDL file exists.
void registerTable(const char* name);
// The table filed under key, or null.
WdlTable* findTable(std::uint64_t key);

// Piece counts n[colour][piece code] of a table name ("KQRvKR"), the side
// before the v as colour 0; other characters are passed over.
void nameCounts(const char* name, int n[2][7]);
// Material key of counts n[colour][piece code]; mirror 1 swaps the colours.
std::uint64_t materialKeyOfCounts(const int n[2][7], int mirror);
// Material key of the current position; mirror 1 counts white as colour 1.
std::uint64_t materialKey(int mirror);

// Read-only mapping of a whole file and its size, or null after printing
// a one-line message (the caller reports the probe as failed).
const std::uint8_t* mapTableFile(const char* path, std::uint64_t& size);
// Release a mapping made by mapTableFile.
void unmapTableFile(const std::uint8_t* base, std::uint64_t size);

}  // namespace vendolino
