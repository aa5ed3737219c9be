// The annotated game: the searches of every position, the verdicts on the
// moves, the annotated PGN and the evaluation graph.
#include "frontend/annotate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/san.h"
#include "config/params.h"
#include "config/runtime.h"
#include "eval/wdl.h"
#include "frontend/session.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/think.h"

namespace vendolino {

namespace {

// Turns a PGN file into an annotated one by replaying every readable game twice. The first pass
// searches the position before each move and the one after the last, storing the results as
// PositionFacts. The second pass compares each played move with those facts to get its mark,
// comments and variation, and fills the graph on the way. Both passes work on the global
// currentPosition through gameStack, so helpers that try moves must take them back before
// returning. The moves' codes must be filled by replayGame before annotateGame runs, because both
// passes make moves from them.
constexpr int LEGAL_ROOM = MAX_CAPTURES + MAX_QUIETS;

// The last completed iteration's two lines.
class LinesReporter : public SearchReporter {
public:
    struct Line {
        int score = 0;
        int count = 0;
        Mossa moves[VARIATION_PLIES] = {};
    };
    Line lines[2];
    // 0 until a line completes. lines[1] belongs to the same iteration as lines[0] only while this
    // is 2.
    int lineCount = 0;
    bool forced = false;

    void completedLine(const SearchLine& line) override {
        forced = line.forced;
        const int k = line.lineNumber >= 2 ? 1 : 0;
        if (k == 0) lineCount = 1;
        if (k == 1) lineCount = 2;
        Line& l = lines[k];
        l.score = line.score;
        l.count = int(line.line.count) < VARIATION_PLIES ? int(line.line.count) : VARIATION_PLIES;
        for (int i = 0; i < l.count; ++i) l.moves[i] = line.line.argmove[i];
    }
    void message(const char*) override {}
    void bestMove(Mossa, Mossa) override {}
};

// What the searches found in one position of the game, the mover's view.
struct PositionFacts {
    // Stays 0 for a forced position inside the game until annotateGame's backward loop fills it.
    int score = 0;
    Mossa best = 0;
    // 0 when the search gave no second line; the played move is then scored from the next
    // position.
    Mossa second = 0;
    int secondScore = 0;
    // Read before the move and used for both chances compared in annotateGame, so the drop comes
    // from the scores alone.
    int material = 0;
    bool forced = false;    // one legal move: the score is the next position's
    // Checkmate only: a stalemate leaves this false with a score of 0.
    bool mated = false;
    std::vector<std::string> bestLine;  // the engine's line in move text
};

// A score of the position after a move, seen from before it: negated, a
// mate one ply further away.
int backedUp(int score) {
    // A mate score shrinks by one for each ply of distance. A position already mated scores
    // -MATE_BOUND, which becomes MATE_BOUND - 1 for the side that gave the mate; ordinary scores
    // only change sign.
    const int s = -score;
    return s > MATE_FOUND ? s - 1 : s < -MATE_FOUND ? s + 1 : s;
}

// The mover's winning chance in per mille: a win, and half a draw.
int winningChance(int score, int material) {
    // With win 620 and draw 300 the chance is (1240 + 300) / 2 = 770. Doubling the win first keeps
    // the sum in integers; an odd draw count loses its half point.
    const WinDrawLoss w = wdlOf(score, material);
    return (2 * w.win + w.draw) / 2;
}

// Keeps a single missed mate from swamping the average loss. Falling from 1500 to 300 counts as
// 1000 - 300 = 700, and falling from 1500 to 1100 counts as nothing.
int cappedScore(int score) {
    if (score > LOSS_CAP) return LOSS_CAP;
    if (score < -LOSS_CAP) return -LOSS_CAP;
    return score;
}

// The array must have room for LEGAL_ROOM moves; the count starts at 0 and is filled in by the
// generator.
int legalMoveCount(Mossa* legal) {
    int count = 0;
    genLegalMoves(legal, count);
    return count;
}

// The engine's line from the current position in move text, as far as its
// moves are legal; the position is unchanged afterwards.
std::vector<std::string> lineText(const Mossa* moves, int count) {
    std::vector<std::string> out;
    int made = 0;
    for (int i = 0; i < count; ++i) {
        // Each move is tested in the position its predecessors reached, so the line ends at its
        // first move that does not fit.
        if (!isLegalMove(moves[i])) break;
        char text[12];
        // The text depends on the position before the move, so it is written before the move is
        // made.
        writeSan(moves[i], text);
        out.push_back(text);
        makeMove(gameStack, moves[i]);
        ++made;
    }
    // Takes back exactly the moves made, which may be fewer than count when the line was cut
    // short.
    for (int i = 0; i < made; ++i) takeBack(gameStack);
    return out;
}

// Search the current position for two lines.
void searchPosition(const AnnotateSettings& s, PositionFacts& f) {
    // At full strength, whatever level the settings play at.
    SearchLimits limits = limitsFromSettings();
    limits.strength = FULL_STRENGTH;
    limits.strengthSeed = 0;
    limits.threads = s.threads;
    // The second line gives the runner-up a score from the same search as the best move, so a
    // player who chose it is judged without comparing two searches.
    limits.multiPV = 2;
    // A depth takes precedence over the time per position, which is applied only when the depth is
    // 0.
    if (s.depth > 0)
        limits.depth = s.depth;
    else
        limits.hardMs = s.moveTimeMs;
    LinesReporter reporter;
    think(limits, reporter);
    const LinesReporter::Line& first = reporter.lines[0];
    // If no iteration completed, the reporter's initial values come through: score 0, no best move
    // and an empty line.
    f.score = first.score;
    f.best = first.count > 0 ? first.moves[0] : 0;
    f.bestLine = lineText(first.moves, first.count);
    if (reporter.lineCount == 2 && reporter.lines[1].count > 0) {
        f.second = reporter.lines[1].moves[0];
        f.secondScore = reporter.lines[1].score;
    }
}

// The facts of the current position. A position with one legal move is
// scored by the position after it: here when it ends the game's record,
// else by the caller from the next position's facts.
PositionFacts analysePosition(const AnnotateSettings& s, bool last) {
    PositionFacts f;
    f.material = wdlMaterial();
    Mossa legal[LEGAL_ROOM];
    const int count = legalMoveCount(legal);
    // No legal move ends the game: in check it is mate, the worst score for the side to move,
    // otherwise stalemate at 0.
    if (count == 0) {
        f.mated = checkers() != 0;
        f.score = f.mated ? -MATE_BOUND : 0;
        return f;
    }
    if (count == 1) {
        f.forced = true;
        f.best = legal[0];
        // Nothing is searched here, since there is no choice to judge. After the record's last
        // move no later facts exist to take the score from, so the reply is made and its position
        // analysed; passing true again lets a chain of single replies run on until a position with
        // a choice or without moves.
        if (last) {
            makeMove(gameStack, legal[0]);
            PositionFacts next = analysePosition(s, true);
            takeBack(gameStack);
            f.score = backedUp(next.score);
        }
        f.bestLine = lineText(legal, 1);
        return f;
    }
    searchPosition(s, f);
    return f;
}

// The sign is written separately because integer division would lose it: -35 / 100 is 0, yet the
// text must read -0.35.
std::string pawnsText(int centipawns) {
    const int a = centipawns < 0 ? -centipawns : centipawns;
    char text[24];
    std::snprintf(text, sizeof text, "%s%d.%02d", centipawns < 0 ? "-" : "", a / 100, a % 100);
    return text;
}

// The engine's line as a variation: move numbers where PGN wants them, the
// evaluation after its first move.
std::string variationText(const PgnGame& game, int ply, const std::vector<std::string>& line,
                          int whiteScore) {
    std::string out;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const std::string number = moveNumberText(game, ply + int(k));
        // A number text ending in three dots marks a Black move. Such a number is written only for
        // the line's first two moves: at the start, because a variation must open with one, and
        // right after it, because the evaluation comment has interrupted the moves. White's moves
        // are numbered throughout.
        const bool blackMove = number.size() > 3 && number.compare(number.size() - 3, 3, "...") == 0;
        if (!blackMove || k <= 1) out += number + " ";
        out += line[k];
        if (k == 0) out += " {" + evalTag(whiteScore) + "}";
        if (k + 1 < line.size()) out += ' ';
    }
    return out;
}

// Totals for one side, index 0 for White and 1 for Black. The loss adds up capped centipawns, and
// moves is its divisor for the average.
struct SideCounts {
    int inaccuracies = 0, mistakes = 0, blunders = 0;
    long loss = 0;
    int moves = 0;
};

// The searches of every position of a game replayed once (its moves' codes
// filled), and the annotated game with its graph.
PgnGame annotateGame(const AnnotateSettings& s, const PgnGame& game, EvalGraph& graph) {
    const int n = int(game.moves.size());
    const bool tty = isatty(fileno(stderr)) != 0;
    const auto start = std::chrono::steady_clock::now();
    // The start position is set first, so a game without a FEN tag begins there and one with the
    // tag loads its own position over it.
    setStartPosition();
    if (const std::string* fen = tagValue(game, "FEN")) loadFen(fen->c_str());

    std::vector<PositionFacts> facts;
    std::vector<bool> black;
    // Runs to n inclusive: n moves have n + 1 positions, so each move has facts both before and
    // after it.
    for (int i = 0; i <= n; ++i) {
        if (tty && i < n) {
            std::fprintf(stderr, "\r%s: ply %d/%d", gameName(game).c_str(), i + 1, n);
            std::fflush(stderr);
        }
        black.push_back(blackToMove(currentPosition));
        facts.push_back(analysePosition(s, i == n));
        if (i < n) {
            // Game moves stay on the stack, unlike the moves tried in analysis, so room is made
            // before each one.
            makeRoomForGameMove();
            makeMove(gameStack, game.moves[std::size_t(i)].move);
        }
    }
    // Goes backwards because a forced position takes its score from the next one, which may be
    // forced too. If positions 10 and 11 are forced and 12 scores 40, then 11 gets -40 and 10 gets
    // 40. The last position needs no filling, as it was analysed with last set.
    for (int i = n - 1; i >= 0; --i)
        if (facts[std::size_t(i)].forced) facts[std::size_t(i)].score = backedUp(facts[std::size_t(i) + 1].score);

    auto whiteView = [&](int i) { return black[std::size_t(i)] ? -facts[std::size_t(i)].score : facts[std::size_t(i)].score; };
    PgnGame out = game;
    out.moves.clear();
    SideCounts sides[2];
    graph = EvalGraph();
    graph.title = gameName(game);
    graph.firstPly = black[0] ? 1 : 0;
    graph.firstMoveNumber = std::atoi(moveNumberText(game, 0).c_str());
    // The opening entry is the score before any move, so whiteScores stays one longer than marks.
    graph.whiteScores.push_back(whiteView(0));

    // Back to the first position to write the moves' text.
    setStartPosition();
    if (const std::string* fen = tagValue(game, "FEN")) loadFen(fen->c_str());
    for (int i = 0; i < n; ++i) {
        const PositionFacts& f = facts[std::size_t(i)];
        const PgnMove& in = game.moves[std::size_t(i)];
        const Mossa played = in.move;
        // The played move's score comes from the best source there is: the position's own score
        // for the best move, the second line's for the runner-up, and otherwise the search of the
        // next position, turned to the mover's view.
        int playedScore = f.score;
        if (played != f.best)
            playedScore = played == f.second ? f.secondScore : backedUp(facts[std::size_t(i) + 1].score);
        MoveVerdict v;
        // Taken from the search of the position after the move, so it can differ from playedScore
        // when the move was one of the two searched lines.
        v.whiteScore = whiteView(i + 1);
        v.drop = winningChance(f.score, f.material) - winningChance(playedScore, f.material);
        // The next position's search can rate the played move above the best one found here. That
        // is no loss, so negative drops become 0.
        if (v.drop < 0 || played == f.best) v.drop = 0;
        v.loss = cappedScore(f.score) - cappedScore(playedScore);
        if (v.loss < 0 || played == f.best) v.loss = 0;
        // The thresholds are tried from the highest down: a drop of 230 is short of 300 but
        // reaches 200, giving 2 (?), while 99 stays unmarked.
        v.mark = v.drop >= BLUNDER_DROP ? 4 : v.drop >= MISTAKE_DROP ? 2 : v.drop >= INACCURACY_DROP ? 6 : 0;

        SideCounts& side = sides[black[std::size_t(i)] ? 1 : 0];
        side.inaccuracies += v.mark == 6;
        side.mistakes += v.mark == 2;
        side.blunders += v.mark == 4;
        side.loss += v.loss;
        ++side.moves;

        PgnMove m;
        char text[12];
        writeSan(played, text);
        m.san = text;
        m.move = played;
        if (v.mark) m.nags.push_back(v.mark);
        for (int nag : in.nags)
            if (nag > 6) m.nags.push_back(nag);
        // After checkmate there is nothing left to evaluate, and the tag would give a mate in 0
        // moves.
        if (!facts[std::size_t(i) + 1].mated) m.comments.push_back(evalTag(v.whiteScore));
        // An evaluation the file already had (an earlier annotation) gives
        // way to this one.
        for (const std::string& c : in.comments)
            if (c.compare(0, 7, "[%eval ") != 0) m.comments.push_back(c);
        // The line starts from the position before the move, so it is numbered from ply i, as an
        // alternative to the move played. It goes ahead of variations the game already had.
        if ((v.mark == 2 || v.mark == 4) && !f.bestLine.empty())
            m.variations.push_back(variationText(game, i, f.bestLine, whiteView(i)));
        for (const std::string& var : in.variations) m.variations.push_back(var);
        out.moves.push_back(std::move(m));
        graph.whiteScores.push_back(v.whiteScore);
        graph.marks.push_back(v.mark);

        // The position advances only now, since the move's text above needed the one before it.
        makeRoomForGameMove();
        makeMove(gameStack, played);
    }

    static constexpr const char* Side[2] = {"White", "Black"};
    for (int c = 0; c < 2; ++c) {
        const SideCounts& side = sides[c];
        const std::string name = Side[c];
        setTag(out, name + "Inaccuracies", std::to_string(side.inaccuracies));
        setTag(out, name + "Mistakes", std::to_string(side.mistakes));
        setTag(out, name + "Blunders", std::to_string(side.blunders));
        // Adding half the divisor rounds to the nearest centipawn: a loss of 125 over 10 moves
        // gives 130 / 10 = 13. A side without moves gets 0.
        setTag(out, name + "ACPL",
               std::to_string(side.moves ? (side.loss + side.moves / 2) / side.moves : 0));
    }
    setTag(out, "Annotator", ENGINE_NAME);
    if (tty) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "\r%s: %d plies annotated in %.1f s\n", gameName(game).c_str(), n, seconds);
    }
    return out;
}

