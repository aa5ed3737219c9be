// The annotated game: each position of a game searched for two lines, each
// move marked by what it cost the mover's winning chance, the evaluation
// graph drawn. The command line's and the console's annotate commands.
#pragma once

#include <string>
#include <vector>

#include "frontend/pgn.h"

namespace vendolino {

// The drops of the mover's winning chance, in per mille of the chance, at
// which a move is an inaccuracy (?!), a mistake (?) and a blunder (??).
constexpr int INACCURACY_DROP = 100;
constexpr int MISTAKE_DROP = 200;
constexpr int BLUNDER_DROP = 300;
// Scores beyond this many centipawns (and mates) count as this many in the
// average centipawn loss.
constexpr int LOSS_CAP = 1000;
// Plies of the engine's line given for a mistake or a blunder.
constexpr int VARIATION_PLIES = 8;

struct AnnotateSettings {
    int moveTimeMs = 500;  // per position, unless depth is given
    int depth = 0;
    int threads = 1;
    std::string out;       // empty: standard output
    std::string svg;       // the first game's graph
    std::string svgDir;    // each game's graph, game-<n>.svg
    std::string input;
};

// What the annotation found for one move of the main line.
struct MoveVerdict {
    int whiteScore;   // the evaluation after the move, White's view, search units
    int drop;         // the mover's winning chance lost, per mille
    int loss;         // centipawns lost, capped at LOSS_CAP
    int mark;         // 0, 6 (?!), 2 (?) or 4 (??): the NAG
};

// The graph of one annotated game: the evaluation before the first move and
// after each move, White's view, and each move's NAG (0 when unmarked).
struct EvalGraph {
    std::string title;
    int firstPly = 0;                 // 1 when Black makes the game's first move
    int firstMoveNumber = 1;          // the number of the game's first move
    std::vector<int> whiteScores;     // moves + 1 entries
    std::vector<int> marks;           // moves entries
};

// Reads the arguments after "annotate" (argv-like words); false with a
// message in error for one not understood.
bool readAnnotateArguments(const std::vector<std::string>& words, AnnotateSettings& s, std::string& error);

// Annotates every game of settings.input. Returns the exit status: 0, 1 when
// a game could not be read (its error on standard error, the other games
// still annotated) or a file could not be read or written.
int annotateFile(const AnnotateSettings& settings);

// The standalone SVG drawing of a game's graph.
std::string evalGraphSvg(const EvalGraph& graph);

// "[%eval 0.35]" or "[%eval #-3]" for a score of White's view.
std::string evalTag(int whiteScore);

// The command line's annotate, argv after the word.
int annotateCommand(int argc, char** argv);

}  // namespace vendolino
