// The tablebase registry: which tables exist, filed under the material key
// of both colour assignments, and the read-only mapping of table files.
#include "tablebase/registry.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "board/position.h"
#include "board/splitmix.h"
#include "config/runtime.h"
#include "tablebase/probe.h"
#include "tablebase/tbfile.h"
#include "tablebase/tbindex.h"

namespace vendolino {

char wdlDir[TB_DIR_SIZE];
char dtzDir[TB_DIR_SIZE];
WdlPieceTable PieceTables[TBMAX_PIECE];
WdlPawnTable PawnTables[TBMAX_PAWN];
int pieceTableCount;
int pawnTableCount;
// Each used slot maps one material key to its table, and a table can be reached from two slots,
// one for each colour assignment. The arrays above own the tables.
TableSlot TableIndex[TB_BUCKETS][HSHMAX];
std::mutex tbMutex;
int tbMappedFiles;

namespace {

// Indexed by colour, piece code and ordinal. Row 0 of the codes stays zero, as no piece has that
// code.
struct MaterialTable {
    std::uint64_t z[2][7][64];
};

constexpr MaterialTable makeMaterialRandom() {
    MaterialTable t{};
    // A fixed start value makes the keys the same in every run and lets the compiler compute the
    // whole table.
    std::uint64_t s = 0x7461626C65626173ULL;
    for (int c = 0; c < 2; ++c)
        for (int p = 1; p < 7; ++p)
            for (int i = 0; i < 64; ++i) t.z[c][p][i] = splitMix(s);
    return t;
}

constexpr MaterialTable MaterialValues = makeMaterialRandom();

// Cumulative keys: MaterialPrefix[c][t][n] is the key part of n pieces.
struct MaterialPrefixTable {
    std::uint64_t z[2][7][65];
};

// Entry n is the XOR of the first n ordinals, and entry 0 is zero. Two rooks thus add z[0] ^ z[1]
// in one lookup, and an absent kind leaves the key unchanged.
constexpr MaterialPrefixTable MaterialPrefix = [] {
    MaterialPrefixTable t{};
    for (int c = 0; c < 2; ++c)
        for (int p = 1; p < 7; ++p)
            for (int n = 1; n <= 64; ++n) t.z[c][p][n] = t.z[c][p][n - 1] ^ MaterialValues.z[c][p][n - 1];
    return t;
}();

// Directories that do not fit the buffers are left unusable (nothing is
// registered from them) rather than cut to a different path.
bool wdlDirUsable;
bool dtzDirUsable;

// The terminator needs a byte, so 127 characters fit and 128 do not.
void setDir(char* dir, bool& usable, const char* value) {
    std::size_t len = std::strlen(value);
    usable = len < TB_DIR_SIZE;
    if (usable)
        std::memcpy(dir, value, len + 1);
    else
        dir[0] = 0;
}

// A folder as the table paths are formed under it ("" is the root folder).
const char* folderText(const char* dir, bool usable) {
    if (!usable) return "none (longer than 127 characters)";
    return dir[0] ? dir : "/";
}

// The folders searched: the WDL one at registration, the DTZ one when a DTZ
// table is first probed. A line for interfaces to pass over.
void printFolders() {
    const char* wdl = folderText(wdlDir, wdlDirUsable);
    const char* dtz = folderText(dtzDir, dtzDirUsable);
    if (std::strcmp(wdl, dtz) == 0)
        engineMessage("#DEBUG Syzygy path: %s\n", wdl);
    else
        engineMessage("#DEBUG Syzygy path: %s (WDL), %s (DTZ)\n", wdl, dtz);
}

// The top ten bits of the key choose one of the 1024 buckets. A slot counts as free by its table
// pointer, not its key, so a disabled table, whose key was set to 0, still occupies its place.
void fileUnder(std::uint64_t key, WdlTable* table) {
    TableSlot* bucket = TableIndex[key >> 54];
    for (int i = 0; i < HSHMAX; ++i)
        if (!bucket[i].table) {
            bucket[i].key = key;
            bucket[i].table = table;
            return;
        }
    fatalExit("HSHMAX too low!");
}

// Release what the previous initialisation loaded.
void releaseRegistry() {
    for (int i = 0; i < pieceTableCount; ++i) releaseWdlTable(&PieceTables[i]);
    for (int i = 0; i < pawnTableCount; ++i) releaseWdlTable(&PawnTables[i]);
    clearDtzCache();
}

}  // namespace

const std::uint64_t (&MaterialRandom)[2][7][64] = MaterialValues.z;
// Equals materialKey for two lone kings under either mirror, because each colour contributes its
// single king.
const std::uint64_t KvKKey = MaterialValues.z[0][KING][0] ^ MaterialValues.z[1][KING][0];

// Sets all counts to zero first, then reads letters as colour 0 until the v and as colour 1 after
// it. KQRvKR gives one king, queen and rook against one king and rook.
void nameCounts(const char* name, int n[2][7]) {
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 7; ++t) n[c][t] = 0;
    int colour = 0;
    for (const char* c = name; *c; ++c) {
        switch (*c) {
            case 'v': colour = 1; break;
            case 'K': ++n[colour][KING]; break;
            case 'Q': ++n[colour][QUEEN]; break;
            case 'R': ++n[colour][ROOK]; break;
            case 'B': ++n[colour][BISHOP]; break;
            case 'N': ++n[colour][KNIGHT]; break;
            case 'P': ++n[colour][PAWN]; break;
            default: break;
        }
    }
}

