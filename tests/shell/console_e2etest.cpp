// Console transcripts: scripted lines on standard input, the whole output
// compared with a golden file per scenario (see golden.h to refresh them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/golden.h"
#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::expectGolden;
using vendolino::testing::makeScratchDir;
using vendolino::testing::maskTimings;
using vendolino::testing::runEngine;
using vendolino::testing::writeFile;

// Small tables, no book and no tablebases: quick, and the same on every
// machine.
const char* const SmallIni =
    "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[TABLEBASE]\nSyzygy=0\n[BOOK]\nBook=0\n";

struct Scenario {
    const char* name;
    const char* ini;  // settings file, or nullptr for none
    std::string input;
};

std::string transcript(const Scenario& s, double timeout = 60) {
    const std::string dir = makeScratchDir();
    if (s.ini) writeFile(dir, "vendolino.ini", s.ini);
    const auto run = runEngine(dir, s.input, timeout);
    EXPECT_FALSE(run.timedOut) << s.name;
    EXPECT_EQ(run.status, 0) << s.name;
    return run.out;
}

const Scenario Scenarios[] = {
    {"help", SmallIni, "console\nhelp\nhelp me\nquit\n"},
    // the table's order: prefix words catch longer lines, exact words do not
    {"ordering", SmallIni,
     "console\nsdx\nsd 1\nsd 65\nsd\nsd 12\nst 0\nst\nst 5\nstop\nhardly\neasy going\n"
     "time 500\ntime\notim 900\notim\ntimer 7\n.\nhello\nnew game\nhelpme\nnopost\nposted\n"
     "param\nq\n"},
    // undo at the root, moves, illegal moves, side flip
    {"moves", SmallIni,
     "console\nnew\nforce\nundo\ne2e4\ne2e5\ne7e5\ne1g1\ng1f3x\nundo\nc\nb\nundo\nundo\nb\nquit\n"},
    // c drops the en-passant right, keys the new position, and is refused
    // with the side to move in check
    {"flip", SmallIni,
     "console\nsetboard 4k3/4p3/8/3P4/3p4/8/8/4K3 b - - 0 1\ne7e5\nc\nhash\nd4e3\nb\n"
     "setboard 4k3/8/8/8/8/8/8/4R1K1 b - - 0 1\nc\nb\nrip\nnopost\nsd 3\ngo\nc\nb\nquit\n"},
    {"setboard", SmallIni,
     "console\nsetboard 8/8/8/3k4/8/8/8/K6R b - - 5 40\nc\nb\nsetboard 8/8/8/3k4/8/8/8/K6R x - -\n"
     "b\nsetboard\nsetboard   \nquit\n"},
    // test positions: loaded without a new game, shown or not as their row says
    {"positions", SmallIni, "console\nk1\nb\ncazz\nxray\nbh7\nwac2\np\nppp\nquit\n"},
    {"rip", SmallIni, "console\nrip\nquit\n"},
    {"catt", SmallIni, "console\ncatt\nquit\n"},
    {"param-with-file", "[ENGINE]\nMaxDepth=12\nMaxTime=30000\nHashSize=4\nPawnHashSize=1\n"
                        "safePly=70\n[BOOK]\nBookFile=\"my#book.bin\"\nRandBook=no\n"
                        "[TABLEBASE]\nSyzygy=0\nSyzygyPath=/tb ; comment\nSyzygyMen=8\n"
                        "[TIME]\nSuddenDeath=40\nFastGame=16\n",
     "console\nparam\nsd 20\nst 7\nini\nparam\nquit\n"},
    {"hash-int", SmallIni, "console\nhash\ne2e4\nhash\nint\nquit\n"},
    // a line past the buffer is cut, its tail never read as a command
    {"long-line", SmallIni,
     "console\n" + std::string(300, 'x') + "b\nb" + std::string(400, ' ') + "quit\nclear\n" +
         std::string("he\0lp\nb\r\nq\n", 11)},
    {"end-of-input", SmallIni, "console\ne2e4\nb"},
    // the engine answers as black after new; exit and force stop it
    {"engine-plays", SmallIni,
     "console\nnew\nnopost\nsd 3\ne2e4\nexit\nd2d4\ngo\nforce\nb8c6\nquit\n"},
    {"go-mates", SmallIni,
     "console\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nsd 3\nnopost\ngo\nb\nnew\nquit\n"},
    {"113", SmallIni, "console\n113\nnew\nnopost\nsd 2\n113\nquit\n"},
    {"memory", SmallIni,
     "console\nmemory 3\nmemory 5000\nmemory\nmemoryx 8\nmemory 8\nhash\ninit\nquit\n"},
    {"evaluation", SmallIni, "console\nk1\nscore\nval\ndraw\ntrap\nb1\nsize\nquit\n"},
    // any line beginning with w is the probe report (then the engine's
    // turn); memory 64 allocates 64 x 65536 entries
    // numbers are read as the "%d" patterns read them: after any white
    // space, with an optional sign
    {"number-patterns", SmallIni,
     "console\nsd\v7\nsd\f+9\nst\v 3\nsd -5\nmemory\f6\ntime\v250\notim \f-4\nquit\n"},
    {"first-letter-w", SmallIni, "console\nwxyz\nw\nmemory 64\nhash\nquit\n"},
};

