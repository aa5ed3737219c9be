// Transposition table: allocation, generation-tagged clearing, probe and
// store with their replacement rules.
#include "search/tt.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "config/runtime.h"

namespace vendolino {

namespace {

// A slot holds an entry as two words: the data (depth, flag, score and
// move, laid out as in ys_hash) and the key XOR the data. Threads of a
// parallel search read and write slots without a lock; a slot whose words
// come from two different stores decodes to a key that matches no
// position, and reads as a miss.
struct Slot {
    std::atomic<std::uint64_t> check;
    std::atomic<std::uint64_t> data;
};
static_assert(sizeof(Slot) == sizeof(ys_hash));

Slot* table = nullptr;
std::uint64_t tableEntries = 0;
// tableEntries - 1 when it is a power of two (every size a whole number of
// megabytes that is itself a power of two), else 0: the slot is then found
// with a mask instead of a division, to the same slot.
std::uint64_t slotMask = 0;

inline Slot& slotOf(std::uint64_t key) {
    return table[slotMask ? key & slotMask : key % tableEntries];
}

inline ys_hash readSlot(const Slot& s) {
    const std::uint64_t data = s.data.load(std::memory_order_relaxed);
    const std::uint64_t check = s.check.load(std::memory_order_relaxed);
    ys_hash e;
    e.key = check ^ data;
    e.depth = std::uint8_t(data);
    e.flag = std::uint8_t(data >> 8);
    e.score = std::int16_t(std::uint16_t(data >> 16));
    e.move = std::uint32_t(data >> 32);
    return e;
}

inline void writeSlot(Slot& s, const ys_hash& e) {
    const std::uint64_t data = std::uint64_t(e.depth) | std::uint64_t(e.flag) << 8 |
                               std::uint64_t(std::uint16_t(e.score)) << 16 | std::uint64_t(e.move) << 32;
    s.data.store(data, std::memory_order_relaxed);
    s.check.store(e.key ^ data, std::memory_order_relaxed);
}

// Bits of a stored move that no move code uses; they hold the generation.
constexpr std::uint32_t MOVE_BITS = 0x073F3F3Fu;
constexpr std::uint32_t MAX_GENERATION = (1u << 11) - 1;

// The eleven generation bits spread over the unused bits of a move code:
// two above the type, two above each square, five above the promotion.
constexpr std::uint32_t generationBits(std::uint32_t g) {
    return (g & 0x3u) << 6 | (g & 0xCu) << 12 | (g & 0x30u) << 18 | (g & 0x7C0u) << 21;
}
static_assert((generationBits(MAX_GENERATION) & MOVE_BITS) == 0);
static_assert((generationBits(MAX_GENERATION) | MOVE_BITS) == 0xFFFFFFFFu);

// Entries stamped with another generation belong to an earlier search and
// read as empty. A zero-filled table holds generation 0, which is never
// current.
std::uint32_t generation = 1;
std::uint32_t generationStamp = generationBits(1);

inline bool isCurrent(const ys_hash& e) { return (e.move & ~MOVE_BITS) == generationStamp; }

// Zero the whole table for real. A fresh zero-filled block is as good as a
// pass over the old one and costs no time on a large table.
void wipeTable() {
    if (!table) return;
    void* fresh = std::calloc(tableEntries, sizeof(Slot));
    if (fresh) {
        std::free(table);
        table = static_cast<Slot*>(fresh);
    } else {
        std::memset(static_cast<void*>(table), 0, tableEntries * sizeof(Slot));
    }
}

}  // namespace

void hashAlloc(std::uint64_t entries, std::int32_t megabytes) {
    std::free(table);
    table = nullptr;
    tableEntries = 0;
    slotMask = 0;
    if (entries > 0 && entries <= SIZE_MAX / sizeof(Slot))
        table = static_cast<Slot*>(std::calloc(entries, sizeof(Slot)));
    if (!table) {
        engineMessage("Hash Table Memory Allocation Failed!\n");
        return;
    }
    tableEntries = entries;
    slotMask = (entries & (entries - 1)) == 0 ? entries - 1 : 0;
    generation = 1;
    generationStamp = generationBits(generation);
    engineMessage("Allocated %i MB for the Hash Table\n", megabytes);
    engineMessage("Hash Record allocated: %lld\n", static_cast<long long>(entries));
}

// The table is always cleared whole: a smaller count than the allocated
// one (a changed HashSize not yet allocated) would leave stale slots.
void hashClear(std::uint64_t) {
    if (!table) return;
    if (generation == MAX_GENERATION) {
        wipeTable();
        generation = 1;
    } else {
        ++generation;
    }
    generationStamp = generationBits(generation);
}

std::uint64_t hashTableEntries() { return tableEntries; }

std::int16_t hashProbe(std::uint64_t key, ys_hash& out, std::int16_t depth, std::int16_t alpha,
                       std::int16_t beta) {
    if (!table) {
        out = ys_hash{};
        return TT_MISS;
    }
    out = readSlot(slotOf(key));
    if (!isCurrent(out)) {
        out = ys_hash{};
    } else {
        out.move &= MOVE_BITS;
    }
    if (out.key != key) return TT_MISS;
    if (int(out.depth) < int(depth)) return TT_NOCUT;
    switch (out.flag) {
    case TT_EXACT:
        return out.score;
    case TT_UPPER:
        return out.score <= alpha ? alpha : TT_NOCUT;
    case TT_LOWER:
        return out.score >= beta ? beta : TT_NOCUT;
    default:
        return TT_NOCUT;
    }
}

void hashStore(std::uint64_t key, std::int16_t depth, std::int16_t score, std::uint8_t flag,
               std::uint32_t move) {
    if (!table) return;
    Slot& s = slotOf(key);
    const ys_hash slot = readSlot(s);
    const bool live = isCurrent(slot);
    const std::uint64_t slotKey = live ? slot.key : 0;
    const int slotDepth = live ? slot.depth : 0;
    const std::uint32_t slotMove = live ? slot.move & MOVE_BITS : 0;

    // An exact score replaces only an entry of no greater depth, whatever
    // position that entry belongs to; bounds replace anything.
    if (flag == TT_EXACT && int(depth) < slotDepth) return;
    if (move == 0 && slotKey == key) move = slotMove;
    writeSlot(s, ys_hash{key, std::uint8_t(depth), flag, score, (move & MOVE_BITS) | generationStamp});
}

std::uint32_t hashMove(std::uint64_t key) {
    if (!table) return 0;
    const ys_hash e = readSlot(slotOf(key));
    return isCurrent(e) && e.key == key ? e.move & MOVE_BITS : 0;
}

void hashStore(std::int16_t depth, std::int16_t score, std::uint8_t flag, std::uint32_t move) {
    hashStore(currentPosition->key, depth, score, flag, move);
}

}  // namespace vendolino