bool readWholeFile(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
    return true;
}

// Buffered bytes may reach the disk only at the close, so its result counts as well. The close
// comes first in the condition, so the file is closed even after a short write.
bool writeWholeFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Digits only, so no sign or blank passes, and at most nine of them, which always fit an int. The
// value is stored before the range test and may be changed even when the result is false.
bool wholeNumberOf(const std::string& word, int low, int high, int& value) {
    if (word.empty() || word.size() > 9) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    value = std::atoi(word.c_str());
    return value >= low && value <= high;
}

// The engine's errors on standard error; its other messages (the tables
// allocated) are not wanted beside the PGN.
void messageToErrors(MessageStream stream, const char* text) {
    if (stream != TO_ERRORS) return;
    std::fputs(text, stderr);
    const std::size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
}

}  // namespace

std::string evalTag(int whiteScore) {
    // A mate found at ply p scores MATE_BOUND - p: (p + 1) / 2 moves.
    if (whiteScore > MATE_FOUND) return "[%eval #" + std::to_string((MATE_BOUND + 1 - whiteScore) / 2) + "]";
    if (whiteScore < -MATE_FOUND) return "[%eval #-" + std::to_string((MATE_BOUND + 1 + whiteScore) / 2) + "]";
    return "[%eval " + pawnsText(whiteScore) + "]";
}

