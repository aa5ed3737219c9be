// Fuzz target: FEN text and coordinate moves. The first line is given to
// loadFen, every further line to parseAndMakeMove. A rejected FEN or move
// leaves the position record as it was; an accepted one leaves a record
// whose key and material score agree with a fresh computation, and every
// legal move of it can be made and taken back.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/values.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vendolino;
using vendolino::fuzz::check;

namespace {

bool sameRecord(const Scacchiera& a, const Scacchiera& b) {
    return a.own == b.own && a.plane1 == b.plane1 && a.plane2 == b.plane2 &&
           a.plane4 == b.plane4 && a.key == b.key && a.castle == b.castle &&
           a.epFile == b.epFile && a.fifty == b.fifty && a.flags == b.flags && a.score == b.score;
}

void checkConsistent(const char* what) {
    check(currentPosition->key == computeKey(), what);
    check(currentPosition->score == easyVal(), what);
}

// Every legal move made and taken back, each one checked.
void walkLegalMoves() {
    Mossa list[MAX_CAPTURES + MAX_QUIETS];
    int count = 0;
    genLegalMoves(list, count);
    check(count >= 0 && count <= MAX_CAPTURES + MAX_QUIETS, "legal move count out of range");
    const Scacchiera before = *currentPosition;
    Scacchiera* const top = currentPosition;
    for (int i = 0; i < count; ++i) {
        makeMove(gameStack, list[i]);
        check(currentPosition == top + 1, "makeMove did not push one record");
        check(!oppKingAttacked(), "a legal move leaves the mover's king attacked");
        checkConsistent("key or score wrong after makeMove");
        takeBack(gameStack);
        check(currentPosition == top && sameRecord(*currentPosition, before),
              "takeBack did not restore the record");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initAttackTables();
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    std::size_t end = text.find('\n');
    const std::string fen = text.substr(0, end);

    setStartPosition();
    const Scacchiera start0 = *currentPosition;
    if (!loadFen(fen.c_str())) {
        check(currentPosition == PositionStack && sameRecord(*currentPosition, start0),
              "a rejected FEN changed the position");
        return 0;
    }
    checkConsistent("key or score wrong after loadFen");
    walkLegalMoves();

    int moves = 0;
    while (end != std::string::npos && moves < 600) {
        start = end + 1;
        end = text.find('\n', start);
        const std::string move = text.substr(start, end == std::string::npos ? end : end - start);
        const Scacchiera before = *currentPosition;
        if (parseAndMakeMove(move.c_str())) {
            ++moves;
            check(!oppKingAttacked(), "an accepted move leaves the mover's king attacked");
            checkConsistent("key or score wrong after parseAndMakeMove");
        } else {
            // A full game history may slide down first; the record stays.
            check(sameRecord(*currentPosition, before), "a rejected move changed the position");
        }
    }
    if (moves) walkLegalMoves();
    return 0;
}
