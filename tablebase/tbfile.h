// Table files: loading the layout of WDL and DTZ files into their records
// and decoding the compressed value at one index.
#pragma once

#include <cstdint>

#include "tablebase/registry.h"

namespace vendolino {

// Decoder of one compressed section. indexBits 0 marks a constant section
// whose value is minLen. The trailing fields bound every read of the
// section to its file.
struct SectionDecoder {
    const std::uint8_t* indexTable;
    const std::uint16_t* sizeTable;  // little-endian u16 entries, maybe unaligned
    const std::uint8_t* blocks;
    const std::uint8_t* offsets;     // u16 per code length, from minLen
    std::uint8_t* symLen;
    const std::uint8_t* symPairs;
    std::int32_t blockSizeLog;
    std::int32_t indexBits;
    std::int32_t minLen;
    std::uint64_t* base;
    std::int32_t maxLen;
    std::int32_t numSyms;
    std::uint64_t indexEntries;
    std::uint64_t sizeEntries;
    std::uint64_t realBlocks;
    const std::uint8_t* mapEnd;
};

// DTZ section flags.
constexpr std::uint8_t DTZ_FLAG_SIDE = 1;
constexpr std::uint8_t DTZ_FLAG_MAPPED = 2;
constexpr std::uint8_t DTZ_FLAG_WIN_PLIES = 4;
constexpr std::uint8_t DTZ_FLAG_LOSS_PLIES = 8;

struct DtzTable {
    const std::uint8_t* data;
    std::uint64_t key;
    std::uint8_t pieceCount;
    std::uint8_t symmetric;
    std::uint8_t hasPawns;
};

struct DtzPieceTable : DtzTable {
    std::uint8_t encoding;
    SectionDecoder* sections;
    std::int32_t factor[6];
    std::uint8_t order[6];
    std::uint8_t groups[6];
    std::uint64_t mappedSize;
    std::uint8_t sectionFlags;
    std::uint16_t mapIndex[4];
    const std::uint8_t* valueMaps;
};

struct DtzPawnFile {
    SectionDecoder* sections;
    std::int32_t factor[6];
    std::uint8_t order[6];
    std::uint8_t groups[6];
};

struct DtzPawnTable : DtzTable {
    std::uint8_t pawnCount[2];
    DtzPawnFile file[4];
    std::uint64_t mappedSize;
    std::uint8_t sectionFlags[4];
    std::uint16_t mapIndex[4][4];
    const std::uint8_t* valueMaps;
};

constexpr std::uint32_t WDL_MAGIC = 0x5D23E871;
constexpr std::uint32_t DTZ_MAGIC = 0xA50C66D7;

// Map and lay out the WDL file of a registered material; 1 or 0. A file
// whose magic or layout does not fit prints "Corrupted table.".
int loadWdlTable(WdlTable* entry, const char* name);
// Map and lay out a DTZ file for the material of entry; null on failure.
DtzTable* loadDtzTable(const char* name, WdlTable* entry);
// Release the decoders and the mapping of a loaded DTZ table, and the record.
void freeDtzTable(DtzTable* table);
// Release the decoders and the mapping of a loaded WDL entry.
void releaseWdlTable(WdlTable* entry);

// Decoder for the section header at p (inside [p, end)); S is the number
// of indices. Gives the sizes of the index, size and data areas, the
// position after the header and the flags byte; null when the header does
// not fit.
SectionDecoder* setupSection(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t S,
                             std::uint64_t sizes[3], const std::uint8_t*& next,
                             std::uint8_t& flags, int isWdl);

// Value at index x of the section: 1 and out set, or 0 when the section's
// data is inconsistent.
int decodeValueChecked(const SectionDecoder* d, std::uint64_t x, std::uint8_t& out);
// Value at index x (0 on inconsistent data).
std::uint8_t decodeValue(const SectionDecoder* d, std::uint64_t x);

}  // namespace vendolino
