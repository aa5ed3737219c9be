// FEN input, the board diagram, and coordinate move input and text.
#include "board/fen.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"

namespace vendolino {

namespace {

constexpr int FEN_ROOM = 256;
constexpr int MAX_FIELDS = 6;
constexpr TBB RANKS_1_8 = 0xFF000000000000FFULL;

inline TBB sq(int s) { return TBB(1) << s; }

// Fields are separated by blanks only; a tab or line end belongs to its field.
bool isBlank(char c) { return c == ' '; }

// Placement of white piece `code` (or black, lower case) from a FEN letter;
// 0 for anything else.
int pieceFromLetter(char c, bool& white) {
    static const char letters[] = "pnbrqk";
    white = c >= 'A' && c <= 'Z';
    const char lower = white ? char(c - 'A' + 'a') : c;
    const char* hit = lower ? std::strchr(letters, lower) : nullptr;
    return hit ? int(hit - letters) + 1 : 0;
}

// The placement field into p, in white's view. 0 on a bad description.
int readPlacement(char* field, Scacchiera* p) {
    p->own = p->plane1 = p->plane2 = p->plane4 = 0;
    char* rank = field;
    for (int r = 7; r >= 0; --r) {
        if (!rank) return 0;
        char* slash = std::strchr(rank, '/');
        if (slash) *slash = '\0';
        int file = 0;
        for (const char* c = rank; file < 8; ++c) {
            if (*c == '\0') return 0;
            if (*c >= '1' && *c <= '8') {
                file += *c - '0';
                continue;
            }
            bool white = false;
            const int code = pieceFromLetter(*c, white);
            if (!code) return 0;
            const TBB b = sq(r * 8 + file);
            if (code & 1) p->plane1 |= b;
            if (code & 2) p->plane2 |= b;
            if (code & 4) p->plane4 |= b;
            if (white) p->own |= b;
            ++file;
        }
        rank = slash ? slash + 1 : nullptr;
    }
    return 1;
}

constexpr TBB backRank(int colour) { return colour ? 0xFF00000000000000ULL : 0xFFULL; }

// The castle byte's bit for a right of colour (0 white) on wing (0 long),
// white's rights in the low nibble.
constexpr std::uint8_t rightBit(int colour, int wing) {
    return std::uint8_t((wing ? CASTLE_OWN_SHORT : CASTLE_OWN_LONG) << (colour ? 4 : 0));
}

// The castling field into the castle byte and the setup, for a placement p
// in white's view. 0 on a letter that is not a right or, but for KQkq in
// standard chess, on a right whose king or rook is not on the back rank.
int readCastling(const char* field, const Scacchiera* p, std::uint8_t& castle, CastlingSetup& setup) {
    castle = 0;
    setup = STANDARD_CASTLING;
    if (std::strcmp(field, "-") == 0) return 1;
    for (const char* c = field; *c; ++c) {
        const int colour = *c >= 'A' && *c <= 'Z' ? 0 : 1;
        const char letter = colour ? *c : char(*c - 'A' + 'a');
        const int base = colour ? 56 : 0;
        const TBB side = colour ? opponent(p) : p->own;
        const unsigned rookFiles = unsigned((rooks(p) & side & backRank(colour)) >> base);
        const TBB king = kings(p) & side & backRank(colour);
        const int kingFile = king ? std::countr_zero(king) - base : -1;
        int wing = 0, rookFile = 0;
        if (letter == 'k' || letter == 'q') {
            wing = letter == 'k' ? 1 : 0;
            if (!chess960()) {
                // The king on e and the rook in its corner, or no right.
                rookFile = wing ? 7 : 0;
                if (kingFile != 4 || !(rookFiles & (1u << rookFile))) continue;
            } else {
                if (kingFile < 0) return 0;
                const unsigned beyond = wing ? rookFiles & ~((2u << kingFile) - 1) : rookFiles & ((1u << kingFile) - 1);
                if (!beyond) return 0;
                rookFile = wing ? 31 - std::countl_zero(beyond) : std::countr_zero(beyond);
            }
        } else if (letter >= 'a' && letter <= 'h') {
            rookFile = letter - 'a';
            if (kingFile < 0 || !(rookFiles & (1u << rookFile))) return 0;
            wing = rookFile > kingFile ? 1 : 0;
        } else {
            return 0;
        }
        // Two letters for one wing must name the same rook.
        const std::uint8_t bit = rightBit(colour, wing);
        if ((castle & bit) && setup.rookFile[colour][wing] != rookFile) return 0;
        castle |= bit;
        setup.rookFile[colour][wing] = std::uint8_t(rookFile);
        setup.kingFile[colour] = std::uint8_t(kingFile);
    }
    for (int colour = 0; colour < 2; ++colour)
        for (int wing = 0; wing < 2; ++wing)
            if ((castle & rightBit(colour, wing)) &&
                (setup.kingFile[colour] != 4 || setup.rookFile[colour][wing] != (wing ? 7 : 0)))
                setup.standard = false;
    return 1;
}

// Optional sign and digits; what follows is ignored. -1 for a negative
// value; large values stop at 255, the most the counter holds.
int readHalfmoves(const char* field) {
    const char* c = field;
    bool negative = false;
    if (*c == '+' || *c == '-') negative = *c++ == '-';
    int value = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
        if (value < 1000) value = value * 10 + (*c - '0');
    if (negative && value > 0) return -1;
    return value > 255 ? 255 : value;
}

// Positions the engine cannot play: a side without exactly one king, a pawn
// on the first or last rank, more than eight pawns of one colour. The
// evaluation's tables are indexed by king square and pawn count.
bool playable(const Scacchiera* p) {
    const TBB white = p->own, black = occupied(p) ^ p->own;
    if (std::popcount(kings(p) & white) != 1 || std::popcount(kings(p) & black) != 1) return false;
    if (pawns(p) & RANKS_1_8) return false;
    if (std::popcount(pawns(p) & white) > 8 || std::popcount(pawns(p) & black) > 8) return false;
    return true;
}

// Diagram letters by piece code, + 8 for white.
constexpr char BoardLetters[17] = " pcatdr  PCATDR ";

char BoardTemplate[] =
    "\n\n"
    "  +---+---+---+---+---+---+---+---+\n"
    "8 |   |   |   |   |   |   |   |   |\n"
    "  +---+---+---+---+---+---+---+---+\n"
    "7 |   |   |   |   |   |   |   |   |\n"
    "  +---+---+---+---+---+---+---+---+\n"
    "6 |   |   |   |   |   |   |   |   |\n"
    "  +---+---+---+---+---+---+---+---+\n"
    "5 |   |   |   |   |   |   |   |   |\n"
    "  +---+---+---+---+---+---+---+---+\n"
    "4 |   |   |   |   |   |   |   |   |\n"
    "  +---+---+---+---+---+---+---+---+\n"
    "3 |   |   |   |   |   |   |   |   |\n"
    "  +---+---+---+---+---+---+---+---+\n"
    "2 |   |   |   |   |   |   |   |   |\n"
    "  +---+---+---+---+---+---+---+---+\n"
    "1 |   |   |   |   |   |   |   |   |\n"
    "  +---+---+---+---+---+---+---+---+\n"
    "\n"
    "    A   B   C   D   E   F   G   H\n"
    "\n";
static_assert(sizeof BoardTemplate == 651);

// The castling move of the current position that a king's move text to
// square `to` names: the code's own target (the king's square c1 or g1 in
// the standard setup, the rook's square in others), in Chess960 the rook's
// square, and else the king's target square. 0 for none.
Mossa castlingNamed(int to) {
    MoveList list;
    list.count = 0;
    genPieceQuiet(list);
    const int mover = blackToMove(currentPosition) ? 1 : 0;
    Mossa byTarget = 0;
    for (int i = 0; i < list.count && i < 2; ++i) {
        const Mossa m = list.moves[i];
        const int type = moveType(m);
        if (type != MT_CASTLE_SHORT && type != MT_CASTLE_LONG) continue;
        const int wing = type == MT_CASTLE_SHORT ? 1 : 0;
        if (moveTo(m) == to || (chess960() && to == castlingSetup.rookFile[mover][wing])) return m;
        if (to == (wing ? 6 : 2)) byTarget = m;
    }
    return byTarget;
}

// The castling move of the current position on a wing, or 0.
Mossa castlingOn(int wing) {
    MoveList list;
    list.count = 0;
    genPieceQuiet(list);
    const int type = wing ? MT_CASTLE_SHORT : MT_CASTLE_LONG;
    for (int i = 0; i < list.count && i < 2; ++i)
        if (moveType(list.moves[i]) == type) return list.moves[i];
    return 0;
}

// Make m as a game move; keep it only if the mover's king is safe.
int makeIfLegal(Mossa m) {
    makeRoomForGameMove();
    makeMove(gameStack, m);
    if (oppKingAttacked()) {
        takeBack(gameStack);
        return 0;
    }
    return 1;
}

constexpr char FenLetters[] = " pnbrqk";

}  // namespace

int loadFen(const char* fen) {
    if (!fen) return 0;
    // The copy has room for a 255-character line; a longer text would not
    // fit and is refused rather than cut.
    const std::size_t length = std::strlen(fen);
    if (length >= std::size_t(FEN_ROOM)) return 0;
    char text[FEN_ROOM];
    std::memcpy(text, fen, length + 1);

    // Fields at blanks, runs of blanks counting as one.
    char* fields[MAX_FIELDS] = {};
    int count = 0;
    for (char* c = text; *c && count < MAX_FIELDS;) {
        while (isBlank(*c)) *c++ = '\0';
        if (!*c) break;
        fields[count++] = c;
        while (*c && !isBlank(*c)) ++c;
    }
    if (count < 4) return 0;

    // Side to move.
    bool black;
    if (std::strcmp(fields[1], "w") == 0)
        black = false;
    else if (std::strcmp(fields[1], "b") == 0)
        black = true;
    else
        return 0;

    // Placement, castling, halfmove clock; built aside.
    Scacchiera p{};
    if (!readPlacement(fields[0], &p)) return 0;
    if (!playable(&p)) return 0;
    std::uint8_t castle = 0;
    CastlingSetup setup;
    if (!readCastling(fields[2], &p, castle, setup)) return 0;
    const int halfmoves = count > 4 ? readHalfmoves(fields[4]) : 0;
    if (halfmoves < 0) return 0;
    setup.standardStart = !black && castle == CASTLE_ALL && p.own == 0xFFFFULL && p.plane1 == 0x2CFF00000000FF2CULL &&
                          p.plane2 == 0x7600000000000076ULL && p.plane4 == 0x9900000000000099ULL;
    p.castle = castle;
    p.fifty = std::uint8_t(halfmoves);
    p.flags = 0;
    p.score = 0;

    // Black to move: the record flips once, which sets bit 7 of flags.
    if (black) flipPosition(&p);

    // En passant. A file whose double-pushed pawn is not there, or whose
    // target square is taken, offers no capture and is dropped.
    const char* ep = fields[3];
    p.epFile = EP_NONE;
    if (std::strcmp(ep, "-") != 0) {
        if (ep[0] < 'a' || ep[0] > 'h' || ep[1] != (black ? '3' : '6')) return 0;
        const int file = ep[0] - 'a';
        if ((pawns(&p) & opponent(&p) & sq(32 + file)) && !(occupied(&p) & sq(40 + file)))
            p.epFile = std::uint8_t(file);
    }

    // Key and balance, and the side not to move must not stand in check:
    // its king could be taken, and nothing plays on without a king.
    const Scacchiera saved = *currentPosition;
    *currentPosition = p;
    if (oppKingAttacked()) {
        *currentPosition = saved;
        return 0;
    }
    currentPosition->key = computeKey();
    currentPosition->score = easyVal();
    setCastlingSetup(setup);
    return 1;
}

void writeFen(char* out, int room, bool shredder) {
    Scacchiera p = *currentPosition;
    const bool black = blackToMove(&p);
    if (black) flipPosition(&p);
    char text[128];
    int n = 0;
    for (int r = 7; r >= 0; --r) {
        int gap = 0;
        for (int f = 0; f < 8; ++f) {
            const int s = 8 * r + f;
            const int code = pieceOn(&p, s);
            if (!code) {
                ++gap;
                continue;
            }
            if (gap) text[n++] = char('0' + gap);
            gap = 0;
            const char letter = FenLetters[code];
            text[n++] = (p.own >> s) & 1 ? char(letter - 'a' + 'A') : letter;
        }
        if (gap) text[n++] = char('0' + gap);
        if (r) text[n++] = '/';
    }
    text[n++] = ' ';
    text[n++] = black ? 'b' : 'w';
    text[n++] = ' ';
    const int rightsFrom = n;
    for (int colour = 0; colour < 2; ++colour) {
        const TBB side = colour ? opponent(&p) : p.own;
        const int base = colour ? 56 : 0;
        const unsigned rookFiles = unsigned((rooks(&p) & side & backRank(colour)) >> base);
        for (int wing = 1; wing >= 0; --wing) {
            if (!(p.castle & rightBit(colour, wing))) continue;
            const int file = castlingSetup.rookFile[colour][wing];
            const unsigned outer = wing ? rookFiles & ~((2u << file) - 1) : rookFiles & ((1u << file) - 1);
            char letter = char('a' + file);
            if (!shredder && !outer) letter = wing ? 'k' : 'q';
            text[n++] = colour ? letter : char(letter - 'a' + 'A');
        }
    }
    if (n == rightsFrom) text[n++] = '-';
    text[n] = '\0';
    if (p.epFile == EP_NONE)
        std::snprintf(text + n, sizeof text - std::size_t(n), " - %d 1", int(p.fifty));
    else
        std::snprintf(text + n, sizeof text - std::size_t(n), " %c%c %d 1", 'a' + p.epFile, black ? '3' : '6',
                      int(p.fifty));
    std::snprintf(out, std::size_t(room), "%s", text);
}

void showBoard() {
    Scacchiera p = *currentPosition;
    if (blackToMove(&p)) flipPosition(&p);
    for (int s = 0; s < 64; ++s) {
        const int index = pieceOn(&p, s) + ((p.own >> s) & 1 ? 8 : 0);
        BoardTemplate[42 + 4 * (s % 8) + 72 * (7 - s / 8)] = BoardLetters[index];
    }
    std::printf("%s", BoardTemplate);
    std::fflush(stdout);
}

int parseAndMakeMove(const char* text) {
    Mossa code = 0;
    return parseAndMakeMove(text, code);
}

int parseAndMakeMove(const char* text, Mossa& code) {
    if (!text) return 0;
    if (chess960() && (std::strcmp(text, "O-O") == 0 || std::strcmp(text, "O-O-O") == 0)) {
        const Mossa m = castlingOn(text[3] == '\0' ? 1 : 0);
        if (!m) return 0;
        code = m;
        return makeIfLegal(m);
    }
    // Squares and the promotion letter, each character checked before
    // the next is read.
    if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return 0;
    if (text[2] < 'a' || text[2] > 'h' || text[3] < '1' || text[3] > '8') return 0;
    int promotion = 0;
    switch (text[4]) {
    case '\0':
    case ' ': break;
    case 'n': promotion = KNIGHT; break;
    case 'b': promotion = BISHOP; break;
    case 'r': promotion = ROOK; break;
    case 'q': promotion = QUEEN; break;
    default: return 0;
    }
    int from = (text[0] - 'a') + 8 * (text[1] - '1');
    int to = (text[2] - 'a') + 8 * (text[3] - '1');

    // Into the record's view.
    const Scacchiera* p = currentPosition;
    if (blackToMove(p)) {
        from ^= 56;
        to ^= 56;
    }

    // The piece on from and the first slot holding to.
    if (!((p->own >> from) & 1)) return 0;
    const int piece = pieceOn(p, from);
    const TBB occ = occupied(p), empty = ~occ, opp = occ ^ p->own, target = sq(to);
    int type = 0;
    Mossa castle = 0;
    switch (piece) {
    case KING:
        if (KingAttacks[from] & empty & target)
            type = MT_KING;
        else if (KingAttacks[from] & opp & target)
            type = MT_KING_CAPTURE;
        else if ((castle = castlingNamed(to)) != 0)
            type = moveType(castle);
        break;
    case QUEEN:
        if (queenAttacks(from, occ) & empty & target)
            type = MT_QUEEN;
        else if (queenAttacks(from, occ) & opp & target)
            type = MT_QUEEN_CAPTURE;
        break;
    case ROOK:
        if (rookAttacks(from, occ) & empty & target)
            type = MT_ROOK;
        else if (rookAttacks(from, occ) & opp & target)
            type = MT_ROOK_CAPTURE;
        break;
    case BISHOP:
        if (bishopAttacks(from, occ) & empty & target)
            type = MT_BISHOP;
        else if (bishopAttacks(from, occ) & opp & target)
            type = MT_BISHOP_CAPTURE;
        break;
    case KNIGHT:
        if (KnightAttacks[from] & empty & target)
            type = MT_KNIGHT;
        else if (KnightAttacks[from] & opp & target)
            type = MT_KNIGHT_CAPTURE;
        break;
    case PAWN: {
        TBB pushes = PawnPushes[from] & empty;
        if (pushes && from >= 8 && from < 16) pushes |= PawnDoublePushes[from] & empty;
        if (pushes & target)
            type = promotion ? MT_PROMOTION : MT_PAWN;
        else if (PawnAttacks[from] & opp & target)
            type = promotion ? MT_PROMOTION_CAPTURE : MT_PAWN_CAPTURE;
        else if (p->epFile != EP_NONE && to == 40 + p->epFile && (PawnAttacks[from] & target))
            type = MT_EN_PASSANT;
        break;
    }
    default: break;
    }
    if (!type) return 0;

    // The code; a letter exactly when a pawn reaches the last rank.
    const Mossa m = castle ? castle : makeMossa(type, from, to, promotion);
    code = m;
    const bool promotes = piece == PAWN && to >= 56;
    if (promotes != (promotion != 0)) return 0;

    // Make it; keep it only if the mover's king is safe.
    return makeIfLegal(m);
}

CastlingText castlingText = CASTLING_STANDARD;

void formatMove(Mossa m, bool black, char text[6]) {
    static constexpr char Promotion[8] = {' ', ' ', 'n', 'b', 'r', 'q', ' ', ' '};
    const int type = moveType(m);
    const int from = moveFrom(m) & 63;
    int to = moveTo(m) & 63;
    if ((type == MT_CASTLE_SHORT || type == MT_CASTLE_LONG) && chess960()) {
        const int wing = type == MT_CASTLE_SHORT ? 1 : 0;
        if (castlingText == CASTLING_O_O) {
            std::memcpy(text, wing ? "O-O\0\0" : "O-O-O", 6);
            return;
        }
        to = castlingSetup.rookFile[black ? 1 : 0][wing];
    }
    auto rank = [black](int sq) { return char(black ? '8' - sq / 8 : '1' + sq / 8); };
    text[0] = char('a' + from % 8);
    text[1] = rank(from);
    text[2] = char('a' + to % 8);
    text[3] = rank(to);
    text[4] = Promotion[movePromotion(m) & 7];
    text[5] = '\0';
}

void moveText(Mossa move, char* text) { formatMove(move, blackToMove(currentPosition), text); }

}  // namespace vendolino