// Must agree with materialKey for equal counts, since tables are filed under keys made from names
// and looked up with keys made from the board.
std::uint64_t materialKeyOfCounts(const int n[2][7], int mirror) {
    std::uint64_t key = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = 1; t < 7; ++t) {
            int count = n[c][t];
            // Counts are held to 0 to 64, the range of the prefix table's last index.
            if (count < 0) count = 0;
            if (count > 64) count = 64;
            key ^= MaterialPrefix.z[c ^ mirror][t][count];
        }
    return key;
}

// The colour loop runs over real white and then real black, whichever side is to move, so the key
// depends on material alone and not on the turn.
std::uint64_t materialKey(int mirror) {
    const Scacchiera* pos = currentPosition;
    TBB side[2] = {pos->own, opponent(pos)};
    int white = blackToMove(pos) ? 1 : 0;  // index in side[] of real white
    // The entries must follow the piece codes, because t selects both the set here and the column
    // of the prefix table. Kings are left out and added as exactly one for each side.
    TBB kinds[6] = {0, pawns(pos), knights(pos), bishops(pos), rooks(pos), queens(pos)};
    std::uint64_t key = 0;
    for (int c = 0; c < 2; ++c) {
        TBB mine = side[c ^ white];
        int colour = c ^ mirror;
        for (int t = 1; t < 6; ++t) key ^= MaterialPrefix.z[colour][t][std::popcount(kinds[t] & mine)];
        key ^= MaterialPrefix.z[colour][KING][1];
    }
    return key;
}

