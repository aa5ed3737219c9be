// The PGN reader and writer.
#include "frontend/pgn.h"

#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/san.h"

namespace vendolino {

namespace {

// Reads PGN text into PgnGame records, replays a game on the engine's board and writes it back as
// text. The Lexer cuts the text into tokens, and readPgn gathers them until a result, a new tag
// section or the end of the text closes the game. Reading does not check moves: they stay as
// written until replayGame resolves them against the position and fills in their move field.
// Variations are kept as plain text and are not replayed.
constexpr int WRAP_COLUMN = 79;

enum TokenKind { TOKEN_END, TOKEN_TAG, TOKEN_COMMENT, TOKEN_OPEN, TOKEN_CLOSE, TOKEN_NAG, TOKEN_NUMBER,
                 TOKEN_RESULT, TOKEN_MOVE };

struct Token {
    // The default is what next() returns at the end of the text, so an untouched token stops the
    // reader's loops.
    TokenKind kind = TOKEN_END;
    std::string text;   // the move, comment, tag name, number or result
    std::string value;  // a tag's value
    std::vector<int> nags;  // a move's !/? suffix
    int number = 0;     // a NAG's or a move number's value
    bool blackNumber = false;  // a move number written with three dots
    int line = 0;
};

bool symbolChar(char c) {
    // The punctuation lets "O-O", "e8=Q+" and "1/2-1/2" each come out as one symbol.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("_+#=:-/", c) != nullptr;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The NAG of a suffix (! 1, ? 2, !! 3, ?? 4, !? 5, ?! 6), or 0.
int suffixNag(const std::string& s) {
    static constexpr const char* Suffixes[] = {"!", "?", "!!", "??", "!?", "?!"};
    for (int i = 0; i < 6; ++i)
        if (s == Suffixes[i]) return i + 1;
    return 0;
}

// Whitespace runs as single blanks, none at the ends.
std::string squeezed(const std::string& s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // The blank is held back until another character is kept, which drops it at both ends:
            // "  a \n b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

class Lexer {
public:
    explicit Lexer(const std::string& text) : s_(text) {
        if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) i_ = 3;
    }

    Token next() {
        for (;;) {
            skipBlanks();
            Token t;
            // Taken after the blanks are skipped, so it is the line the token starts on.
            t.line = line_;
            if (i_ >= s_.size()) return t;
            const char c = s_[i_];
            // Elsewhere in a line '%' is no escape and falls through to the skipped bytes below.
            if (c == '%' && atLineStart()) {
                skipToLineEnd();
                continue;
            }
            if (c == ';') {
                ++i_;
                const std::size_t from = i_;
                skipToLineEnd();
                t.kind = TOKEN_COMMENT;
                t.text = squeezed(s_.substr(from, i_ - from));
                return t;
            }
            if (c == '{') {
                // Brace comments do not nest and may span lines, hence the line count inside the
                // scan. Without a closing brace the comment runs to the end of the text.
                const std::size_t from = ++i_;
                while (i_ < s_.size() && s_[i_] != '}') countLine(s_[i_++]);
                t.kind = TOKEN_COMMENT;
                t.text = squeezed(s_.substr(from, i_ - from));
                if (i_ < s_.size()) ++i_;
                return t;
            }
            if (c == '[') return tag(t);
            if (c == '(' || c == ')') {
                ++i_;
                t.kind = c == '(' ? TOKEN_OPEN : TOKEN_CLOSE;
                return t;
            }
            if (c == '$') {
                ++i_;
                t.kind = TOKEN_NAG;
                while (i_ < s_.size() && digit(s_[i_])) t.number = t.number * 10 + (s_[i_++] - '0');
                return t;
            }
            if (c == '*') {
                ++i_;
                t.kind = TOKEN_RESULT;
                t.text = "*";
                return t;
            }
            if (c == '!' || c == '?') {
                t.kind = TOKEN_NAG;
                t.number = suffixNag(suffix());
                // suffix() has already consumed the whole run, so an unknown one such as "!!!" is
                // dropped and the loop still moves on.
                if (t.number == 0) continue;
                return t;
            }
            if (symbolChar(c)) return symbol(t);
            ++i_;  // a byte no PGN token starts with
        }
    }

private:
    void countLine(char c) {
        if (c == '\n') ++line_;
    }
    // Dots count as blanks, so "1. ... e5" yields the number and the move with nothing between
    // them.
    void skipBlanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n' ||
                                  s_[i_] == '.'))
            countLine(s_[i_++]);
    }
    bool atLineStart() const { return i_ == 0 || s_[i_ - 1] == '\n'; }
    // Stops on the newline without passing it; skipBlanks then counts it, which keeps line_ right.
    void skipToLineEnd() {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
    }
    std::string suffix() {
        const std::size_t from = i_;
        while (i_ < s_.size() && (s_[i_] == '!' || s_[i_] == '?')) ++i_;
        return s_.substr(from, i_ - from);
    }

