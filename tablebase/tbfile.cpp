// Table files: the layout of WDL and DTZ files, the section decoders and
// the decoding of one value. Every read is checked against the mapped
// size, so a truncated or damaged file is rejected instead of read past.
#include "tablebase/tbfile.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "config/runtime.h"
#include "tablebase/probe.h"
#include "tablebase/tbindex.h"

namespace vendolino {

namespace {

inline std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::uint16_t readLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Big-endian read of the bit stream at offset q of blocks; bytes past
// avail read as 0.
inline std::uint64_t readStream(const std::uint8_t* blocks, std::uint64_t q, int bytes, std::uint64_t avail) {
    if (q + 8 <= avail) {
        std::uint64_t v;
        std::memcpy(&v, blocks + q, 8);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return bytes == 8 ? v : v >> 32;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | (q + std::uint64_t(i) < avail ? blocks[q + std::uint64_t(i)] : 0);
    return v;
}

inline std::uint64_t align(std::uint64_t off, std::uint64_t to) { return (off + to - 1) & ~(to - 1); }

void corrupted() {
    engineMessage("Corrupted table.\n");
}

// Walk of one file's layout: an offset that never passes the size.
struct Layout {
    const std::uint8_t* base;
    std::uint64_t size;
    std::uint64_t off;
    bool ok;

    // Skip n bytes; false (and the layout marked bad) when they are not there.
    bool skip(std::uint64_t n) {
        if (!ok || n > size - off) return ok = false;
        off += n;
        return true;
    }
    bool toMultiple(std::uint64_t m) {
        if (!ok) return false;
        std::uint64_t a = align(off, m);
        if (a > size) return ok = false;
        off = a;
        return true;
    }
    const std::uint8_t* here() const { return base + off; }
};

// Piece counts by kind (colour * 8 + code) of a table name, white side first.
void kindCounts(const char* name, int counts[16]) {
    int n[2][7];
    nameCounts(name, n);
    for (int k = 0; k < 16; ++k) counts[k] = (k & 7) < 7 ? n[k >> 3][k & 7] : 0;
}

// The order of a section must list exactly the table's pieces, so that
// the prober finds a square for every index position.
bool orderMatches(const std::uint8_t* order, int n, const int counts[16]) {
    int seen[16] = {};
    for (int i = 0; i < n; ++i) ++seen[order[i] & 15];
    for (int k = 0; k < 16; ++k)
        if (seen[k] != counts[k]) return false;
    return true;
}

// Pawn sections start with the leading pawns, then the other colour's.
bool pawnOrderMatches(const std::uint8_t* order, int n, const int counts[16], int lead,
                      const std::uint8_t pawnCount[2]) {
    if (!orderMatches(order, n, counts)) return false;
    int i = 0;
    for (; i < pawnCount[0]; ++i)
        if (order[i] != lead) return false;
    for (; i < pawnCount[0] + pawnCount[1]; ++i)
        if (order[i] != (lead ^ 8)) return false;
    return true;
}

// Piece description of a pieces-only section: groups, factors and size.
bool describePieces(int n, int encoding, const std::uint8_t* bytes, int nibble, const int counts[16],
                    std::uint8_t* order, std::uint8_t* groups, std::int32_t* factor, std::uint64_t& S) {
    if (n < 3 || n > 6) return false;
    for (int i = 0; i < n; ++i) order[i] = std::uint8_t(bytes[1 + i] >> (4 * nibble) & 15);
    if (!orderMatches(order, n, counts)) return false;
    int o = bytes[0] >> (4 * nibble) & 15;
    pieceGroups(n, encoding, order, groups);
    for (int i = 0; i < 6; ++i) factor[i] = 0;
    S = pieceFactors(groups, n, o, encoding, factor);
    return factor[0] != 0;
}

bool describePawns(int n, const std::uint8_t pawnCount[2], const std::uint8_t* bytes, int j, int nibble,
                   int file, const int counts[16], int& lead, std::uint8_t* order, std::uint8_t* groups,
                   std::int32_t* factor, std::uint64_t& S) {
    if (n < 3 || n > 6) return false;
    int o = bytes[0] >> (4 * nibble) & 15;
    int o2 = j == 2 ? bytes[1] >> (4 * nibble) & 15 : 15;
    for (int i = 0; i < n; ++i) order[i] = std::uint8_t(bytes[j + i] >> (4 * nibble) & 15);
    if (lead < 0) {
        lead = order[0];
        if ((lead & 7) != PAWN || counts[lead] != pawnCount[0] || counts[lead ^ 8] != pawnCount[1])
            return false;
    }
    if (!pawnOrderMatches(order, n, counts, lead, pawnCount)) return false;
    if (pawnCount[1] > 0 && o2 >= 15) return false;
    pawnGroups(n, pawnCount, order, groups);
    for (int i = 0; i < 6; ++i) factor[i] = 0;
    S = pawnFactors(groups, n, o, o2, file, factor);
    return factor[0] != 0 && (pawnCount[1] == 0 || factor[pawnCount[0]] != 0);
}

// Section header at the layout's offset; the areas of the section are
// given back in sizes[] for the caller to place.
SectionDecoder* nextSection(Layout& l, std::uint64_t S, std::uint64_t sizes[3], std::uint8_t& flags,
                            int isWdl) {
    if (!l.ok) return nullptr;
    const std::uint8_t* next = nullptr;
    SectionDecoder* d = setupSection(l.here(), l.base + l.size, S, sizes, next, flags, isWdl);
    if (!d) {
        l.ok = false;
        return nullptr;
    }
    l.off = std::uint64_t(next - l.base);
    d->mapEnd = l.base + l.size;
    return d;
}

void placeIndex(Layout& l, SectionDecoder* d, const std::uint64_t sizes[3]) {
    if (!d || !l.ok) return;
    d->indexTable = l.here();
    l.skip(sizes[0]);
}

void placeSizes(Layout& l, SectionDecoder* d, const std::uint64_t sizes[3]) {
    if (!d || !l.ok) return;
    d->sizeTable = reinterpret_cast<const std::uint16_t*>(l.here());
    l.skip(sizes[1]);
}

// A constant section has no data, so nothing is aligned for it (a file of
// constant sections may end before the next multiple of 64).
void placeData(Layout& l, SectionDecoder* d, const std::uint64_t sizes[3]) {
    if (!d || !l.ok || d->indexBits == 0) return;
    l.toMultiple(64);
    d->blocks = l.here();
    l.skip(sizes[2]);
}

// The four value maps of one DTZ section, after the section headers.
bool readValueMaps(Layout& l, const std::uint8_t* valueMaps, std::uint16_t mapIndex[4]) {
    for (int i = 0; i < 4; ++i) {
        if (!l.ok || l.off >= l.size) return l.ok = false;
        std::uint64_t at = std::uint64_t(l.here() + 1 - valueMaps);
        if (at > 0xFFFF) return l.ok = false;
        mapIndex[i] = std::uint16_t(at);
        if (!l.skip(1 + std::uint64_t(*l.here()))) return false;
    }
    return true;
}

// Where the description and the decoder of one section go in its record.
struct SectionSlot {
    std::uint8_t* order;
    std::uint8_t* groups;
    std::int32_t* factor;
    SectionDecoder** decoder;
    std::uint8_t* flags;
    std::uint16_t* mapIndex;  // DTZ only
    std::uint64_t S;
    std::uint64_t sizes[3];
};

// What the file of one table holds. Every file block has a description
// per side; the first `stored` of them have a section in the first
// `files` blocks. Slot f * sides + s is side s of block f.
struct TableShape {
    int n;
    int encoding;                   // pieces-only tables
    const std::uint8_t* pawnCount;  // null for a pieces-only table
    int sides;
    int stored;
    int files;
    int isWdl;
};

// The layout after the header byte: the piece descriptions, the section
// headers, the value maps (DTZ), then the index tables, the size tables
// and the data of every section in section order.
bool layOutTable(Layout& l, const TableShape& t, const int counts[16], SectionSlot* slots,
                 const std::uint8_t*& valueMaps) {
    const int blocks = t.pawnCount ? 4 : 1;  // pawn tables describe all four files
    const int j = t.pawnCount && t.pawnCount[1] > 0 ? 2 : 1;
    int lead = -1;
    for (int f = 0; f < blocks; ++f) {
        const std::uint8_t* desc = l.here();
        if (!l.skip(std::uint64_t(t.n + j))) return false;
        for (int s = 0; s < t.sides; ++s) {
            SectionSlot& x = slots[f * t.sides + s];
            const bool ok = t.pawnCount ? describePawns(t.n, t.pawnCount, desc, j, s, f, counts, lead,
                                                        x.order, x.groups, x.factor, x.S)
                                        : describePieces(t.n, t.encoding, desc, s, counts, x.order,
                                                         x.groups, x.factor, x.S);
            if (!ok) return false;
        }
    }
    l.toMultiple(2);

    SectionSlot* stored[8];
    int count = 0;
    for (int f = 0; f < t.files; ++f)
        for (int s = 0; s < t.stored; ++s) stored[count++] = &slots[f * t.sides + s];
    for (int i = 0; i < count; ++i)
        *stored[i]->decoder = nextSection(l, stored[i]->S, stored[i]->sizes, *stored[i]->flags, t.isWdl);
    if (!t.isWdl) {
        valueMaps = l.here();
        for (int i = 0; i < count; ++i)
            if (l.ok && (*stored[i]->flags & DTZ_FLAG_MAPPED))
                readValueMaps(l, valueMaps, stored[i]->mapIndex);
        l.toMultiple(2);
    }
    for (int i = 0; i < count; ++i) placeIndex(l, *stored[i]->decoder, stored[i]->sizes);
    for (int i = 0; i < count; ++i) placeSizes(l, *stored[i]->decoder, stored[i]->sizes);
    for (int i = 0; i < count; ++i) placeData(l, *stored[i]->decoder, stored[i]->sizes);
    if (!l.ok) return false;
    for (int i = 0; i < count; ++i)
        if (!*stored[i]->decoder) return false;
    return true;
}

// A DTZ record of type T for the material of entry, over the mapping.
template <class T>
T* newDtzRecord(const WdlTable* entry, const std::uint8_t* data, std::uint64_t size) {
    T* t = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!t) return nullptr;
    t->data = data;
    t->mappedSize = size;
    t->key = entry->key;
    t->pieceCount = entry->pieceCount;
    t->symmetric = entry->symmetric;
    t->hasPawns = entry->hasPawns;
    return t;
}

// Symbol lengths by depth-first walk; a symbol met again while its own
// length is being computed means the pair table loops.
bool symbolLength(SectionDecoder* d, int s, std::uint8_t* state) {
    if (state[s] == 2) return true;
    if (state[s] == 1) return false;
    state[s] = 1;
    const std::uint8_t* w = d->symPairs + 3 * s;
    int left = w[0] | (w[1] & 15) << 8;
    int right = w[1] >> 4 | w[2] << 4;
    if (right == 0xFFF) {
        d->symLen[s] = 0;
    } else {
        if (left >= d->numSyms || right >= d->numSyms) return false;
        if (!symbolLength(d, left, state) || !symbolLength(d, right, state)) return false;
        int len = d->symLen[left] + d->symLen[right] + 1;
        if (len > 255) return false;
        d->symLen[s] = std::uint8_t(len);
    }
    state[s] = 2;
    return true;
}

void freeDecoder(SectionDecoder* d) { std::free(d); }

}  // namespace

SectionDecoder* setupSection(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t S,
                             std::uint64_t sizes[3], const std::uint8_t*& next, std::uint8_t& flags,
                             int isWdl) {
    const std::uint64_t avail = std::uint64_t(end - p);
    sizes[0] = sizes[1] = sizes[2] = 0;
    if (avail < 2) return nullptr;
    flags = p[0];
    if (flags & 0x80) {
        SectionDecoder* d = static_cast<SectionDecoder*>(std::calloc(1, sizeof(SectionDecoder)));
        if (!d) return nullptr;
        d->indexBits = 0;
        d->minLen = isWdl ? p[1] : 0;
        next = p + 2;
        return d;
    }
    if (avail < 12) return nullptr;
    int blockSizeLog = p[1];
    int indexBits = p[2];
    int extra = p[3];
    std::uint64_t realBlocks = readLe32(p + 4);
    int maxLen = p[8];
    int minLen = p[9];
    if (indexBits < 1 || indexBits > 62 || blockSizeLog > 32 || minLen < 1 || maxLen < minLen ||
        maxLen > 64)
        return nullptr;
    int h = maxLen - minLen + 1;
    if (avail < std::uint64_t(12 + 2 * h)) return nullptr;
    int numSyms = readLe16(p + 10 + 2 * h);
    std::uint64_t headerLen = 12 + 2 * std::uint64_t(h) + 3 * std::uint64_t(numSyms) + (numSyms & 1);
    if (numSyms == 0 || avail < headerLen) return nullptr;

    SectionDecoder* d = static_cast<SectionDecoder*>(
        std::calloc(1, sizeof(SectionDecoder) + 8 * std::size_t(h) + std::size_t(numSyms)));
    if (!d) return nullptr;
    d->base = reinterpret_cast<std::uint64_t*>(d + 1);
    d->symLen = reinterpret_cast<std::uint8_t*>(d->base + h);
    d->offsets = p + 10;
    d->symPairs = p + 12 + 2 * h;
    d->blockSizeLog = blockSizeLog;
    d->indexBits = indexBits;
    d->minLen = minLen;
    d->maxLen = maxLen;
    d->numSyms = numSyms;
    d->realBlocks = realBlocks;
    d->indexEntries = (S >> indexBits) + ((S & ((std::uint64_t(1) << indexBits) - 1)) != 0);
    d->sizeEntries = realBlocks + std::uint64_t(extra);
    next = p + headerLen;

    sizes[0] = 6 * d->indexEntries;
    sizes[1] = 2 * d->sizeEntries;
    sizes[2] = realBlocks << blockSizeLog;

    std::uint8_t state[4096] = {};
    for (int s = 0; s < numSyms; ++s)
        if (!symbolLength(d, s, state)) {
            std::free(d);
            return nullptr;
        }

    d->base[h - 1] = 0;
    for (int i = h - 2; i >= 0; --i)
        d->base[i] = (d->base[i + 1] + readLe16(d->offsets + 2 * i) - readLe16(d->offsets + 2 * (i + 1))) / 2;
    for (int i = 0; i < h; ++i) d->base[i] <<= 64 - (minLen + i);
    return d;
}

int decodeValueChecked(const SectionDecoder* d, std::uint64_t x, std::uint8_t& out) {
    if (d->indexBits == 0) {
        out = std::uint8_t(d->minLen);
        return 1;
    }
    std::uint64_t mainIdx = x >> d->indexBits;
    if (mainIdx >= d->indexEntries) return 0;
    std::int64_t lit = std::int64_t(x & ((std::uint64_t(1) << d->indexBits) - 1)) -
                       (std::int64_t(1) << (d->indexBits - 1));
    const std::uint8_t* entry = d->indexTable + 6 * mainIdx;
    std::uint64_t block = readLe32(entry);
    lit += readLe16(entry + 4);
    const std::uint8_t* sizes = reinterpret_cast<const std::uint8_t*>(d->sizeTable);
    if (block >= d->sizeEntries) return 0;
    if (lit < 0) {
        do {
            if (block == 0) return 0;
            --block;
            lit += std::int64_t(readLe16(sizes + 2 * block)) + 1;
        } while (lit < 0);
    } else {
        while (lit > readLe16(sizes + 2 * block)) {
            lit -= std::int64_t(readLe16(sizes + 2 * block)) + 1;
            if (++block >= d->sizeEntries) return 0;
        }
    }

    // The stream is read by offsets from the first block; bytes past the
    // mapping read as 0.
    if (block >= d->realBlocks) return 0;
    const std::uint64_t avail = std::uint64_t(d->mapEnd - d->blocks);
    std::uint64_t q = block << d->blockSizeLog;
    if (q >= avail) return 0;
    std::uint64_t code = readStream(d->blocks, q, 8, avail);
    q += 8;
    int used = 0;
    int sym;
    for (;;) {
        int l = d->minLen;
        while (code < d->base[l - d->minLen]) ++l;
        std::uint64_t first = readLe16(d->offsets + 2 * (l - d->minLen));
        std::uint64_t s = first + ((code - d->base[l - d->minLen]) >> (64 - l));
        if (s >= std::uint64_t(d->numSyms)) return 0;
        sym = int(s);
        if (lit < d->symLen[sym] + 1) break;
        lit -= d->symLen[sym] + 1;
        code = l < 64 ? code << l : 0;
        used += l;
        if (used >= 32) {
            used -= 32;
            code |= readStream(d->blocks, q, 4, avail) << used;
            q += 4;
        }
    }
    while (d->symLen[sym] != 0) {
        const std::uint8_t* w = d->symPairs + 3 * sym;
        int left = w[0] | (w[1] & 15) << 8;
        if (lit < d->symLen[left] + 1) {
            sym = left;
        } else {
            lit -= d->symLen[left] + 1;
            sym = w[1] >> 4 | w[2] << 4;
        }
    }
    out = d->symPairs[3 * sym];
    return 1;
}

std::uint8_t decodeValue(const SectionDecoder* d, std::uint64_t x) {
    std::uint8_t v = 0;
    decodeValueChecked(d, x, v);
    return v;
}

int loadWdlTable(WdlTable* entry, const char* name) {
    char path[TB_DIR_SIZE + 32];
    std::snprintf(path, sizeof path, "%s/%s.rtbw", wdlDir, name);
    std::uint64_t size = 0;
    const std::uint8_t* data = mapTableFile(path, size);
    if (!data) return 0;
    entry->data = data;
    entry->mappedSize = size;
    if (size < 5 || readLe32(data) != WDL_MAGIC) {
        corrupted();
        return 0;
    }

    int counts[16];
    kindCounts(name, counts);
    const int split = data[4] & 1;
    TableShape shape{entry->pieceCount, 0, nullptr, 2, split ? 2 : 1, 1, 1};
    SectionSlot slots[8] = {};
    std::uint8_t flags[8];
    if (!entry->hasPawns) {
        WdlPieceTable* t = static_cast<WdlPieceTable*>(entry);
        shape.encoding = t->encoding;
        for (int s = 0; s < 2; ++s) {
            t->sections[s] = nullptr;
            slots[s] = {t->order[s], t->groups[s], t->factor[s], &t->sections[s], &flags[s], nullptr, 0, {}};
        }
    } else {
        WdlPawnTable* t = static_cast<WdlPawnTable*>(entry);
        shape.pawnCount = t->pawnCount;
        shape.files = data[4] & 2 ? 4 : 1;
        for (int f = 0; f < 4; ++f)
            for (int s = 0; s < 2; ++s) {
                WdlPawnFile& b = t->file[f];
                b.sections[s] = nullptr;
                slots[2 * f + s] = {b.order[s], b.groups[s], b.factor[s], &b.sections[s], &flags[2 * f + s],
                                    nullptr, 0, {}};
            }
    }
    Layout l{data, size, 5, true};
    const std::uint8_t* noMaps = nullptr;
    if (!layOutTable(l, shape, counts, slots, noMaps)) {
        corrupted();
        return 0;
    }
    return 1;
}

void releaseWdlTable(WdlTable* entry) {
    if (entry->hasPawns) {
        WdlPawnTable* t = static_cast<WdlPawnTable*>(entry);
        for (auto& b : t->file)
            for (auto& s : b.sections) {
                freeDecoder(s);
                s = nullptr;
            }
    } else {
        WdlPieceTable* t = static_cast<WdlPieceTable*>(entry);
        for (auto& s : t->sections) {
            freeDecoder(s);
            s = nullptr;
        }
    }
    if (entry->data) unmapTableFile(entry->data, entry->mappedSize);
    entry->data = nullptr;
    entry->mappedSize = 0;
    entry->ready.store(0, std::memory_order_relaxed);
}

DtzTable* loadDtzTable(const char* name, WdlTable* entry) {
    if (entry->dtzFailed) return nullptr;
    char path[TB_DIR_SIZE + 32];
    std::snprintf(path, sizeof path, "%s/%s.rtbz", dtzDir, name);
    std::uint64_t size = 0;
    const std::uint8_t* data = mapTableFile(path, size);
    if (!data) {
        entry->dtzFailed = 1;
        return nullptr;
    }
    // The mapping of a rejected file is released too: the cache retries the
    // file once the empty slot is evicted, and a kept mapping would leak one
    // per retry.
    if (size < 5 || readLe32(data) != DTZ_MAGIC) {
        corrupted();
        unmapTableFile(data, size);
        return nullptr;
    }

    int counts[16];
    kindCounts(name, counts);
    TableShape shape{entry->pieceCount, 0, nullptr, 1, 1, 1, 0};
    SectionSlot slots[4] = {};
    DtzTable* table;
    const std::uint8_t** valueMaps;
    if (!entry->hasPawns) {
        DtzPieceTable* t = newDtzRecord<DtzPieceTable>(entry, data, size);
        if (!t) {
            unmapTableFile(data, size);
            return nullptr;
        }
        t->encoding = static_cast<WdlPieceTable*>(entry)->encoding;
        shape.encoding = t->encoding;
        slots[0] = {t->order, t->groups, t->factor, &t->sections, &t->sectionFlags, t->mapIndex, 0, {}};
        table = t;
        valueMaps = &t->valueMaps;
    } else {
        DtzPawnTable* t = newDtzRecord<DtzPawnTable>(entry, data, size);
        if (!t) {
            unmapTableFile(data, size);
            return nullptr;
        }
        const WdlPawnTable* w = static_cast<const WdlPawnTable*>(entry);
        t->pawnCount[0] = w->pawnCount[0];
        t->pawnCount[1] = w->pawnCount[1];
        shape.pawnCount = t->pawnCount;
        shape.files = data[4] & 2 ? 4 : 1;
        for (int f = 0; f < 4; ++f) {
            DtzPawnFile& b = t->file[f];
            slots[f] = {b.order, b.groups, b.factor, &b.sections, &t->sectionFlags[f], t->mapIndex[f], 0, {}};
        }
        table = t;
        valueMaps = &t->valueMaps;
    }
    Layout l{data, size, 5, true};
    if (!layOutTable(l, shape, counts, slots, *valueMaps)) {
        corrupted();
        freeDtzTable(table);
        return nullptr;
    }
    return table;
}

void freeDtzTable(DtzTable* table) {
    if (!table) return;
    if (table->hasPawns) {
        DtzPawnTable* t = static_cast<DtzPawnTable*>(table);
        for (auto& b : t->file) freeDecoder(b.sections);
        unmapTableFile(t->data, t->mappedSize);
    } else {
        DtzPieceTable* t = static_cast<DtzPieceTable*>(table);
        freeDecoder(t->sections);
        unmapTableFile(t->data, t->mappedSize);
    }
    std::free(table);
}

// The DTZ cache owns the DTZ records it holds.
DtzCacheSlot DtzCache[DTZ_ENTRIES];

void clearDtzCache() {
    for (auto& slot : DtzCache) {
        freeDtzTable(slot.table);
        slot = DtzCacheSlot{0, 0, nullptr};
    }
}

}  // namespace vendolino
