// The column form of the thinking lines.
#include "frontend/columns.h"

#include <cstdio>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "search/limits.h"
#include "search/searchthread.h"

namespace vendolino {

namespace {

// pv as far as its moves are legal one after the other from the current
// position. A line may hold moves that were never played from the position
// it reaches (a table's move of another position after a cut-off); a GUI
// turns the moves into its own notation and cannot read past such a move.
// Empty slots are kept: they are skipped in the printing as in the walk.
// The moves are made on the main thread's stack and taken back, and its
// node count is left as it was.
LineRecord legalPart(const LineRecord& pv) {
    LineRecord kept;
    kept.count = 0;
    const std::uint32_t nodes = searchInfo.nodes;
    const std::uint32_t count = pv.count < MAX_PLY ? pv.count : MAX_PLY;
    std::uint32_t made = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Mossa m = pv.argmove[i];
        if (m != 0) {
            if (!isLegalMove(m)) break;
            makeMove(mainThread, m);
            ++made;
        }
        kept.argmove[kept.count++] = m;
    }
    for (; made > 0; --made) takeBack(mainThread);
    searchInfo.nodes = nodes;
    return kept;
}

}  // namespace

WinDrawLoss wdlOfLine(const SearchLine& line) {
    if (line.tablebaseRoot) return wdlOfTablebase(line.tablebaseScore);
    return wdlOf(line.score, wdlMaterial());
}

void formatColumns(const SearchLine& line, char* text, int size, bool showWdl) {
    formatColumns(line, line.line, text, size, showWdl);
}

void formatColumns(const SearchLine& line, const LineRecord& pv, char* text, int size, bool showWdl) {
    int n = std::snprintf(text, std::size_t(size), "%2d %6d %6d %10ld ", line.depth, line.score,
                          line.centis, long(line.nodes));
    bool black = blackToMove(currentPosition);
    const std::uint32_t count = pv.count < MAX_PLY ? pv.count : MAX_PLY;
    for (std::uint32_t i = 0; i < count && n < size; ++i) {
        if (pv.argmove[i] == 0) continue;
        char move[6];
        formatMove(pv.argmove[i], black, move);
        n += std::snprintf(text + n, std::size_t(size - n), "%s ", move);
        black = !black;
    }
    if (showWdl && n < size) {
        const WinDrawLoss w = wdlOfLine(line);
        n += std::snprintf(text + n, std::size_t(size - n), "{wdl %d %d %d}", w.win, w.draw, w.loss);
    }
    if (n < size) std::snprintf(text + n, std::size_t(size - n), "\n");
}

void ColumnReporter::completedLine(const SearchLine& line) {
    if (line.forced || engineParams.PostThinking == 1) {
        char text[1024];
        formatColumns(line, legalPart(line.line), text, sizeof text, engineParams.ShowWDL != 0);
        // One write, so that the input thread's replies (clock echoes,
        // pong) never land inside the line.
        flockfile(stdout);
        std::fputs(text, stdout);
        std::fflush(stdout);
        funlockfile(stdout);
    }
}

void ColumnReporter::message(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The move is the front end's to print.
void ColumnReporter::bestMove(Mossa, Mossa) {}

}  // namespace vendolino