    // [Name "value"], with \" and \\ in the value.
    Token& tag(Token& t) {
        ++i_;
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
        const std::size_t from = i_;
        while (i_ < s_.size() && symbolChar(s_[i_])) ++i_;
        t.text = s_.substr(from, i_ - from);
        while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != ']' && s_[i_] != '\n') ++i_;
        if (i_ < s_.size() && s_[i_] == '"') {
            // An unescaped newline ends the value as a quote does, so a missing quote does not
            // swallow the tags below.
            for (++i_; i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\n'; ++i_) {
                // Steps over the backslash so that the character after it is taken literally, even
                // a quote. A backslash that ends the text is kept.
                if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
                t.value += s_[i_];
            }
        }
        while (i_ < s_.size() && s_[i_] != ']' && s_[i_] != '\n') ++i_;
        if (i_ < s_.size() && s_[i_] == ']') ++i_;
        t.kind = TOKEN_TAG;
        return t;
    }

    // A move number (digits and dots), a result, or a move with its suffix.
    Token& symbol(Token& t) {
        const std::size_t from = i_;
        while (i_ < s_.size() && digit(s_[i_])) ++i_;
        // Digits make a move number only when no symbol character follows. "12." is a number, but
        // in "1-0" the '-' sends the scan on to the result test.
        if (i_ > from && (i_ == s_.size() || !symbolChar(s_[i_]))) {
            t.kind = TOKEN_NUMBER;
            t.number = std::atoi(s_.substr(from, i_ - from).c_str());
            std::size_t dots = 0;
            while (i_ < s_.size() && s_[i_] == '.') ++i_, ++dots;
            t.blackNumber = dots >= 3;
            return t;
        }
        while (i_ < s_.size() && symbolChar(s_[i_])) ++i_;
        // from still marks the first digit, so digits passed by the number test belong to the
        // text.
        t.text = s_.substr(from, i_ - from);
        if (t.text == "1-0" || t.text == "0-1" || t.text == "1/2-1/2") {
            t.kind = TOKEN_RESULT;
            return t;
        }
        // Whatever is left counts as a move, even a word that is none; readSan judges it during
        // replay.
        t.kind = TOKEN_MOVE;
        if (i_ < s_.size() && (s_[i_] == '!' || s_[i_] == '?')) {
            const int nag = suffixNag(suffix());
            if (nag) t.nags.push_back(nag);
        }
        return t;
    }

    // A reference, so the text must outlive the lexer.
    const std::string& s_;
    std::size_t i_ = 0;
    int line_ = 1;
};

// The text of a token inside a variation, as the writer puts it back.
std::string tokenText(const Token& t) {
    switch (t.kind) {
    case TOKEN_COMMENT: return "{" + t.text + "}";
    case TOKEN_OPEN: return "(";
    case TOKEN_CLOSE: return ")";
    case TOKEN_NAG: return "$" + std::to_string(t.number);
    case TOKEN_NUMBER: return std::to_string(t.number) + (t.blackNumber ? "..." : ".");
    // The suffix comes back in numeric form: "Nf3!?" is written as "Nf3 $5".
    case TOKEN_MOVE: {
        std::string s = t.text;
        for (int nag : t.nags) s += " $" + std::to_string(nag);
        return s;
    }
    default: return t.text;
    }
}

// The FEN tag's side to move and move number (White and 1 without one).
void firstMove(const PgnGame& game, int& number, bool& black) {
    number = 1;
    black = false;
    const std::string* fen = tagValue(game, "FEN");
    if (!fen) return;
    int field = 0;
    std::size_t i = 0;
    while (i < fen->size()) {
        while (i < fen->size() && (*fen)[i] == ' ') ++i;
        const std::size_t from = i;
        while (i < fen->size() && (*fen)[i] != ' ') ++i;
        // Trailing blanks leave an empty field, which ends the scan.
        if (i == from) break;
        const std::string word = fen->substr(from, i - from);
        if (field == 1) black = word == "b";
        // Fields count from 0: 1 is the side to move, 5 the full move number. A missing, zero or
        // non-numeric number leaves the default 1.
        if (field == 5 && std::atoi(word.c_str()) > 0) number = std::atoi(word.c_str());
        ++field;
    }
}