bool readAnnotateArguments(const std::vector<std::string>& words, AnnotateSettings& s, std::string& error) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const bool valued = w == "--movetime" || w == "--depth" || w == "--threads" || w == "--out" ||
                            w == "--svg" || w == "--svg-dir";
        // Checked once for all options with a value, so each ++i below stays inside the list.
        if (valued && i + 1 == words.size()) {
            error = w + " needs a value";
            return false;
        }
        if (w == "--movetime") {
            if (!wholeNumberOf(words[++i], 1, 3600000, s.moveTimeMs)) {
                error = "--movetime takes milliseconds from 1 to 3600000";
                return false;
            }
            // Clears an earlier depth, which would otherwise override the time; of --movetime and
            // --depth, the later one wins.
            s.depth = 0;
        } else if (w == "--depth") {
            if (!wholeNumberOf(words[++i], 1, MAX_PLY - 1, s.depth)) {
                error = "--depth takes a depth from 1 to " + std::to_string(MAX_PLY - 1);
                return false;
            }
        } else if (w == "--threads") {
            if (!wholeNumberOf(words[++i], 1, MAX_THREADS, s.threads)) {
                error = "--threads takes a number from 1 to " + std::to_string(MAX_THREADS);
                return false;
            }
        } else if (w == "--out") {
            s.out = words[++i];
        } else if (w == "--svg") {
            s.svg = words[++i];
        } else if (w == "--svg-dir") {
            s.svgDir = words[++i];
        } else if (w.size() > 1 && w[0] == '-') {
            // A lone "-" does not come here: it is taken as the name of the game file.
            error = "unknown option " + w;
            return false;
        } else if (s.input.empty()) {
            s.input = w;
        } else {
            error = "one game file only";
            return false;
        }
    }
    if (s.input.empty()) {
        error = "no game file given";
        return false;
    }
    return true;
}