TEST(Console, Transcripts) {
    for (const auto& s : Scenarios) {
        SCOPED_TRACE(s.name);
        expectGolden(s.name, transcript(s));
    }
}

// The book step of the engine's turn and the book listing, with the shared
// book and the first entry always taken.
TEST(Console, BookMoves) {
    const std::string shared = vendolino::testing::sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder with books";
    const std::string ini =
        "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[TABLEBASE]\nSyzygy=0\n"
        "[BOOK]\nBook=1\nRandBook=0\nBookFile=" + shared + "/books/book.bin\n";
    expectGolden("book", transcript({"book", ini.c_str(),
                                     "console\nbook\nnew\nnopost\nsd 2\ne2e4\nbook\nquit\n"}));
}

// Lines beginning with w and s reach the tablebase probe report and the
// batch tablebase test (run on a small file of known answers).
TEST(Console, TablebaseCommands) {
    const std::string shared = vendolino::testing::sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder with tablebases";
    const std::string dir = makeScratchDir();
    writeFile(dir, "vendolino.ini",
              "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygyPath=" +
                  shared + "/syzygy\n");
    ASSERT_EQ(system(("mkdir -p " + dir + "/TestSyzygy").c_str()), 0);
    const std::string cases =
        "6k1/8/n4K2/Q7/8/8/8/8 w - - 0 1,1,2\n"
        "4K3/8/8/4P3/3k4/8/8/4b3 w - - 0 1,0,0\n"
        "8/4q3/8/1k6/8/7B/K7/8 b - - 0 1,7,2\n"
        "6k1/8/n4K2/Q7/8/8/8/8 w - - 0 1,5,0\n"
        "not a fen,0,0\n";
    writeFile(dir, "TestSyzygy/TestCase_09.txt", cases);
    const auto run = runEngine(
        dir, "console\nsetboard 6k1/8/n4K2/Q7/8/8/8/8 w - - 0 1\nwdl\nsizes\nb\nquit\n", 60);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    // The folder line names the shared folder, which differs between checkouts.
    std::string out = run.out;
    for (std::size_t at; (at = out.find(shared)) != std::string::npos;) out.replace(at, shared.size(), "<shared>");
    expectGolden("tablebase", out);

    std::ifstream errors(dir + "/TestSyzygy/Error.txt"), bad(dir + "/TestSyzygy/BadFEN.txt");
    std::stringstream e, b;
    e << errors.rdbuf();
    b << bad.rdbuf();
    EXPECT_EQ(e.str(), "6k1/8/n4K2/Q7/8/8/8/8 w - - 0 1,5,0\n");
    EXPECT_EQ(b.str(), "not a fen,0,0\n");
}