// Undoes what Lexer::tag does to backslashes, so a value with quotes reads back the same.
std::string escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::vector<PgnGame> readPgn(const std::string& text) {
    std::vector<PgnGame> games;
    Lexer lexer(text);
    PgnGame game;
    bool open = false;  // the game has a tag or a move
    auto finish = [&] {
        // Lets finish() be called freely: after a result token, the call at the end of the text
        // adds no empty game.
        if (!open) return;
        game.number = int(games.size()) + 1;
        games.push_back(std::move(game));
        // The moved-from game is replaced before reuse, as its members hold unspecified contents.
        game = PgnGame();
        open = false;
    };
    for (Token t = lexer.next(); t.kind != TOKEN_END; t = lexer.next()) {
        // Follows the tokens until one opens the game, so stray ones before it do not fix the line
        // number.
        if (!open) game.line = t.line;
        switch (t.kind) {
        case TOKEN_TAG:
            if (t.text.empty()) break;  // a stray bracket
            // Tags after move text begin the next game.
            if (!game.moves.empty() || !game.leadComments.empty()) finish();
            // finish() may just have started a fresh game, whose line is not set yet.
            if (!open) game.line = t.line;
            open = true;
            game.tags.emplace_back(t.text, t.value);
            break;
        case TOKEN_COMMENT:
            open = true;
            if (game.moves.empty())
                game.leadComments.push_back(t.text);
            else
                game.moves.back().comments.push_back(t.text);
            break;
        case TOKEN_OPEN: {
            // The variation's tokens up to its closing parenthesis.
            std::string body;
            // Starts at 1 for the parenthesis already read. Inner ones are kept as text: "(1. e4
            // (1. d4) e5)" gives the body "1. e4 ( 1. d4 ) e5".
            int depth = 1;
            for (Token v = lexer.next(); v.kind != TOKEN_END; v = lexer.next()) {
                if (v.kind == TOKEN_OPEN) ++depth;
                // An inner closing parenthesis lowers the depth but not to 0, so it falls through
                // and is added to the body.
                if (v.kind == TOKEN_CLOSE && --depth == 0) break;
                if (v.kind == TOKEN_TAG) continue;
                if (!body.empty()) body += ' ';
                body += tokenText(v);
            }
            // A variation needs a move to hang on; one before the first move is read and dropped.
            if (!game.moves.empty() && !body.empty()) game.moves.back().variations.push_back(body);
            break;
        }
        case TOKEN_CLOSE: break;
        case TOKEN_NAG:
            // Drops a NAG before the first move, and number 0, which is also what a "$" without
            // digits gives.
            if (!game.moves.empty() && t.number > 0) game.moves.back().nags.push_back(t.number);
            break;
        // The number itself is not stored; the writer works numbers out again from the ply.
        case TOKEN_NUMBER: open = true; break;
        case TOKEN_RESULT:
            game.result = t.text;
            open = true;
            // Closing here lets the next game start without tags.
            finish();
            break;
        case TOKEN_MOVE: {
            open = true;
            PgnMove m;
            m.san = t.text;
            m.nags = t.nags;
            game.moves.push_back(std::move(m));
            break;
        }
        case TOKEN_END: break;
        }
    }
    // Closes a last game that has no result token.
    finish();
    return games;
}

// The first tag of that name wins. The pointer goes into game.tags, so adding a tag may invalidate
// it.
const std::string* tagValue(const PgnGame& game, const char* name) {
    for (const auto& tag : game.tags)
        if (tag.first == name) return &tag.second;
    return nullptr;
}

void setTag(PgnGame& game, const std::string& name, const std::string& value) {
    // Replaces the first match, the same one tagValue returns, and keeps its place in the order.
    for (auto& tag : game.tags)
        if (tag.first == name) {
            tag.second = value;
            return;
        }
    game.tags.emplace_back(name, value);
}

std::string moveNumberText(const PgnGame& game, int ply) {
    int number = 1;
    bool black = false;
    firstMove(game, number, black);
    // Half-moves counted from White's move of the first number. With Black to move at move 10, ply
    // 0 gives half 1 and "10...", ply 1 gives half 2 and "11.".
    const int half = ply + (black ? 1 : 0);
    return std::to_string(number + half / 2) + (half % 2 ? "..." : ".");
}

