// Polyglot opening book: key, bisection lookup in the file, listing and
// move choice. The book is read afresh on every call; nothing stays in memory.
#include "book/book.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/position.h"
#include "book/random64.h"
#include "config/params.h"
#include "config/runtime.h"

namespace vendolino {

namespace {

constexpr int ENTRY_SIZE = 16;
constexpr int RANDOM_CASTLE = 768;
constexpr int RANDOM_EP = 772;
constexpr int RANDOM_TURN = 780;

std::uint64_t readBig(const unsigned char* b, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[i];
    return v;
}

// Entry number index of the file; 0 on a seek or read failure.
int readEntry(std::FILE* f, off_t index, BookEntry& e) {
    unsigned char b[ENTRY_SIZE];
    if (fseeko(f, index * ENTRY_SIZE, SEEK_SET) != 0) return 0;
    if (std::fread(b, 1, ENTRY_SIZE, f) != ENTRY_SIZE) return 0;
    e.key = readBig(b, 8);
    e.move = std::uint16_t(readBig(b + 8, 2));
    e.weight = std::uint16_t(readBig(b + 10, 2));
    e.learn = std::uint32_t(readBig(b + 12, 4));
    return 1;
}

// The file name and the system's reason, as an error message (the xboard
// loop turns these into comment lines: see xboard/game.h).
void printFileError(const char* fileName, int err) {
    engineError("%s: %s\n", fileName, std::strerror(err));
}

}  // namespace

int bookLookup(const char* fileName, std::uint64_t key, BookEntry* list, int& count) {
    count = 0;
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) {
        printFileError(fileName, errno);
        return 0;
    }
    // A file shorter than one entry holds no entry at all.
    if (fseeko(f, -ENTRY_SIZE, SEEK_END) != 0) {
        std::fclose(f);
        return 1;
    }
    const off_t tail = ftello(f);
    if (tail < 0) {
        std::fclose(f);
        return 1;
    }
    off_t first = -1;
    off_t last = tail / ENTRY_SIZE;
    BookEntry candidate;
    if (!readEntry(f, last, candidate)) {
        std::fclose(f);
        return 1;
    }
    // Bisection for the first entry whose key is not below ours.
    while (last - first != 1) {
        const off_t middle = (first + last) / 2;
        BookEntry e;
        if (!readEntry(f, middle, e)) break;
        if (key <= e.key) {
            last = middle;
            candidate = e;
        } else {
            first = middle;
        }
    }
    // The run of entries with this key, in file order.
    if (candidate.key == key) {
        list[count++] = candidate;
        BookEntry e;
        for (off_t i = last + 1; readEntry(f, i, e) && e.key == key; ++i) {
            if (count == MAX_BOOK_MOVES) {
                count = MAX_BOOK_MOVES + 1;
                break;
            }
            list[count++] = e;
        }
    }
    std::fclose(f);
    return 1;
}

std::uint64_t polyglotKey() {
    Scacchiera* p = currentPosition;
    const bool black = blackToMove(p);
    std::uint64_t key = 0;

    // En passant only counts when a pawn of the side to move could take.
    if (p->epFile < EP_NONE) {
        const int file = p->epFile;
        TBB takers = 0;
        if (file > 0) takers |= TBB(1) << (32 + file - 1);
        if (file < 7) takers |= TBB(1) << (32 + file + 1);
        if (takers & pawns(p) & p->own) key ^= Random64[RANDOM_EP + file];
    }

    if (black) flipPosition(p);
    for (TBB occ = occupied(p); occ; occ &= occ - 1) {
        const int sq = std::countr_zero(occ);
        const int code = pieceOn(p, sq);
        const int kind = (p->own >> sq) & 1 ? 2 * code - 1 : 2 * code - 2;
        key ^= Random64[64 * kind + sq];
    }
    if (p->castle & CASTLE_OWN_SHORT) key ^= Random64[RANDOM_CASTLE];
    if (p->castle & CASTLE_OWN_LONG) key ^= Random64[RANDOM_CASTLE + 1];
    if (p->castle & CASTLE_OPP_SHORT) key ^= Random64[RANDOM_CASTLE + 2];
    if (p->castle & CASTLE_OPP_LONG) key ^= Random64[RANDOM_CASTLE + 3];
    if (black) flipPosition(p);
    else key ^= Random64[RANDOM_TURN];
    return key;
}