// Only checks that the WDL file can be opened; its contents are read at the first probe. A missing
// file is passed over silently, so an incomplete collection still works with what is there.
void registerTable(const char* name) {
    if (!wdlDirUsable) return;
    // The extra 32 bytes hold the slash, the name and the extension after a directory of up to 127
    // characters.
    char path[TB_DIR_SIZE + 32];
    std::snprintf(path, sizeof path, "%s/%s.rtbw", wdlDir, name);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return;
    std::fclose(f);

    int n[2][7];
    nameCounts(name, n);
    std::uint64_t key = materialKeyOfCounts(n, 0);
    std::uint64_t key2 = materialKeyOfCounts(n, 1);
    bool withPawns = n[0][PAWN] + n[1][PAWN] > 0;

    WdlTable* entry;
    if (!withPawns) {
        if (pieceTableCount == TBMAX_PIECE) fatalExit("TBMAX_PIECE limit too low!");
        entry = &PieceTables[pieceTableCount++];
    } else {
        if (pawnTableCount == TBMAX_PAWN) fatalExit("TBMAX_PAWN limit too low!");
        entry = &PawnTables[pawnTableCount++];
    }
    int total = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = 1; t < 7; ++t) total += n[c][t];
    entry->data = nullptr;
    entry->key = key;
    entry->ready.store(0, std::memory_order_relaxed);
    entry->pieceCount = std::uint8_t(total);
    // Both keys agree when the two sides have the same material, as in KRvKR.
    entry->symmetric = key == key2;
    entry->hasPawns = withPawns;
    entry->mappedSize = 0;
    entry->dtzFailed = 0;

    if (withPawns) {
        WdlPawnTable* t = static_cast<WdlPawnTable*>(entry);
        std::memset(t->file, 0, sizeof t->file);
        int w = n[0][PAWN], b = n[1][PAWN];
        // The leading colour is the one with fewer pawns, provided it has any. KPPvKP has 2 and 1
        // and stores {1, 2}; KRvKP has 0 and 1 and stores {1, 0}. The first entry is therefore
        // never 0 here.
        if (b > 0 && (w == 0 || b < w)) std::swap(w, b);
        t->pawnCount[0] = std::uint8_t(w);
        t->pawnCount[1] = std::uint8_t(b);
    } else {
        WdlPieceTable* t = static_cast<WdlPieceTable*>(entry);
        t->sections[0] = t->sections[1] = nullptr;
        std::memset(t->factor, 0, sizeof t->factor);
        std::memset(t->order, 0, sizeof t->order);
        std::memset(t->groups, 0, sizeof t->groups);
        // Counts the kinds that occur exactly once, kings included. KQvK has three and gets
        // encoding 0; KRRvK has only the two kings and gets 2.
        int singles = 0;
        for (int c = 0; c < 2; ++c)
            for (int k = 1; k < 7; ++k) singles += n[c][k] == 1;
        t->encoding = std::uint8_t(singles >= 3 ? 0 : 2);
    }

    fileUnder(key, entry);
    // A symmetric table has one key, and filing it again would waste one of the few places in its
    // bucket.
    if (key2 != key) fileUnder(key2, entry);
}

// Compares whole keys within the bucket. A table that failed to load is no longer found, because
// loadWdlLocked cleared its keys.
WdlTable* findTable(std::uint64_t key) {
    const TableSlot* bucket = TableIndex[key >> 54];
    for (int i = 0; i < HSHMAX; ++i)
        if (bucket[i].key == key) return bucket[i].table;
    return nullptr;
}