// analyze searches with thinking lines and plays nothing.
TEST(Console, AnalyzeLeavesThePosition) {
    const std::string out = transcript(
        {"analyze", SmallIni, "console\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nnopost\n"
                              "sd 4\nanalyze\nhash\nquit\n"});
    EXPECT_NE(out.find("a1a8"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nmove "), std::string::npos) << out;
    const auto at = out.rfind("Incremental Hash key:");
    ASSERT_NE(at, std::string::npos);
    // the position after analysis is still the one set up
    const std::string again = transcript(
        {"setup", SmallIni, "console\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nhash\nquit\n"});
    const auto at2 = again.rfind("Incremental Hash key:");
    ASSERT_NE(at2, std::string::npos);
    EXPECT_EQ(out.substr(at, 60), again.substr(at2, 60));
}

// perft runs the benchmark: six counts against their expected values, the
// totals (speed figures masked), the last position left on the board.
TEST(Console, PerftBenchmark) {
    const std::string out =
        transcript({"perft", SmallIni, "console\nperft\nb\nquit\n"}, 900);
    expectGolden("perft", maskTimings(out));
}

// A promotion puts the piece its letter names on the last rank: the
// diagram shows it (T C A D for rook, knight, bishop, queen).
TEST(Console, PromotionPutsTheNamedPiece) {
    const struct {
        const char* move;
        const char* rank8;
    } cases[] = {
        {"e7e8q", "8 |   |   |   |   | D |   |   | r |"},
        {"e7e8r", "8 |   |   |   |   | T |   |   | r |"},
        {"e7e8b", "8 |   |   |   |   | A |   |   | r |"},
        {"e7e8n", "8 |   |   |   |   | C |   |   | r |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        const std::string out = transcript(
            {"promotion", SmallIni,
             std::string("console\nforce\nsetboard 7k/4P3/8/8/8/8/8/K7 w - - 0 1\n") + c.move + "\nb\nquit\n"});
        EXPECT_NE(out.find(c.rank8), std::string::npos) << out;
        EXPECT_EQ(out.find("Illegal"), std::string::npos) << out;
    }
}

// quit and q end the program without reading further lines.
TEST(Console, QuitAndQStopReading) {
    for (const char* q : {"quit", "q"}) {
        SCOPED_TRACE(q);
        const std::string out =
            transcript({"quit", SmallIni, std::string("console\n") + q + "\nb\n"});
        EXPECT_EQ(out.find("  +---+"), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.size() - 12), "\nvendolino> ");
    }
}

// multipv takes 1 to 256 lines, refusing the rest as sd does; param shows
// a setting above 1; analyze then prints that many lines per depth.
TEST(Console, MultipvLinesInAnalysis) {
    const std::string out = transcript(
        {"multipv", SmallIni,
         "console\nparam\nmultipv 0\nmultipv 257\nmultipv\nmultipv 3\nparam\nsd 3\nanalyze\nquit\n"});
    const std::string error = "Error: insert a number between 1 and 256 \n";
    std::size_t errors = 0;
    for (std::size_t at = out.find(error); at != std::string::npos; at = out.find(error, at + 1)) ++errors;
    EXPECT_EQ(errors, 3u) << out;
    EXPECT_NE(out.find("MultiPV set with value 3\n"), std::string::npos) << out;
    // param lists the setting once it is above the default.
    const std::size_t first = out.find("multiPV:            3\n");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_GT(first, out.find("MultiPV set with value 3")) << out;
    // Three lines per depth, depths 1 to 3, first moves all different.
    std::istringstream in(out);
    std::map<int, std::set<std::string>> firstMoves;
    std::map<int, int> count;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("vendolino> ", 0) == 0) line = line.substr(11);
        std::istringstream words(line);
        int depth = 0, score = 0, centis = 0;
        long nodes = 0;
        std::string move;
        if (line.size() < 29 || !(words >> depth >> score >> centis >> nodes >> move)) continue;
        firstMoves[depth].insert(move);
        ++count[depth];
    }
    EXPECT_EQ(count, (std::map<int, int>{{1, 3}, {2, 3}, {3, 3}})) << out;
    for (const auto& [depth, moves] : firstMoves) EXPECT_EQ(moves.size(), 3u) << depth;
}

}  // namespace
}  // namespace vendolino