int bookMoveText(std::uint16_t move, char* text) {
    static const char Promotion[] = " nbrq";
    const int toFile = move & 7, toRank = (move >> 3) & 7;
    const int fromFile = (move >> 6) & 7, fromRank = (move >> 9) & 7;
    const int promotion = (move >> 12) & 7;
    text[0] = char('a' + fromFile);
    text[1] = char('1' + fromRank);
    text[2] = char('a' + toFile);
    text[3] = char('1' + toRank);
    text[4] = promotion > 0 && promotion < 5 ? Promotion[promotion] : '\0';
    text[5] = '\0';
    if (promotion > 4) {
        text[4] = '?';
        return 0;
    }

    // Castling is stored as the king taking its own rook. A rook or queen
    // making the same trip is an ordinary move and keeps its text.
    const int from = fromFile + 8 * fromRank;
    if (from != 4 && from != 60) return 1;
    const Scacchiera* p = currentPosition;
    const int sq = blackToMove(p) ? from ^ 56 : from;
    if (pieceOn(p, sq) != KING) return 1;
    if (std::strcmp(text, "e1h1") == 0) text[2] = 'g';
    else if (std::strcmp(text, "e1a1") == 0) text[2] = 'c';
    else if (std::strcmp(text, "e8h8") == 0) text[2] = 'g';
    else if (std::strcmp(text, "e8a8") == 0) text[2] = 'c';
    return 1;
}

int bookShow(const char* fileName) {
    BookEntry list[MAX_BOOK_MOVES];
    int count = 0;
    const std::uint64_t key = polyglotKey();
    if (!bookLookup(fileName, key, list, count)) return 1;
    if (count > MAX_BOOK_MOVES) {
        std::printf("Too many moves in this position (max=%d)\n", MAX_BOOK_MOVES);
        return 1;
    }
    if (count == 0) {
        std::printf("%016llx: No such key\n", static_cast<unsigned long long>(key));
        return 1;
    }
    std::uint32_t sum = 0;
    for (int i = 0; i < count; ++i) sum += list[i].weight;
    for (int i = 0; i < count; ++i) {
        char text[6];
        bookMoveText(list[i].move, text);
        // All weights 0: every share is shown as 0 rather than 0/0.
        const double share = sum ? double(list[i].weight) / double(sum) * 100.0 : 0.0;
        std::printf("move=%s weight=%5.2f%%\n", text, share);
    }
    return 0;
}

int bookMove(const char* fileName, char* moveText) {
    BookEntry list[MAX_BOOK_MOVES];
    int count = 0;
    moveText[0] = '\0';
    // A Chess960 game, or a position with other castling rooks, takes its
    // moves from the book only when it began at the initial position.
    if ((chess960() || !castlingSetup.standard) && !castlingSetup.standardStart) return 1;
    if (!bookLookup(fileName, polyglotKey(), list, count)) return 1;
    if (count > MAX_BOOK_MOVES) {
        engineMessage("#DEBUG: Too many moves in this position (max=%d)\n", MAX_BOOK_MOVES);
        return 1;
    }
    if (count == 0) return 1;
    int pick = 0;
    if (engineParams.RandBook) {
        std::srand(unsigned(std::time(nullptr)));
        pick = std::rand() % count;
    }
    char text[6];
    // A corrupt or foreign book may name a move that is not legal here;
    // such a move is never handed out.
    if (!bookMoveText(list[pick].move, text)) return 1;
    Mossa code = 0;
    if (!parseAndMakeMove(text, code)) return 1;
    takeBack(gameStack);
    // Castling in the game's own notation (e1h1 or O-O in Chess960).
    const int type = moveType(code);
    if (chess960() && (type == MT_CASTLE_SHORT || type == MT_CASTLE_LONG)) {
        formatMove(code, blackToMove(currentPosition), text);
        if (text[4] == ' ') text[4] = '\0';
    }
    std::memcpy(moveText, text, sizeof text);
    return 0;
}

}  // namespace vendolino