// Can be called again for a new path. The old tables are released first, while the counts still
// tell how many there are; then both folders are set and the index is emptied and refilled.
void initTablebases(const char* path) {
    releaseRegistry();
    setDir(dtzDir, dtzDirUsable, path);
    setDir(wdlDir, wdlDirUsable, path);

    pieceTableCount = 0;
    pawnTableCount = 0;
    std::memset(TableIndex, 0, sizeof TableIndex);

    const char* env = std::getenv("RTBZDIR");
    // A variable longer than 99 characters is ignored and the folder from path stays in use. The
    // overrides come after the setDir calls above, which would otherwise replace them.
    if (env && std::strlen(env) <= 99) {
        setDir(dtzDir, dtzDirUsable, env);
        engineMessage("$DTZDIR loaded\n");
    }
    env = std::getenv("RTBWDIR");
    if (env && std::strlen(env) <= 99) {
        setDir(wdlDir, wdlDirUsable, env);
        engineMessage("$WDLDIR loaded\n");
    }

    printFolders();

    // The loops skip index 0, the king. They form 510 names of up to six pieces, 254 without pawns
    // and 256 with, which is exactly the room in the two table arrays.
    static const char L[] = "KQRBNP";
    char name[16];
    for (int a = 1; a <= 5; ++a) {
        std::snprintf(name, sizeof name, "K%cvK", L[a]);
        registerTable(name);
    }
    for (int a = 1; a <= 5; ++a)
        for (int b = a; b <= 5; ++b) {
            std::snprintf(name, sizeof name, "K%cvK%c", L[a], L[b]);
            registerTable(name);
        }
    for (int a = 1; a <= 5; ++a)
        for (int b = a; b <= 5; ++b) {
            std::snprintf(name, sizeof name, "K%c%cvK", L[a], L[b]);
            registerTable(name);
        }
    for (int a = 1; a <= 5; ++a)
        for (int b = a; b <= 5; ++b)
            for (int c = 1; c <= 5; ++c) {
                // The sides differ in size here, so no colour swap can produce the same name and c
                // runs over all five pieces.
                std::snprintf(name, sizeof name, "K%c%cvK%c", L[a], L[b], L[c]);
                registerTable(name);
            }
    for (int a = 1; a <= 5; ++a)
        for (int b = a; b <= 5; ++b)
            for (int c = b; c <= 5; ++c) {
                std::snprintf(name, sizeof name, "K%c%c%cvK", L[a], L[b], L[c]);
                registerTable(name);
            }
    for (int a = 1; a <= 5; ++a)
        for (int b = a; b <= 5; ++b)
            for (int c = a; c <= 5; ++c)
                for (int d = (c == a ? b : c); d <= 5; ++d) {
                    std::snprintf(name, sizeof name, "K%c%cvK%c%c", L[a], L[b], L[c], L[d]);
                    registerTable(name);
                }
    for (int a = 1; a <= 5; ++a)
        for (int b = a; b <= 5; ++b)
            for (int c = b; c <= 5; ++c)
                for (int d = 1; d <= 5; ++d) {
                    std::snprintf(name, sizeof name, "K%c%c%cvK%c", L[a], L[b], L[c], L[d]);
                    registerTable(name);
                }
    for (int a = 1; a <= 5; ++a)
        for (int b = a; b <= 5; ++b)
            for (int c = b; c <= 5; ++c)
                for (int d = c; d <= 5; ++d) {
                    std::snprintf(name, sizeof name, "K%c%c%c%cvK", L[a], L[b], L[c], L[d]);
                    registerTable(name);
                }

    engineMessage("Found %d tablebases.\n", pieceTableCount + pawnTableCount);
    buildIndexTables();
}

// Failures print one line and give null, so that the probe fails and the
// engine goes on instead of ending the game. POSIX maps in one call: a file
// whose size cannot be read prints the mapping-object text, a failed mmap
// the view text.
const std::uint8_t* mapTableFile(const char* path, std::uint64_t& size) {
    // Set before anything can fail, so the caller finds 0 beside a null result.
    size = 0;
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        engineMessage("Could not open %s for reading.\n", path);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        engineMessage("CreateFileMapping() failed.\n");
        return nullptr;
    }
    size = std::uint64_t(st.st_size);
    // An empty file cannot be mapped; it gets a mapping of no bytes, which
    // the loaders then reject as corrupted.
    static const std::uint8_t emptyFile[8] = {};
    // The static buffer stands in for the mapping. It is counted like a real one, so that
    // unmapTableFile can lower the count in every case.
    if (size == 0) {
        ::close(fd);
        ++tbMappedFiles;
        return emptyFile;
    }
    // The mapping outlives the descriptor, which can be closed straight away whether or not the
    // call succeeded.
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) {
        size = 0;
        engineMessage("MapViewOfFile() failed.\n");
        return nullptr;
    }
    ++tbMappedFiles;
    return static_cast<const std::uint8_t*>(base);
}

// The size must be the one mapTableFile returned: munmap needs the length, and 0 marks the static
// buffer, which was never mapped and must not be unmapped.
void unmapTableFile(const std::uint8_t* base, std::uint64_t size) {
    if (!base) return;
    --tbMappedFiles;
    if (size == 0) return;
    ::munmap(const_cast<std::uint8_t*>(base), size);
}

}  // namespace vendolino
