// Checks of the principal variations the engine prints: every move of a
// line must be legal in the position the moves before it reach, since a GUI
// turns the line into its own notation move by move.
//
//   const auto moves = pvMoves(line);       // a column line or a UCI info line
//   EXPECT_EQ(firstIllegal(fen, moves), -1) << line;
//
// The walk uses the engine's own move parser on the library's position
// stack (the test process's, not the engine's under test), so it belongs
// to one thread at a time, and it leaves the start position on the stack.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"

namespace vendolino::testing {

// The moves of a thinking line: after "pv" in a UCI info line (none when
// it has no pv), or after the four number columns of the console and
// xboard ("12     35    104       5000 e2e4  e7e5  ", without the chances
// a setting may add in braces). Any other line has
// none.
inline std::vector<std::string> pvMoves(const std::string& line) {
    static const std::regex Columns("^ *-?[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ (.*)$");
    std::string tail;
    std::smatch m;
    if (line.rfind("info ", 0) == 0) {
        const std::size_t at = line.find(" pv ");
        if (at != std::string::npos) tail = line.substr(at + 4);
    } else if (std::regex_match(line, m, Columns)) {
        tail = m[1].str();
        // The chances a setting may add after the moves, "{wdl W D L}".
        const std::size_t brace = tail.find('{');
        if (brace != std::string::npos) tail.erase(brace);
    }
    std::vector<std::string> moves;
    std::istringstream words(tail);
    for (std::string w; words >> w;) moves.push_back(w);
    return moves;
}

// The index in line of its first move (coordinate text) that is not legal
// in turn from the position of fen after the moves of played; -1 when every
// move is. A FEN the loader refuses, or a played move that is not legal,
// fails the calling test and gives 0.
inline int firstIllegal(const std::string& fen, const std::vector<std::string>& line,
                        const std::vector<std::string>& played = {}) {
    setStartPosition();
    int result = -1;
    if (loadFen(fen.c_str()) != 1) {
        ADD_FAILURE() << "FEN refused: " << fen;
        result = 0;
    }
    for (std::size_t i = 0; result < 0 && i < played.size(); ++i)
        if (!parseAndMakeMove(played[i].c_str())) {
            ADD_FAILURE() << "game move " << played[i] << " is not legal after " << fen;
            result = 0;
        }
    for (std::size_t i = 0; result < 0 && i < line.size(); ++i)
        if (!parseAndMakeMove(line[i].c_str())) result = int(i);
    setStartPosition();
    return result;
}

// Positions whose lines once went on with the moves of an earlier root
// move's line, and the depth that showed it. In the first, at depth 2,
// "e1f2 h4a4 e2f2": the king steps onto its own queen. The others came from
// a sweep of random positions.
struct TailPosition {
    const char* fen;
    int depth;
};

inline const std::vector<TailPosition>& tailPositions() {
    static const std::vector<TailPosition> positions = {
        {"1n2k1nr/r1p5/4p1p1/5p2/7q/2P2P1P/3NK3/4QBNR w k - 0 16", 7},
        {"2r3Q1/1p1knpp1/4p3/p2pP1P1/8/1P4K1/3B1P1P/q2R4 b - - 1 1", 6},
        {"2r1k3/2p1r1p1/p1p2pN1/P4P1p/8/2Pq1p1P/P2P1P2/R1BK3R b - - 0 1", 6},
        {"2r1k1r1/p1ppqpb1/n4Qp1/3Pp3/1p6/2N4p/PnbB1PPP/1R1B1KR1 w - - 2 1", 6},
        {"1r6/6p1/PP5k/8/2p5/R2p4/6P1/6K1 w - - 3 1", 6},
    };
    return positions;
}

}  // namespace vendolino::testing