std::string gameName(const PgnGame& game) {
    const std::string* white = tagValue(game, "White");
    const std::string* black = tagValue(game, "Black");
    return "game " + std::to_string(game.number) + " (" + (white ? *white : "?") + " - " +
           (black ? *black : "?") + ")";
}

int replayGame(PgnGame& game, std::string& error) {
    error.clear();
    // Replaces the engine's current position, and the caller finds the board after the last move
    // made. It is also the position for a game without a FEN tag.
    setStartPosition();
    const std::string* fen = tagValue(game, "FEN");
    if (fen && !loadFen(fen->c_str())) {
        error = gameName(game) + ": the FEN tag is not a position the engine can play";
        return 0;
    }
    int made = 0;
    for (PgnMove& m : game.moves) {
        // Read against the position reached so far, so the moves have to be made in order.
        const SanResult r = readSan(m.san.c_str(), m.move);
        if (r != SAN_OK) {
            // Indexed by the SanResult value, so the texts must stay in that enum's order, with
            // SAN_OK first.
            static constexpr const char* Why[] = {"", "not a move", "illegal move", "ambiguous move"};
            // made is also the ply of the failing move, which gives its number.
            error = gameName(game) + ", move " + moveNumberText(game, made) + " " + m.san + ": " + Why[r];
            return made;
        }
        makeRoomForGameMove();
        makeMove(gameStack, m.move);
        ++made;
    }
    return made;
}

std::string writePgn(const PgnGame& game) {
    static constexpr const char* Roster[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
    static constexpr const char* Unknown[] = {"?", "?", "????.??.??", "?", "?", "?", ""};
    std::string out;
    for (int i = 0; i < 7; ++i) {
        const std::string* v = tagValue(game, Roster[i]);
        // The result comes from game.result, not from a Result tag, so the tag written agrees with
        // the end of the move text.
        const std::string value = i == 6 ? game.result : v ? *v : Unknown[i];
        out += std::string("[") + Roster[i] + " \"" + escaped(value) + "\"]\n";
    }
    for (const auto& tag : game.tags) {
        bool roster = false;
        for (const char* r : Roster) roster |= tag.first == r;
        // Roster tags are already out; the others follow in their stored order.
        if (!roster) out += "[" + tag.first + " \"" + escaped(tag.second) + "\"]\n";
    }
    out += '\n';

    // The move text as words, wrapped.
    std::vector<std::string> words;
    // Splitting at blanks lets long comments and variations wrap between their words; runs of
    // blanks make no empty words.
    auto add = [&words](const std::string& text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t end = text.find(' ', i);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            if (stop > i) words.push_back(text.substr(i, stop - i));
            i = stop + 1;
        }
    };
    for (const std::string& c : game.leadComments) add("{" + c + "}");
    // Starts true so that a game beginning with Black's move still gets its number.
    bool numberDue = true;
    for (std::size_t ply = 0; ply < game.moves.size(); ++ply) {
        const PgnMove& m = game.moves[ply];
        const std::string number = moveNumberText(game, int(ply));
        // "12." has a digit before the last dot, "12..." has another dot. The text has at least a
        // digit and a dot, so size() - 2 is in range.
        const bool whiteMove = number.back() == '.' && number[number.size() - 2] != '.';
        if (whiteMove || numberDue) add(number);
        add(m.san);
        for (int nag : m.nags) add("$" + std::to_string(nag));
        for (const std::string& c : m.comments) add("{" + c + "}");
        for (const std::string& v : m.variations) add("(" + v + ")");
        // After a comment or variation Black's move needs its number repeated, as in "12... Nf6".
        numberDue = !m.comments.empty() || !m.variations.empty();
    }
    add(game.result);
    // Characters on the current line. At column 75 a 3-letter word and its blank reach 79 and fit,
    // while a 4-letter word starts a new line. A word too long for any line is not split.
    std::size_t column = 0;
    for (const std::string& w : words) {
        // A line must not begin with '%', which would make it an escape line.
        if (column > 0 && column + 1 + w.size() > WRAP_COLUMN && w[0] != '%') {
            out += '\n';
            column = 0;
        }
        if (column > 0) {
            out += ' ';
            ++column;
        }
        out += w;
        column += w.size();
    }
    // Ends the last line and adds an empty one, so that games written one after another stay
    // apart.
    out += "\n\n";
    return out;
}

}  // namespace vendolino
