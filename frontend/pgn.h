// Game scores in PGN: the reader (tag pairs, move text in standard
// algebraic notation, comments, NAGs, variations, several games a file),
// the replay of a game's moves on the game stack, and the writer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "board/movegen.h"

namespace vendolino {

// One move of a game's main line and what the file gave with it.
struct PgnMove {
    std::string san;                        // as the file wrote it, suffix marks cut off
    Mossa move = 0;                         // filled by replayGame
    std::vector<int> nags;                  // $n, the !/? suffixes as $1..$6
    std::vector<std::string> comments;      // after the move, braces removed
    std::vector<std::string> variations;    // after the move: each a variation's text without its parentheses
};

struct PgnGame {
    int number = 0;                         // in its file, from 1
    int line = 0;                           // the file's line where it starts
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<std::string> leadComments;  // before the first move
    std::vector<PgnMove> moves;
    std::string result = "*";               // 1-0, 0-1, 1/2-1/2 or *
};

// The games of a file's text, in order. A byte-order mark, CR LF line ends,
// escape lines (%) and rest-of-line comments (;) are taken as real files
// have them.
std::vector<PgnGame> readPgn(const std::string& text);

// A tag's value, or nullptr.
const std::string* tagValue(const PgnGame& game, const char* name);
// Sets a tag, added at the end when it is new.
void setTag(PgnGame& game, const std::string& name, const std::string& value);

// Sets the game's first position (its FEN tag, else the initial position)
// and makes its moves on the game stack, filling each move's code; stops
// at the first move that is not legal. Returns the number of moves made;
// error then says which move failed and why (empty when all were made).
int replayGame(PgnGame& game, std::string& error);

// The move number text of ply (from 0) of the game: "14." for White's move,
// "14..." for Black's, counted from the FEN tag's side and move number.
std::string moveNumberText(const PgnGame& game, int ply);

// "game 3 (White - Black)": how messages name a game.
std::string gameName(const PgnGame& game);

// The game as PGN: the seven standard tags first (filled in where missing)
// and the others in their order, then the move text wrapped before 80
// columns, then a blank line.
std::string writePgn(const PgnGame& game);

}  // namespace vendolino
