// The console: its command table, the test positions and the engine's turn.
#include "shell/console.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book/book.h"
#include "config/params.h"
#include "config/runtime.h"
#include "config/settings.h"
#include "eval/eval.h"
#include "eval/evaldisplay.h"
#include "eval/pawns.h"
#include "frontend/annotate.h"
#include "frontend/input.h"
#include "frontend/movetime.h"
#include "frontend/options.h"
#include "frontend/columns.h"
#include "frontend/session.h"
#include "board/perft.h"
#include "frontend/gameend.h"
#include "board/pivotsort.h"
#include "search/see.h"
#include "search/think.h"
#include "search/tt.h"
#include "tablebase/tbtest.h"

namespace vendolino {

namespace {

// The console's game: whether it is over, the side the engine plays
// (SIDE_NONE for neither), and whether quit was asked for.
struct ConsoleGame {
    std::int32_t gameOver = 0;
    std::uint8_t engineSide = SIDE_NONE;
    bool quit = false;
};

ConsoleGame game;

void loadTestPosition(const char* fen) { loadFen(fen); }

// help
void cmdHelp(const char*) {
    static const char* const Lines[] = {
        "\nWindboard commands:",
        "new       - new game",
        "undo      - undo last move",
        "quit      - exit from vendolino",
        "go        - set the engine to play the color that is on move",
        "force     - Set the engine to play neither color (force mode). Stop clocks.",
        "sd [ply]  - set depht",
        "st [sec]  - set time controls",
        "memory [size]  - set the size in MB of the HashTable",
        "setboard  - set position from FEN",
        "",
        "vendolino commands:",
        "b         - show chessboard",
        "perft     - start Perft performance test",
        "param     - show current config params",
        "book      - show moves from the opening book",
        "ini       - reload ini config file",
        "* insert moves with coordinate algebraic notation; e.g.: e2e4",
    };
    for (const char* l : Lines) std::printf("%s\n", l);
}

void cmdNew(const char*) {
    game.engineSide = 1;
    game.gameOver = 0;
    searchInfo.stop = 0;
    setStartPosition();
}

// time and otim. The console never ponders: hard and easy only say so.
void cmdClock(const char* line) { clockCommand(line); }

void cmdPost(const char*) { engineParams.PostThinking = 1; }
void cmdNoPost(const char*) { engineParams.PostThinking = 0; }

// showwdl on|off: the win/draw/loss chances after the thinking lines' moves.
void cmdShowWdl(const char* line) {
    const char* value = argumentOf(line, "showwdl");
    if (std::strcmp(value, "on") == 0 || std::strcmp(value, "off") == 0) {
        const OptionRow& row = *findCommandOption("showwdl");
        setOption(row, value[1] == 'n' ? 1 : 0);
        std::printf("%s set to %s\n", xboardName(row), value);
    } else {
        std::printf("Error: insert showwdl on or showwdl off\n");
    }
}

// The screen is cleared by the terminal itself: home the cursor, erase.
void cmdClear(const char*) { std::printf("\033[H\033[2J"); }

void cmdUndo(const char*) {
    takeBack(mainThread);
    showBoard();
}

void cmdGo(const char*) {
    game.engineSide = std::uint8_t(sideToMove());
    engineTurn();
}

void cmdForce(const char*) { game.engineSide = SIDE_NONE; }

// The setting commands' answers; a number out of the setting's range
// changes nothing.
constexpr const char* NUMBER_BETWEEN = "Error: insert a number between %d and %d \n";

void cmdDepth(const char* line) {
    settingCommand(line, "sd", {"Depth set with value %d PLY\n", NUMBER_BETWEEN});
}

void cmdMoveTime(const char* line) {
    settingCommand(line, "st", {"Time control set with value %d sec\n", "Error: insert a number > 0 \n"});
}

// A new game from the FEN; a FEN that does not load leaves the game the
// user had, moves and all.
void cmdSetBoard(const char* line) {
    const Scacchiera first = PositionStack[0];
    const CastlingSetup castling = castlingSetup;
    Scacchiera* const top = currentPosition;
    const std::int32_t moves = timeControl.movesPlayed;
    setStartPosition();
    if (loadFen(argumentOf(line, "setboard"))) {
        showBoard();
        return;
    }
    PositionStack[0] = first;
    setCastlingSetup(castling);
    currentPosition = top;
    timeControl.movesPlayed = moves;
    std::printf("FEN load Error\n");
}

void cmdMultiPV(const char* line) {
    settingCommand(line, "multipv", {"MultiPV set with value %d\n", NUMBER_BETWEEN});
}

void cmdMemory(const char* line) { settingCommand(line, "memory", {nullptr, NUMBER_BETWEEN}); }

// elo N plays at about N Elo (UCI_Elo, with the limit on); skill N at skill
// level N (the limit off).
void cmdElo(const char* line) {
    if (settingCommand(line, "elo", {"Elo set with value %d\n", NUMBER_BETWEEN}))
        engineParams.LimitStrength = 1;
}

void cmdSkill(const char* line) {
    if (settingCommand(line, "skill", {"Skill level set with value %d\n", NUMBER_BETWEEN}))
        engineParams.LimitStrength = 0;
}

void cmdHard(const char*) { std::printf("#DEBUG Pondering ON\n"); }

void cmdEasy(const char*) { std::printf("#DEBUG Pondering OFF\n"); }

void cmdStat(const char*) { std::printf("#DEBUG stat\n"); }

// Searches the position on this thread with thinking lines on; the move
// found is not played.
void cmdAnalyze(const char*) {
    game.engineSide = SIDE_NONE;
    engineParams.PostThinking = 1;
    const SearchLimits limits = clockLimits();
    ColumnReporter reporter;
    think(limits, reporter);
}

// annotate [--movetime MS | --depth D] [--threads N] [--out FILE]
// [--svg FILE | --svg-dir DIR] GAME.pgn, as on the command line; the game
// on the board is put back afterwards.
void cmdAnnotate(const char* line) {
    std::vector<std::string> words;
    Words w(line);
    std::string word;
    w.next(word);
    while (w.next(word)) words.push_back(word);
    AnnotateSettings s;
    std::string error;
    if (!readAnnotateArguments(words, s, error)) {
        std::printf("Error: %s\n", error.c_str());
        std::printf("annotate [--movetime MS | --depth D] [--threads N] [--out FILE] [--svg FILE | --svg-dir DIR] GAME.pgn\n");
        return;
    }
    static Scacchiera saved[STACK_SIZE];
    const long depth = currentPosition - gameStack.stack;
    std::memcpy(saved, gameStack.stack, sizeof(Scacchiera) * std::size_t(depth + 1));
    const CastlingSetup setup = castlingSetup;
    annotateFile(s);
    std::fflush(stdout);
    std::memcpy(gameStack.stack, saved, sizeof(Scacchiera) * std::size_t(depth + 1));
    currentPosition = gameStack.stack + depth;
    setCastlingSetup(setup);
}

void cmdInit(const char*) { hashClear(engineParams.hashEntries); }

void cmdExit(const char*) {
    game.engineSide = SIDE_NONE;
    searchInfo.stop = 1;
}

void cmdQuit(const char*) { game.quit = true; }

void cmdBoard(const char*) { showBoard(); }

// Hands the move to the other side. The en-passant right belonged to the
// side losing the move, so it goes: kept, it would let the other side
// capture a pawn that is not there. The key and the repetition count are
// those of the new position, so that the table and the draw rules see it
// as it is. A side to move in check keeps the move, since the other side
// could take the king.
void cmdFlip(const char*) {
    if (checkers()) {
        std::printf("#DEBUG c refused: the side to move is in check\n");
        return;
    }
    flipPosition(currentPosition);
    currentPosition->epFile = EP_NONE;
    currentPosition->key = computeKey();
    checkRepetition();
}

void cmdParam(const char*) { showParams(); }

void cmdBook(const char*) { bookShow(engineParams.BookFile); }

void cmdPerft(const char*) { runBenchmark(); }

void cmdIni(const char*) {
    loadSettings();
    depthAsked = 0;
}

void cmdPostThinking(const char*) { engineParams.PostThinking = 1; }

void cmdEngineTurn(const char*) { engineTurn(); }

void cmdScore(const char*) { showScore(); }
void cmdVal(const char*) { showEasyVal(); }
void cmdDraw(const char*) { showDraw(); }

// Only the record's size matters: a one-byte record of eight one-bit flags.
struct bit_test {
    std::uint8_t a : 1, b : 1, c : 1, d : 1, e : 1, f : 1, g : 1, h : 1;
};

void cmdSize(const char*) {
    std::printf("Size of int:        %i byte\n", int(sizeof(int)));
    std::printf("Size of ys_hash:    %i byte\n", int(sizeof(ys_hash)));
    std::printf("Size of hashPawn:   %i byte\n", int(sizeof(hashPawn)));
    std::printf("Size of Mossa:      %i byte\n", int(sizeof(Mossa)));
    std::printf("Size of uint64_t:   %i byte\n", int(sizeof(std::uint64_t)));
    std::printf("\n");
    std::printf("Size of bit_test:   %i byte\n", int(sizeof(bit_test)));
    std::printf("Size of Scacchiera: %i byte\n", int(sizeof(Scacchiera)));
}

void cmdValutazione(const char*) {
    showBoard();
    showValutazione();
}

// Quiet checking moves of the rip position, printed last generated first.
void cmdRip(const char*) {
    MoveList list;
    clearMoveList(list);
    loadTestPosition("rqb3k1/pp6/2n5/6B1/8/1R4R1/Q4P1P/7K w - - 0 1");
    showBoard();
    genQuietChecks(list);
    char text[6];
    for (int i = list.count - 1; i >= 0; --i) {
        moveText(list.moves[i], text);
        std::printf("Mossa: %s\n", text);
    }
}

void printCaptures(const CaptureList& list) {
    char text[6];
    for (int i = 0; i < list.count; ++i) {
        moveText(list.entries[i].move, text);
        std::printf("Mossa: %s   Val: %i\n", text, list.entries[i].score);
    }
}

// Highest score first; equal scores keep the order the shared sort gives.
void sortCaptures(CaptureEntry* e, int first, int last) {
    pivotSort(e, first, last,
              [](const CaptureEntry& x, const CaptureEntry& p) { return x.score > p.score; });
}

// The captures of the catt position in generation order, then sorted.
void cmdCatt(const char*) {
    loadTestPosition("6k1/2q2ppp/8/Bn1p4/2P5/1P5r/P4PPP/6K1 b - - 1 1");
    showBoard();
    CaptureList list;
    clearCaptureList(list);
    genCaptures(list);
    printCaptures(list);
    std::printf("\n");
    sortCaptures(list.entries, 0, list.count - 1);
    printCaptures(list);
}

void cmdInt(const char*) {
    std::printf("Dimensione di un int:       %d byte\n", int(sizeof(int)));
    std::printf("Dimensione di un uint8_t:   %d byte\n", int(sizeof(std::uint8_t)));
    std::printf("Dimensione di un short int: %d byte\n", int(sizeof(short)));
    engineTurn();
}

void cmdProbeReport(const char*) {
    probeReport();
    engineTurn();
}

void cmdTablebaseTest(const char*) { tablebaseTest(); }

void cmdPawnEnding(const char*) {
    loadFen("8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - -");
    showBoard();
}

void cmdHash(const char*) {
    std::printf("#DEBUG New method  Hash key:           %llx\n",
                static_cast<unsigned long long>(computeKey()));
    std::printf("#DEBUG Incremental Hash key:           %llx\n",
                static_cast<unsigned long long>(currentPosition->key));
    std::printf("#DEBUG Hash record size:               %ld byte\n", 16L);
    std::printf("#DEBUG Hash records:                   %ld \n", long(engineParams.hashEntries));
}

// A row of the command table: the test position it loads (if any), then
// its action (if any).
struct Command {
    const char* word;
    Match match;
    const char* fen;
    void (*action)(const char* line);
};

// The rows are tried in this order; the first that matches runs. Prefix
// words therefore catch longer words that reach them ("sdx" is sd).
const Command Commands[] = {
    {"help", EXACT, nullptr, cmdHelp},
    {"new", EXACT, nullptr, cmdNew},
    {"time", PREFIX, nullptr, cmdClock},
    {"otim", PREFIX, nullptr, cmdClock},
    {"post", EXACT, nullptr, cmdPost},
    {"mate", EXACT, "8/RP6/2k5/8/8/6P1/7P/7K w - - 1 62", cmdPostThinking},
    {"mate8", EXACT, "8/7K/8/8/8/8/R7/7k w - - 0 1", cmdPostThinking},
    {"killer", EXACT, "r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1", nullptr},
    {"hang", EXACT, "rnb1kbnr/pppp1p1Q/6p1/4p1q1/3PP3/8/PPP2PPP/RNB1KBNR w - - 8 1 ", nullptr},
    {"test", EXACT, "r3k2r/p1p3pp/2pq1p2/4pb2/1bQ2n2/2N2N1P/PPPP1PP1/R1B1K1R1 w Qkq - 8 12 ",
     cmdPostThinking},
    {"clear", EXACT, nullptr, cmdClear},
    {"good", EXACT, "r1bqkb1r/ppp2ppp/2n1pn2/8/2pP4/3BPN2/PP3PPP/RNBQK2R w KQkq - 0 6 ", nullptr},
    {"nopost", EXACT, nullptr, cmdNoPost},
    {"undo", EXACT, nullptr, cmdUndo},
    {"go", EXACT, nullptr, cmdGo},
    {"force", EXACT, nullptr, cmdForce},
    {"sd", PREFIX, nullptr, cmdDepth},
    {"st", PREFIX, nullptr, cmdMoveTime},
    {"setboard", PREFIX, nullptr, cmdSetBoard},
    {"hard", PREFIX, nullptr, cmdHard},
    {"easy", PREFIX, nullptr, cmdEasy},
    {"memory", PREFIX, nullptr, cmdMemory},
    {"multipv", PREFIX, nullptr, cmdMultiPV},
    {"showwdl", PREFIX, nullptr, cmdShowWdl},
    {".", EXACT, nullptr, cmdStat},
    {"analyze", EXACT, nullptr, cmdAnalyze},
    {"annotate", PREFIX, nullptr, cmdAnnotate},
    {"init", EXACT, nullptr, cmdInit},
    {"exit", EXACT, nullptr, cmdExit},
    {"quit", EXACT, nullptr, cmdQuit},
    {"q", EXACT, nullptr, cmdQuit},
    {"b", EXACT, nullptr, cmdBoard},
    {"c", EXACT, nullptr, cmdFlip},
    {"param", EXACT, nullptr, cmdParam},
    {"book", EXACT, nullptr, cmdBook},
    {"perft", EXACT, nullptr, cmdPerft},
    {"ini", EXACT, nullptr, cmdIni},
    {"bug", EXACT, "6k1/7p/3p3b/2pN4/4p3/8/1Pn2PPP/4K2R w K - 0 24 ", nullptr},
    {"bug2", EXACT, "r3kb2/1pp5/p4qp1/7r/3pPnQ1/3P1P2/PPP2RPP/RN4K1 w q - 3 21", nullptr},
    {"bug5", EXACT, "3r1rk1/pp1b1p1p/3b1qp1/3P4/2B5/2NQ4/PP3PPP/R4RK1 b - - 4 21 ", nullptr},
    {"113", EXACT, "r1b2rk1/ppn1ppb1/2pq2p1/4N3/3P1PP1/2N4p/PP1QBP1P/R2R2K1 b - - 1 21 ",
     cmdEngineTurn},
    {"cazz", EXACT, "8/pr6/1p4R1/1Pkp1p2/8/P5P1/3n1PKP/1R6 w - - 0 43", cmdBoard},
    {"score", EXACT, nullptr, cmdScore},
    {"val", EXACT, nullptr, cmdVal},
    {"draw", EXACT, nullptr, cmdDraw},
    {"size", EXACT, nullptr, cmdSize},
    {"k1", EXACT, "7k/8/8/4p3/3P4/8/8/6K1 w - - 6 1", nullptr},
    {"k2", EXACT, "r3q1k1/n4pp1/8/6N1/b7/3Q3R/1B3PPP/6K1 b - - 0 1", nullptr},
    {"t1", EXACT, "4r1k1/6p1/P7/1P6/2p5/3p4/R5P1/6K1 w - - 0 1 ", nullptr},
    {"t2", EXACT, "4r1k1/6p1/P7/1P6/2p5/3p4/R5P1/6K1 b - - 0 1 ", nullptr},
    {"w1", EXACT, "3r2k1/5ppp/6q1/8/6n1/R4NQP/5PP1/6K1 w - - 1 1 ", nullptr},
    {"w2", EXACT, "3r2k1/5ppp/6q1/8/6n1/R4NQP/5PP1/6K1 b - - 1 1 ", nullptr},
    {"p1", EXACT, "6k1/6p1/8/8/8/P7/5PPP/5K2 w - - 0 1 ", nullptr},
    {"p2", EXACT, "6k1/6p1/8/8/P2P4/P2P4/5P2/5K2 w - - 0 1 ", nullptr},
    {"p3", EXACT, "k7/8/p7/K7/8/8/7P/8 w - - 0 1 ", nullptr},
    {"p4", EXACT, "8/7k/8/PK6/8/7p/8/8 w - - 0 1 ", nullptr},
    {"err", EXACT, "r1bq1rk1/p1p3pp/2p5/3ppp2/7N/2PP4/PP1NQ1P1/R4R1K w - - 0 1 ", cmdBoard},
    {"all", EXACT, "8/p1Pk4/7p/p1n5/4p1rP/2KBR3/2P5/8 w - - 1 47", cmdBoard},
    {"wac2", EXACT, "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - -", cmdBoard},
    {"tatt", EXACT, "r4k1r/1p3ppp/p4B2/q1bp4/3p2b1/1B1P1Q2/PPP2PPP/RN2R1K1 w - - 1 1", cmdBoard},
    {"patta", EXACT, "8/1k6/r1p3R1/1p1p4/1P1N4/2PK4/8/8 w - - 5 1 ", cmdBoard},
    {"tre", EXACT, "r1br2k1/ppp2ppp/2n2n2/3qp1N1/8/P1PB3P/1PP2PP1/R1BQ1RK1 w - - 2 11", cmdBoard},
    {"ava", EXACT, "6k1/5ppp/5n2/2pNp3/2P1P3/5P2/6PP/6K1 w - - 1 1", cmdBoard},
    {"icheck", EXACT, "2r5/1p1k1ppQ/p3p1n1/3pP1P1/3P4/1Pr1B3/4qP1P/R4RK1 w - - 0 28 ", cmdBoard},
    {"wac002", EXACT, "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1 ", cmdBoard},
    {"wac141", EXACT, "4r1k1/p1qr1p2/2pb1Bp1/1p5p/3P1n1R/1B3P2/PP3PK1/2Q4R w - - 0 1", cmdBoard},
    {"diag", EXACT, "6k1/pbp5/1p6/8/8/6P1/1B3P1P/6K1 w - - 3 1 ", cmdBoard},
    {"ps", EXACT, "6k1/1b3npp/8/4N3/8/5N2/5PP1/6K1 w - - 0 1 ", cmdBoard},
    {"cw", EXACT, "6k1/p1p2ppp/1p1b4/8/1P6/P1P3P1/5PBP/6K1 w - - 0 1 ", cmdBoard},
    {"end", EXACT, "8/1k3ppp/8/5PPP/K7/8/8/8 w - - 0 1", cmdBoard},
    {"bh7", EXACT, "3qrrk1/p1p2ppp/1p1pb3/8/3Q4/P2B4/1PP2PPP/R3R1K1 w - - 0 16 ", cmdBoard},
    {"rip", EXACT, nullptr, cmdRip},
    {"xray", EXACT, "r5k1/pp6/2n5/6N1/8/6R1/5P1P/7K w - - 0 1", cmdBoard},
    {"trap", EXACT, "3k4/3pp3/8/8/4N3/1P6/b1P5/3K4 w - - 0 1 ", cmdValutazione},
    {"b1", EXACT, "6k1/5ppp/8/8/p7/P7/1P4PP/6K1 w - - 0 1 ", cmdValutazione},
    {"int", EXACT, nullptr, cmdInt},
    {"elo", PREFIX, nullptr, cmdElo},
    {"skill", PREFIX, nullptr, cmdSkill},
    {"w", FIRST_LETTER, nullptr, cmdProbeReport},
    {"p", FIRST_LETTER, nullptr, cmdPawnEnding},
    {"s", FIRST_LETTER, nullptr, cmdTablebaseTest},
    {"catt", EXACT, nullptr, cmdCatt},
    {"hash", EXACT, nullptr, cmdHash},
};

void playUserMove(const char* line) {
    if (parseAndMakeMove(line)) game.gameOver = gameEnd();
    else std::printf("Illegal move: %s\n", line);
    std::fflush(stdout);
    showBoard();
    engineTurn();
}

// "WORD N" for a number setting of the table whose console word has no
// command of its own above (a new setting reaches the console so; a word
// the table above catches, as every word starting with w, p or s, does
// not).
bool tableSetting(const char* line) {
    for (const OptionRow& r : OptionRows) {
        if (!r.console || r.kind != OptionKind::SPIN || !matchesWord(line, r.console, PREFIX)) continue;
        const std::string set = std::string(r.uci ? r.uci : r.console) + " set with value %d\n";
        settingCommand(line, r.console, {set.c_str(), NUMBER_BETWEEN});
        return true;
    }
    return false;
}

void runLine(const char* line) {
    for (const Command& c : Commands) {
        if (!matchesWord(line, c.word, c.match)) continue;
        if (c.fen) loadTestPosition(c.fen);
        if (c.action) c.action(line);
        return;
    }
    if (tableSetting(line)) return;
    if (looksLikeMove(line)) {
        playUserMove(line);
        return;
    }
    std::printf("Error (unknown command): %s\n", line);
    engineTurn();
}

}  // namespace

void seeTest() {
    CaptureList list;
    clearCaptureList(list);
    genLegalCaptures(list);
    if (list.count == 0) {
        std::printf("Nessuna cattura legale!\n");
        return;
    }
    int best = 0;
    for (int i = 1; i < list.count; ++i)
        if (list.entries[i].score > list.entries[best].score) best = i;
    const Mossa m = list.entries[best].move;
    char text[6];
    formatMove(m, blackToMove(currentPosition), text);
    std::printf("Tratto:         %i\n", blackToMove(currentPosition) ? 1 : 0);
    std::printf("Mossa valutata: %s\n", text);
    std::printf("- SEE Value:    %i\n", see(mainThread, m));
}

void engineTurn() {
    ConsoleGame& e = game;
    if (e.gameOver || e.engineSide != sideToMove()) return;

    char text[6];
    if (bookMoveWithin(timeControl.movesPlayed, CONSOLE_BOOK_MOVES, text) && parseAndMakeMove(text)) {
        std::printf("move %s from book\n", text);
        std::fflush(stdout);
        e.gameOver = gameEnd();
        showBoard();
        return;
    }

    const TimeAllocation allocation = allocateMoveTime(0);
    const SearchLimits limits = clockLimits(allocation);
    ColumnReporter reporter;
    const Mossa m = think(limits, reporter).best;
    // No legal move: the game is over and gameEnd has said so already.
    if (m == 0) return;
    moveText(m, text);
    std::printf("move %s\n", text);
    std::fflush(stdout);
    makeMove(mainThread, m);
    e.gameOver = gameEnd();
    showBoard();
}

void consoleLoop() {
    game = ConsoleGame();
    std::printf("\nWelcome in vendolino\n");
    std::printf("type \"help\" to show commands list\n");

    char line[LINE_SIZE];
    for (;;) {
        std::fflush(stdout);
        std::printf("\nvendolino> ");
        if (!readLine(line)) return;
        runLine(line);
        if (game.quit) return;
    }
}

}  // namespace vendolino
