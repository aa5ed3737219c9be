// Standard algebraic notation: reading a move text against the legal moves
// of the current position, and writing one.
#include "board/san.h"

#include <cstring>

#include "board/makemove.h"
#include "board/position.h"

namespace vendolino {

namespace {

constexpr int LEGAL_ROOM = MAX_CAPTURES + MAX_QUIETS;

// A legal move as a game score describes it: real squares, white at the
// bottom.
struct MoveFacts {
    int piece;
    int from, to;
    int promotion;
    int castleWing;  // 1 short, 0 long, -1 not a castling move
    bool capture;
};

MoveFacts factsOf(Mossa m) {
    const int type = moveType(m);
    const int flip = blackToMove(currentPosition) ? 56 : 0;
    MoveFacts f;
    f.piece = type & 7;
    f.from = (moveFrom(m) & 63) ^ flip;
    f.to = (moveTo(m) & 63) ^ flip;
    f.promotion = movePromotion(m) & 7;
    f.castleWing = type == MT_CASTLE_SHORT ? 1 : type == MT_CASTLE_LONG ? 0 : -1;
    f.capture = (type & 8) != 0;
    return f;
}

int pieceOfLetter(char c) {
    switch (c) {
    case 'P': return PAWN;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return EMPTY;
    }
}

int promotionOfLetter(char c) {
    switch (c) {
    case 'N': case 'n': return KNIGHT;
    case 'B': case 'b': return BISHOP;
    case 'R': case 'r': return ROOK;
    case 'Q': case 'q': return QUEEN;
    default: return EMPTY;
    }
}

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// The castling wing text names (O-O, 0-0, o-o; three letters long), or -1.
int castlingWingOf(const char* t) {
    auto castleChar = [](char c) { return c == 'O' || c == '0' || c == 'o'; };
    if (!castleChar(t[0]) || t[1] != '-' || !castleChar(t[2])) return -1;
    if (t[3] == '\0') return 1;
    if (t[3] == '-' && castleChar(t[4]) && t[5] == '\0') return 0;
    return -1;
}

// What a move text asks for; -1 where it leaves a field open (the piece
// too, for coordinates such as g1f3).
struct SanShape {
    int piece = PAWN;
    int fromFile = -1, fromRank = -1;
    int toFile = -1, toRank = -1;
    int promotion = EMPTY;
    int castleWing = -1;
};

bool readShape(const char* text, SanShape& s) {
    char t[16];
    std::size_t n = std::strlen(text);
    if (n == 0 || n >= sizeof t) return false;
    std::memcpy(t, text, n + 1);
    // Check, mate and the move's own assessment marks.
    while (n > 0 && std::strchr("+#!?", t[n - 1])) t[--n] = '\0';
    if (n == 0) return false;
    s.castleWing = castlingWingOf(t);
    if (s.castleWing >= 0) {
        s.piece = KING;
        return true;
    }
    // Coordinates (g1f3, e7e8q): the piece is the one on the first square.
    if (isFile(t[0]) && isRank(t[1]) && isFile(t[2]) && isRank(t[3]) &&
        (t[4] == '\0' || (promotionOfLetter(t[4]) && t[5] == '\0'))) {
        s.piece = -1;
        s.fromFile = t[0] - 'a';
        s.fromRank = t[1] - '1';
        s.toFile = t[2] - 'a';
        s.toRank = t[3] - '1';
        s.promotion = t[4] ? promotionOfLetter(t[4]) : EMPTY;
        return true;
    }
    const char* c = t;
    if (pieceOfLetter(*c) != EMPTY) s.piece = pieceOfLetter(*c++);
    // The squares' letters and digits, capture and move marks dropped, and
    // the promotion at the end.
    char squares[8];
    int k = 0;
    for (; *c; ++c) {
        if (*c == 'x' || *c == ':' || *c == '-') continue;
        if (isFile(*c) || isRank(*c)) {
            if (k == int(sizeof squares)) return false;
            squares[k++] = *c;
            continue;
        }
        // =Q, Q, or a lower-case letter after the last rank.
        const bool afterRank = k > 0 && isRank(squares[k - 1]);
        const char* letter = *c == '=' ? c + 1 : c;
        if (s.piece != PAWN || !afterRank || !promotionOfLetter(*letter) || letter[1] != '\0') return false;
        s.promotion = promotionOfLetter(*letter);
        break;
    }
    if (k >= 2 && isFile(squares[k - 2]) && isRank(squares[k - 1])) {
        s.toFile = squares[k - 2] - 'a';
        s.toRank = squares[k - 1] - '1';
        k -= 2;
    } else if (k == 2 && s.piece == PAWN && isFile(squares[0]) && isFile(squares[1])) {
        // exd: a pawn capture with the target's rank left out.
        s.fromFile = squares[0] - 'a';
        s.toFile = squares[1] - 'a';
        return s.fromFile != s.toFile;
    } else {
        return false;
    }
    if (k > 2) return false;
    for (int i = 0; i < k; ++i) {
        if (isFile(squares[i]) && s.fromFile < 0 && s.fromRank < 0)
            s.fromFile = squares[i] - 'a';
        else if (isRank(squares[i]) && s.fromRank < 0)
            s.fromRank = squares[i] - '1';
        else
            return false;
    }
    // A pawn without a file of its own moves along its target's file.
    if (s.piece == PAWN && s.fromFile < 0) s.fromFile = s.toFile;
    return true;
}

bool fits(const SanShape& s, const MoveFacts& f) {
    if (s.castleWing >= 0) return f.castleWing == s.castleWing;
    if (s.piece >= 0 && (f.castleWing >= 0 || f.piece != s.piece)) return false;
    if (s.toFile >= 0 && f.to % 8 != s.toFile) return false;
    if (s.toRank >= 0 && f.to / 8 != s.toRank) return false;
    if (s.fromFile >= 0 && f.from % 8 != s.fromFile) return false;
    if (s.fromRank >= 0 && f.from / 8 != s.fromRank) return false;
    // A pawn reaching the last rank must say what it becomes.
    return f.promotion == s.promotion;
}

}  // namespace

SanResult readSan(const char* text, Mossa& move) {
    SanShape shape;
    if (!text || !readShape(text, shape)) return SAN_MALFORMED;
    Mossa legal[LEGAL_ROOM];
    int count = 0;
    genLegalMoves(legal, count);
    int found = 0;
    for (int i = 0; i < count; ++i) {
        if (!fits(shape, factsOf(legal[i]))) continue;
        if (found++ == 0) move = legal[i];
    }
    return found == 0 ? SAN_ILLEGAL : found > 1 ? SAN_AMBIGUOUS : SAN_OK;
}

void writeSan(Mossa m, char* text) {
    static constexpr char Letters[8] = {' ', 'P', 'N', 'B', 'R', 'Q', 'K', ' '};
    const MoveFacts f = factsOf(m);
    int n = 0;
    if (f.castleWing >= 0) {
        std::memcpy(text, f.castleWing ? "O-O" : "O-O-O", f.castleWing ? 3 : 5);
        n = f.castleWing ? 3 : 5;
    } else {
        if (f.piece == PAWN) {
            if (f.capture) text[n++] = char('a' + f.from % 8);
        } else {
            text[n++] = Letters[f.piece];
            // Another piece of the kind reaching the same square: the file
            // when it tells them apart, else the rank, else both.
            Mossa legal[LEGAL_ROOM];
            int count = 0;
            genLegalMoves(legal, count);
            bool rival = false, sameFile = false, sameRank = false;
            for (int i = 0; i < count; ++i) {
                const MoveFacts o = factsOf(legal[i]);
                if (legal[i] == m || o.piece != f.piece || o.to != f.to || o.castleWing >= 0) continue;
                rival = true;
                sameFile |= o.from % 8 == f.from % 8;
                sameRank |= o.from / 8 == f.from / 8;
            }
            if (rival && (!sameFile || sameRank)) text[n++] = char('a' + f.from % 8);
            if (rival && sameFile) text[n++] = char('1' + f.from / 8);
        }
        if (f.capture) text[n++] = 'x';
        text[n++] = char('a' + f.to % 8);
        text[n++] = char('1' + f.to / 8);
        if (f.promotion) {
            text[n++] = '=';
            text[n++] = Letters[f.promotion];
        }
    }
    makeMove(gameStack, m);
    if (checkers()) {
        Mossa replies[LEGAL_ROOM];
        int count = 0;
        genLegalMoves(replies, count);
        text[n++] = count == 0 ? '#' : '+';
    }
    takeBack(gameStack);
    text[n] = '\0';
}

}  // namespace vendolino
