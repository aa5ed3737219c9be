// The batch tablebase test over a file of known answers, and the probe
// report of the current position.
#include "tablebase/tbtest.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/movegen.h"
#include "tablebase/probe.h"
#include "tablebase/rootfilter.h"

namespace vendolino {

namespace {

// One read takes at most 254 characters, the newline included when it fits;
// a longer line is read in pieces, each a test line of its own.
constexpr int TEST_LINE = 255;
// 100 % stands for 2,500,000 lines.
constexpr float PERCENT_DIVISOR = 25000.0f;

// The number in text up to the next comma or the end: a decimal integer,
// 0 when there is none.
int fieldValue(const char* text) {
    if (!text) return 0;
    return int(std::strtol(text, nullptr, 10));
}

// One read of at most TEST_LINE - 1 characters, up to and with the newline:
// its length (0 at the end of the file), the text ended by a zero byte.
// The length is kept so that a line is logged exactly, zero bytes included.
std::size_t readPiece(std::FILE* in, char* buf) {
    std::size_t n = 0;
    int c;
    while (n < std::size_t(TEST_LINE - 1) && (c = std::getc(in)) != EOF) {
        buf[n++] = char(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return n;
}

void printCounts(std::uint64_t errors, std::uint64_t badFens) {
    std::printf("Error:      %10" PRIu64 "   %3.2f%%\n", errors, float(errors) / PERCENT_DIVISOR);
    std::printf("Bad FEN:    %10" PRIu64 "   %3.2f%%\n", badFens, float(badFens) / PERCENT_DIVISOR);
}

}  // namespace

void tablebaseTest() {
    // The input and the two logs, which grow from run to run. All three
    // are opened before any is checked, so the logs exist after a run that
    // finds no input. Without them the console goes on with its game.
    std::FILE* in = std::fopen("TestSyzygy/TestCase_09.txt", "r");
    std::FILE* errorLog = std::fopen("TestSyzygy/Error.txt", "a");
    std::FILE* badLog = std::fopen("TestSyzygy/BadFEN.txt", "a");
    if (!in || !errorLog || !badLog) {
        if (in) std::fclose(in);
        if (errorLog) std::fclose(errorLog);
        if (badLog) std::fclose(badLog);
        std::printf("File non trovato\n");
        std::fflush(stdout);
        return;
    }

    // Every line: its FEN, the expected DTZ and WDL, the probes.
    std::printf("Syzygy Test started\n");
    std::uint64_t lines = 0, errors = 0, badFens = 0;
    char read[TEST_LINE];
    for (std::size_t length; (length = readPiece(in, read)) != 0;) {
        ++lines;
        char fen[TEST_LINE];
        std::memcpy(fen, read, sizeof fen);
        char* dtzField = std::strchr(fen, ',');
        char* wdlField = nullptr;
        if (dtzField) {
            *dtzField++ = '\0';
            wdlField = std::strchr(dtzField, ',');
            if (wdlField) *wdlField++ = '\0';
        }
        const int expectedDtz = fieldValue(dtzField);
        const int expectedWdl = fieldValue(wdlField);

        if (lines % 2000 == 0) {
            // Home the cursor and erase the screen: the terminal's own codes.
            std::printf("\033[H\033[2J");
            std::printf("Completed: %3.2f%%\n", float(lines) / PERCENT_DIVISOR);
            printCounts(errors, badFens);
            std::fflush(stdout);
        }

        if (!loadFen(fen)) {
            ++badFens;
            std::fwrite(read, 1, length, badLog);
            continue;
        }
        int success;
        const int d = probeDtz(success);
        const int w = probeWdl(success);
        if (d != expectedDtz || w != expectedWdl) {
            ++errors;
            std::fwrite(read, 1, length, errorLog);
        }
    }

    // The totals.
    std::printf("\n");
    std::printf("Syzygy Test ended.\n");
    printCounts(errors, badFens);
    std::fflush(stdout);
    std::fclose(badLog);
    std::fclose(errorLog);
    std::fclose(in);
}

void probeReport() {
    RootMove list[MAX_ROOT_MOVES];
    std::memset(list, 0, sizeof list);
    int generated = 0;
    genLegalRootMoves(list, generated);
    int kept = generated;
    std::int32_t score = 0, dtz = 0;
    const int ok = rootProbe(list, kept, score, dtz);

    std::printf("- Syzygy WDL probe test -\n");
    std::printf("probe ok:       %i  (%i=true, %i=false)\n", ok, 1, 0);
    int success;
    std::printf("DTZ:            %i\n", probeDtz(success));
    std::printf("WDL:            %i\n", probeWdl(success));
    std::printf("TBScore:        %i\n", int(score));
    std::printf("mosse generate: %i\n", generated);
    std::printf("mosse filtrate: %i\n\n", kept);
    if (!ok) return;

    if (kept > 1) sortByTbValue(list, 0, kept - 1);
    for (int i = 0; i < kept; ++i) {
        char text[6];
        moveText(list[i].move, text);
        std::printf("Mossa: %s   DTZ50: %i\n", text, int(list[i].tbValue));
    }
    std::fflush(stdout);
}

}  // namespace vendolino
