// Fuzz target: the settings reader on arbitrary file contents. Every
// setting read must land inside its accepted range, every text value must
// be terminated inside its buffer, and the lookups of the reader itself
// must stay inside the buffers they are given.
#include <cstdint>
#include <cstring>
#include <string>

#include "config/minIni.h"
#include "config/params.h"
#include "search/timectl.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vendolino;
using vendolino::fuzz::check;

namespace {

bool terminatedWithin(const char* text, std::size_t size) {
    return std::memchr(text, '\0', size) != nullptr;
}

bool truth(int v) { return v == 0 || v == 1; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const std::string path = vendolino::fuzz::writeScratch("vendolino.ini", data, size);

    std::memset(engineParams.BookFile, 'x', sizeof engineParams.BookFile);
    std::memset(engineParams.SyzygyPath, 'x', sizeof engineParams.SyzygyPath);
    readParams(path.c_str());
    const EngineParams& e = engineParams;
    const TimeControl& t = timeControl;
    check(e.MaxDepth >= 2 && e.MaxDepth <= 64, "MaxDepth out of range");
    check(e.MinDepth >= 1 && e.MinDepth <= 64, "MinDepth out of range");
    check(e.safePly >= 2 && e.safePly <= 64, "safePly out of range");
    check(e.HashSize > 0 && e.PawnHashSize > 0, "table size not above 0");
    check(e.SyzygyMen >= 3 && e.SyzygyMen <= 7, "SyzygyMen out of range");
    check(truth(e.PostThinking) && truth(e.Book) && truth(e.RandBook) && truth(e.Syzygy),
          "a truth value other than 0 or 1");
    check(t.suddenDeath >= 20 && t.suddenDeath <= 40, "SuddenDeath out of range");
    check(t.moreTime >= 5 && t.moreTime <= 15 && t.lessTime >= 5 && t.lessTime <= 15 &&
              t.fastGame >= 5 && t.fastGame <= 15,
          "a TIME setting out of range");
    check(t.fastOpening == 15 || (t.fastOpening >= 35 && t.fastOpening <= 105 &&
                                  t.fastOpening % 7 == 0),
          "FastOpening out of range");
    check(terminatedWithin(e.BookFile, sizeof e.BookFile), "BookFile not terminated");
    check(terminatedWithin(e.SyzygyPath, sizeof e.SyzygyPath), "SyzygyPath not terminated");

    // Small buffers: the value is cut, terminated and counted exactly.
    for (int room = 1; room <= 4; ++room) {
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        const int n = iniGetString("BOOK", "BookFile", "book.bin", buffer, room, path.c_str());
        check(n >= 0 && n < room && std::strlen(buffer) == std::size_t(n) && buffer[room] == 'x',
              "iniGetString wrote outside its buffer or miscounted");
    }
    char dummy = 'x';
    check(iniGetString("BOOK", "BookFile", "d", &dummy, 0, path.c_str()) == 0 && dummy == 'x',
          "iniGetString wrote into a buffer of no bytes");
    return 0;
}
