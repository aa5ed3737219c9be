// vendolino annotate through the built binary: the marks and the engine's
// better move on known blunders, the headers' counts, the errors that name
// game and move while the rest of the file is annotated, the output read
// back by the engine's own reader, the graphs, and the console's command.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "frontend/pgn.h"
#include "support/engine_process.h"
#include "uci/uci_session.h"

using namespace vendolino;
using vendolino::testing::ProgramRun;
using vendolino::testing::readFile;
using vendolino::testing::runWithArgs;
using vendolino::testing::ScratchDir;
using vendolino::testing::writeFile;

namespace {

// Black leaves the queen to the knight, and White does not take it.
constexpr const char* HANGING_QUEEN =
    "[Event \"Hanging queen\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n\n"
    "1. e4 e5 2. Nf3 Qh4 3. d3 Qe7 *\n";
// White has Qh7# and plays a3; Black mates on the back rank.
constexpr const char* MISSED_MATE =
    "[Event \"Missed mate\"]\n[White \"Cid\"]\n[Black \"Dee\"]\n[SetUp \"1\"]\n"
    "[FEN \"4rrk1/p4pp1/8/6NQ/8/8/P4PPP/6K1 w - - 0 1\"]\n\n1. a3 Re1# 0-1\n";

// The moves of the main line in the engine's own reading of text.
std::vector<PgnGame> gamesOf(const std::string& text) { return readPgn(text); }

const PgnMove* findMove(const PgnGame& g, std::size_t ply) {
    return ply < g.moves.size() ? &g.moves[ply] : nullptr;
}

ProgramRun annotate(const ScratchDir& dir, const std::string& pgn, std::vector<std::string> extra = {}) {
    writeFile(dir.path(), "game.pgn", pgn);
    std::vector<std::string> args = {"annotate", "--depth", "6"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("game.pgn");
    return runWithArgs(dir.path(), args, "", 300);
}

struct BlunderCase {
    const char* what;
    const char* pgn;
    std::size_t ply;          // the blunder's place in the main line
    const char* variation;    // how the engine's variation must begin
    const char* notBetter;    // a move the variation must not begin with ("" for none)
    const char* countTag;     // the header that counts it
};

const BlunderCase BlunderCases[] = {
    {"a queen left hanging", HANGING_QUEEN, 3, "2... ", "Qh4", "BlackBlunders"},
    {"a hanging queen not taken", HANGING_QUEEN, 4, "3. Nxh4", "", "WhiteBlunders"},
    {"a missed mate in one", MISSED_MATE, 0, "1. Qh7#", "", "WhiteBlunders"},
};

TEST(Annotate, KnownBlundersAreMarkedWithTheBetterMove) {
    for (const BlunderCase& c : BlunderCases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const ProgramRun r = annotate(dir, c.pgn);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<PgnGame> games = gamesOf(r.out);
        ASSERT_EQ(games.size(), 1u) << r.out;
        const PgnMove* m = findMove(games[0], c.ply);
        ASSERT_NE(m, nullptr) << r.out;
        EXPECT_EQ(m->nags, std::vector<int>{4}) << r.out;
        ASSERT_FALSE(m->variations.empty()) << r.out;
        const std::string& v = m->variations[0];
        EXPECT_EQ(v.compare(0, std::strlen(c.variation), c.variation), 0) << v;
        if (*c.notBetter) {
            EXPECT_EQ(v.find(std::string(" ") + c.notBetter + " "), std::string::npos) << v;
        }
        // The variation's first move carries its evaluation.
        EXPECT_NE(v.find("{[%eval "), std::string::npos) << v;
        const std::string* count = tagValue(games[0], c.countTag);
        ASSERT_NE(count, nullptr) << r.out;
        EXPECT_GE(std::stoi(*count), 1) << r.out;
    }
}

// Every move gets its evaluation, White's view in pawns or a mate count;
// the mating move's position (the game over) none. The headers gain the
// counts and the average centipawn loss of both sides.
TEST(Annotate, EvaluationsAndHeaders) {
    ScratchDir dir;
    const ProgramRun r = annotate(dir, std::string(HANGING_QUEEN) + "\n" + MISSED_MATE);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<PgnGame> games = gamesOf(r.out);
    ASSERT_EQ(games.size(), 2u) << r.out;
    const std::regex evalRe("^\\[%eval (-?[0-9]+\\.[0-9][0-9]|#-?[1-9][0-9]*)\\]$");
    for (const PgnGame& g : games) {
        SCOPED_TRACE(gameName(g));
        for (std::size_t i = 0; i < g.moves.size(); ++i) {
            const bool mates = g.moves[i].san.back() == '#';
            ASSERT_EQ(g.moves[i].comments.size(), mates ? 0u : 1u) << g.moves[i].san;
            if (!mates) {
                EXPECT_TRUE(std::regex_match(g.moves[i].comments[0], evalRe)) << g.moves[i].comments[0];
            }
        }
        for (const char* side : {"White", "Black"})
            for (const char* what : {"Inaccuracies", "Mistakes", "Blunders", "ACPL"}) {
                const std::string* v = tagValue(g, (std::string(side) + what).c_str());
                ASSERT_NE(v, nullptr) << side << what;
                EXPECT_TRUE(std::regex_match(*v, std::regex("[0-9]+"))) << *v;
            }
    }
    // After 2... Qh4 White wins a queen: far ahead; after a3 Black has
    // mate in one.
    EXPECT_GT(std::stod(games[0].moves[3].comments[0].substr(7)), 5.0) << r.out;
    EXPECT_EQ(games[1].moves[0].comments[0], "[%eval #-1]");
    // Losing a queen costs far more than 250 centipawns on average over
    // Black's three moves; White's a3 turns a mate for White into one
    // against, each counted as 10 pawns.
    EXPECT_GT(std::stoi(*tagValue(games[0], "BlackACPL")), 250);
    EXPECT_EQ(*tagValue(games[1], "WhiteACPL"), "2000");
}

// A move that is illegal or ambiguous: the message names the game and the
// move, the other games are still annotated, the status says so.
TEST(Annotate, BadMovesNameGameAndMoveAndTheRestIsAnnotated) {
    ScratchDir dir;
    const ProgramRun r = annotate(dir,
                                  "[White \"G1\"]\n[Black \"X\"]\n\n1. e4 e5 *\n\n"
                                  "[White \"G2\"]\n[Black \"Y\"]\n\n1. Nf3 d5 2. d3 e5 3. Nbd2 f6 4. Nb3 a6 5. Nd2 *\n\n"
                                  "[White \"G3\"]\n[Black \"Z\"]\n\n1. e4 e5 2. Bc5 Nc6 *\n\n"
                                  "[White \"G4\"]\n[Black \"W\"]\n\n1. d4 d5 1/2-1/2\n",
                                  {"--depth", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("annotate: game 2 (G2 - Y), move 5. Nd2: ambiguous move\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("annotate: game 3 (G3 - Z), move 2. Bc5: illegal move\n"), std::string::npos) << r.err;
    const std::vector<PgnGame> games = gamesOf(r.out);
    ASSERT_EQ(games.size(), 2u) << r.out;
    EXPECT_EQ(*tagValue(games[0], "White"), "G1");
    EXPECT_EQ(*tagValue(games[1], "White"), "G4");
    EXPECT_EQ(games[1].result, "1/2-1/2");
}

// The output read back by the engine's reader: the same main line and
// headers; annotated again, the same main line (the old evaluations give
// way to the new ones, the other comments stay).
TEST(Annotate, OutputReadsBackUnchanged) {
    ScratchDir dir;
    const std::string input =
        "\xEF\xBB\xBF[Event \"Read back\"]\r\n[White \"Ann\"]\r\n[Black \"Bob\"]\r\n[ECO \"C40\"]\r\n\r\n"
        "1.e4 {a comment} e5 (1... c5 2. Nf3) 2.Nf3 Qh4?! 3.Nxh4 0-0-0 \r\n";
    const ProgramRun first = annotate(dir, input.substr(0, input.find("0-0-0")) + "*\r\n", {"--depth", "3"});
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<PgnGame> in = gamesOf(input), out = gamesOf(first.out);
    ASSERT_EQ(out.size(), 1u);
    for (const auto& tag : in[0].tags) EXPECT_EQ(*tagValue(out[0], tag.first.c_str()), tag.second) << tag.first;
    ASSERT_EQ(out[0].moves.size(), 5u) << first.out;
    const char* sans[] = {"e4", "e5", "Nf3", "Qh4", "Nxh4"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[0].moves[std::size_t(i)].san, sans[i]);
    EXPECT_EQ(out[0].moves[0].comments.size(), 2u);
    EXPECT_EQ(out[0].moves[0].comments[1], "a comment");
    EXPECT_EQ(out[0].moves[1].variations.back(), "1... c5 2. Nf3");
    // The file's own ?! gives way to the engine's verdict.
    for (int nag : out[0].moves[3].nags) EXPECT_NE(nag, 6) << first.out;
    EXPECT_EQ(writePgn(out[0]), first.out);

    const ProgramRun second = annotate(dir, first.out, {"--depth", "3"});
    ASSERT_EQ(second.status, 0) << second.err;
    std::vector<PgnGame> again = gamesOf(second.out);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(again[0].moves.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(again[0].moves[i].san, out[0].moves[i].san);
        EXPECT_EQ(again[0].moves[i].comments, out[0].moves[i].comments);
    }
    for (const auto& tag : out[0].tags) EXPECT_EQ(*tagValue(again[0], tag.first.c_str()), tag.second) << tag.first;
}

// --out writes the PGN to a file; --svg-dir (made) one drawing per game, with a
// point per position and a dot per marked move; --svg the first game.
TEST(Annotate, FilesAndGraphs) {
    ScratchDir dir;
    const ProgramRun r = annotate(dir, std::string(HANGING_QUEEN) + "\n" + MISSED_MATE,
                                  {"--out", "out.pgn", "--svg-dir", "graphs", "--svg", "first.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::vector<PgnGame> games = gamesOf(readFile(dir.path() + "/out.pgn"));
    ASSERT_EQ(games.size(), 2u);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const std::string svg = readFile(dir.path() + "/graphs/game-00" + std::to_string(n) + ".svg");
        ASSERT_EQ(svg.compare(0, 5, "<?xml"), 0) << svg;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(svg, m, std::regex("<polyline[^>]* points=\"([^\"]*)\"")));
        const std::string points = m[1].str();
        EXPECT_EQ(std::count(points.begin(), points.end(), ','), long(games[std::size_t(n - 1)].moves.size() + 1));
        const std::string marks = "class=\"nag4\"";
        int dots = 0;
        for (std::size_t at = svg.find(marks); at != std::string::npos; at = svg.find(marks, at + 1)) ++dots;
        const PgnGame& g = games[std::size_t(n - 1)];
        EXPECT_EQ(dots, std::stoi(*tagValue(g, "WhiteBlunders")) + std::stoi(*tagValue(g, "BlackBlunders")));
    }
    EXPECT_EQ(readFile(dir.path() + "/first.svg"), readFile(dir.path() + "/graphs/game-001.svg"));
}

// Arguments not understood and files that cannot be read.
TEST(Annotate, ArgumentErrors) {
    ScratchDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"annotate"}, 2, "annotate: no game file given\n"},
        {{"annotate", "--depth", "x", "g.pgn"}, 2, "annotate: --depth takes a depth from 1 to 63\n"},
        {{"annotate", "--movetime"}, 2, "annotate: --movetime needs a value\n"},
        {{"annotate", "--fast", "g.pgn"}, 2, "annotate: unknown option --fast\n"},
        {{"annotate", "missing.pgn"}, 1, "annotate: cannot read missing.pgn\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun r = runWithArgs(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.compare(0, std::strlen(c.message), c.message), 0) << r.err;
    }
}

// The console's annotate prints the PGN and leaves the game on the board
// as it was.
TEST(Annotate, ConsoleCommand) {
    ScratchDir dir;
    writeFile(dir.path(), "game.pgn", HANGING_QUEEN);
    const vendolino::testing::EngineRun r =
        vendolino::testing::runEngine(dir.path(), "console\ne2e4\nannotate --depth 4 game.pgn\nb\nquit\n", 120);
    EXPECT_NE(r.out.find("[Event \"Hanging queen\"]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[BlackBlunders \"1\"]"), std::string::npos) << r.out;
    // The last diagram still shows the console's own game: a pawn on e4
    // and none on d3.
    const std::size_t last = r.out.rfind("\n4 |");
    ASSERT_NE(last, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(last + 1, 35), "4 |   |   |   |   | P |   |   |   |");
    EXPECT_EQ(r.out.substr(r.out.rfind("\n3 |") + 1, 35), "3 |   |   |   |   |   |   |   |   |");
}

}  // namespace
