// Fuzz target: the opening book on arbitrary book files. The input is the
// whole book file; a few positions are looked up, listed and given a book
// move. Lookups stay inside the caller's list, return only entries of the
// key asked for, and a move handed out is always legal.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/position.h"
#include "book/book.h"
#include "config/params.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vendolino;
using vendolino::fuzz::check;

namespace {

// Positions that real books hold, and two that need the rewriting of
// castling entries and promotion letters.
const char* const Positions[] = {
    nullptr,  // the initial position
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
    "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2",
    "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1",
    "8/P5k1/8/8/8/8/6p1/K7 w - - 0 1",
};

std::uint64_t bigEndian64(const std::uint8_t* b) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | b[i];
    return v;
}

void lookup(const char* file, std::uint64_t key) {
    BookEntry list[MAX_BOOK_MOVES + 1];
    std::memset(list, 0, sizeof list);
    int count = -1;
    if (!bookLookup(file, key, list, count)) return;
    check(count >= 0 && count <= MAX_BOOK_MOVES + 1, "book entry count out of range");
    check(list[MAX_BOOK_MOVES].key == 0, "bookLookup wrote past its list");
    for (int i = 0; i < count && i < MAX_BOOK_MOVES; ++i)
        check(list[i].key == key, "bookLookup returned an entry of another key");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initAttackTables();
    std::freopen("/dev/null", "w", stdout);
    engineParams.RandBook = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = vendolino::fuzz::writeScratch("book.bin", data, size);

    for (const char* fen : Positions) {
        setStartPosition();
        if (fen) check(loadFen(fen) == 1, "a book test position was refused");
        lookup(path.c_str(), polyglotKey());
        bookShow(path.c_str());
        for (int round = 0; round < 2; ++round) {
            engineParams.RandBook = round;
            char text[6];
            std::memset(text, 'x', sizeof text);
            if (bookMove(path.c_str(), text) == 0) {
                check(std::memchr(text, '\0', sizeof text) != nullptr, "book move text not terminated");
                check(parseAndMakeMove(text) == 1, "the book handed out an illegal move");
            }
        }
    }
    // Keys the file itself holds: its first and last entries.
    if (size >= 16) {
        lookup(path.c_str(), bigEndian64(data));
        lookup(path.c_str(), bigEndian64(data + (size / 16 - 1) * 16));
    }
    return 0;
}