int annotateFile(const AnnotateSettings& s) {
    std::string text;
    // The input is read completely before the output is opened, so an unreadable input leaves an
    // existing output file untouched.
    if (!readWholeFile(s.input, text)) {
        std::fprintf(stderr, "annotate: cannot read %s\n", s.input.c_str());
        return 1;
    }
    std::FILE* out = stdout;
    // Without an output name the condition stops at its first half and out remains standard
    // output.
    if (!s.out.empty() && (out = std::fopen(s.out.c_str(), "wb")) == nullptr) {
        std::fprintf(stderr, "annotate: cannot write %s\n", s.out.c_str());
        return 1;
    }
    int status = 0;
    std::vector<PgnGame> games = readPgn(text);
    if (games.empty()) {
        std::fprintf(stderr, "annotate: no game in %s\n", s.input.c_str());
        status = 1;
    }
    if (!s.svgDir.empty()) mkdir(s.svgDir.c_str(), 0777);  // an existing folder is fine
    bool firstDrawn = false;
    for (PgnGame& game : games) {
        std::string error;
        // Fills in the moves' codes that annotateGame plays from. A game that fails is reported
        // and skipped, and the exit status remembers it while the others go on.
        replayGame(game, error);
        if (!error.empty()) {
            std::fprintf(stderr, "annotate: %s\n", error.c_str());
            status = 1;
            continue;
        }
        EvalGraph graph;
        const PgnGame annotated = annotateGame(s, game, graph);
        const std::string pgn = writePgn(annotated);
        std::fwrite(pgn.data(), 1, pgn.size(), out);
        // Each finished game is passed on at once, before the long search of the next one.
        std::fflush(out);
        std::string svgPath;
        if (!s.svg.empty() && !firstDrawn) svgPath = s.svg;
        // Set only after a game has been replayed, so the single graph shows the first readable
        // game, not necessarily the first in the file.
        firstDrawn = true;
        if (!svgPath.empty() && !writeWholeFile(svgPath, evalGraphSvg(graph))) {
            std::fprintf(stderr, "annotate: cannot write %s\n", svgPath.c_str());
            status = 1;
        }
        if (!s.svgDir.empty()) {
            char name[32];
            // The number is padded to three digits, so game 7 becomes /game-007.svg and names sort
            // in order up to 999.
            std::snprintf(name, sizeof name, "/game-%03d.svg", game.number);
            if (!writeWholeFile(s.svgDir + name, evalGraphSvg(graph))) {
                std::fprintf(stderr, "annotate: cannot write %s%s\n", s.svgDir.c_str(), name);
                status = 1;
            }
        }
    }
    // The close can still fail on buffered output, so it is checked; standard output is left open.
    if (out != stdout && std::fclose(out) != 0) {
        std::fprintf(stderr, "annotate: cannot write %s\n", s.out.c_str());
        status = 1;
    }
    return status;
}

// Returns 2 for arguments not understood, with the usage text, and otherwise 1 or the status of
// annotateFile.
int annotateCommand(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    AnnotateSettings s;
    std::string error;
    if (!readAnnotateArguments(words, s, error)) {
        std::fprintf(stderr, "annotate: %s\n", error.c_str());
        std::fprintf(stderr,
                     "usage: vendolino annotate [--movetime MS | --depth D] [--threads N] [--out FILE]\n"
                     "                          [--svg FILE | --svg-dir DIR] GAME.pgn\n");
        return 2;
    }
    // Tested before the parameters and tables are loaded, so a mistyped name fails at once.
    if (access(s.input.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "annotate: cannot read %s\n", s.input.c_str());
        return 1;
    }
    // The PGN goes to standard output, nothing else.
    setMessageSink(messageToErrors);
    readParams("vendolino.ini");
    setStartPosition();
    openTables();
    return annotateFile(s);
}

}  // namespace vendolino
