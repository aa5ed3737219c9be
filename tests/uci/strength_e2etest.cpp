// The strength options through the built engine's UCI loop: they are
// listed, set, clamped or refused; switched off they leave the search as it
// was; at the lowest level the engine still mates in one and takes a
// hanging queen, and a seed repeats its choices.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "uci/uci_session.h"

using vendolino::testing::UciSession;

namespace {

const char* const Clock = "go wtime 10000 btime 10000 winc 100 binc 100";

// The depth, score, nodes and line of every info line (time and speed
// left out), up to the bestmove line, which is kept whole.
std::vector<std::string> searchLines(UciSession& s, const std::string& go) {
    s.send(go);
    std::vector<std::string> out;
    static const std::regex info(
        "^info depth (\\d+) seldepth \\d+ score (\\S+ -?\\d+(?: \\S+bound)?) nodes (\\d+) .* time \\d+( pv .*)?$");
    for (const std::string& l : s.untilBestMove(60)) {
        std::smatch m;
        if (std::regex_match(l, m, info))
            out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + m[4].str());
        else if (l.rfind("bestmove", 0) == 0)
            out.push_back(l);
    }
    return out;
}

TEST(UciStrength, OptionsAreListedAndTakeTheSettingsFile) {
    UciSession s("[ENGINE]\nHashSize=16\nPawnHashSize=4\nLimitStrength=1\nElo=1234\nSkillLevel=7\n"
                 "StrengthSeed=99\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n");
    ASSERT_TRUE(s.ready()) << s.transcript();
    for (const char* line :
         {"option name UCI_LimitStrength type check default true\n",
          "option name UCI_Elo type spin default 1234 min 800 max 1850\n",
          "option name Skill Level type spin default 7 min 0 max 20\n",
          "option name Strength Seed type spin default 99 min 0 max 2147483647\n"})
        EXPECT_NE(s.transcript().find(line), std::string::npos) << line << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

TEST(UciStrength, BadValuesAreRefusedOrClamped) {
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"setoption name UCI_Elo value 500", "^info string UCI_Elo 500 is out of range, set to 800$"},
        {"setoption name UCI_Elo value 3000", "^info string UCI_Elo 3000 is out of range, set to 1850$"},
        {"setoption name UCI_Elo value strong", "^info string UCI_Elo needs a number, not \"strong\"$"},
        {"setoption name Skill Level value 21", "^info string Skill Level 21 is out of range, set to 20$"},
        {"setoption name skill level value -1", "^info string skill level -1 is out of range, set to 0$"},
        {"setoption name Skill Level value high", "^info string Skill Level needs a number"},
        {"setoption name UCI_LimitStrength value yes", "^info string UCI_LimitStrength needs true or false$"},
        {"setoption name Strength Seed value -4", "^info string Strength Seed -4 is out of range, set to 0$"},
    };
    UciSession s;
    ASSERT_TRUE(s.ready());
    for (const Case& c : cases) {
        s.send(c.line);
        EXPECT_FALSE(s.expect(c.answer, 5).empty()) << c.line << "\n" << s.transcript();
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// With the options present but off (and the skill at the top) a search is
// the one the engine makes without them, line for line, node for node;
// on, the same search is a different one.
TEST(UciStrength, OffLeavesTheSearchAsItWas) {
    const std::string position =
        "position fen r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
    UciSession plain;
    ASSERT_TRUE(plain.ready());
    plain.send(position);
    const std::vector<std::string> expected = searchLines(plain, "go depth 8");
    ASSERT_GE(expected.size(), 9u) << plain.transcript();

    UciSession s;
    ASSERT_TRUE(s.ready());
    for (const char* l : {"setoption name UCI_Elo value 900", "setoption name UCI_LimitStrength value false",
                          "setoption name Skill Level value 20", "setoption name Strength Seed value 3"})
        s.send(l);
    s.send(position);
    EXPECT_EQ(searchLines(s, "go depth 8"), expected) << s.transcript();
    // UCI_LimitStrength off: the skill level decides, and at the top
    // UCI_Elo's 900 is not used; once on, it is.
    s.send("setoption name UCI_LimitStrength value true");
    EXPECT_NE(searchLines(s, "go depth 8"), expected) << s.transcript();
    s.send("setoption name UCI_LimitStrength value false");
    EXPECT_EQ(searchLines(s, "go depth 8"), expected) << s.transcript();
    s.send("setoption name Skill Level value 0");
    EXPECT_NE(searchLines(s, "go depth 8"), expected) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// At the lowest level, over ten seeds: the mate in one is played, the
// queen left hanging is taken, every time but at most two; a seed plays the
// same move again, and the seeds do not all play the same quiet move.
TEST(UciStrength, LowestLevelMatesAndTakesTheQueen) {
    struct Case {
        const char* fen;
        const char* move;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7"},
        {"rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f3h4"},
        {"rnbqkbnr/pppp1ppp/8/4p1Q1/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2", "d8g5"},
    };
    UciSession s;
    ASSERT_TRUE(s.ready());
    s.send("setoption name UCI_LimitStrength value true");
    s.send("setoption name UCI_Elo value 800");
    for (const Case& c : cases) {
        int found = 0;
        for (int seed = 1; seed <= 10; ++seed) {
            s.send("setoption name Strength Seed value " + std::to_string(seed));
            s.send(std::string("position fen ") + c.fen);
            const std::vector<std::string> lines = searchLines(s, Clock);
            ASSERT_FALSE(lines.empty()) << s.transcript();
            found += UciSession::moveOf(lines.back()) == c.move;
        }
        EXPECT_GE(found, 8) << c.fen << "\n" << s.transcript();
    }

    const std::string quiet = "position fen r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
    std::set<std::string> moves;
    for (int seed = 1; seed <= 10; ++seed) {
        s.send("setoption name Strength Seed value " + std::to_string(seed));
        s.send(quiet);
        const std::vector<std::string> first = searchLines(s, Clock);
        s.send(quiet);
        EXPECT_EQ(searchLines(s, Clock), first) << seed;
        ASSERT_FALSE(first.empty());
        moves.insert(UciSession::moveOf(first.back()));
    }
    EXPECT_GE(moves.size(), 3u) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(5), 0);
}

// Seed 0, the default, draws a new seed for every search, and a new
// process does not start from the seeds of the last: two engines at the
// lowest level, six searches each of a quiet position with several good
// moves, do not play the same six moves.
TEST(UciStrength, DefaultSeedDiffersFromProcessToProcess) {
    std::vector<std::string> played[2];
    for (auto& moves : played) {
        UciSession s;
        ASSERT_TRUE(s.ready());
        for (const char* l : {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 800",
                              "setoption name Strength Seed value 0"})
            s.send(l);
        for (int i = 0; i < 6; ++i) {
            s.send("position fen r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1");
            s.send("go depth 30");
            const std::vector<std::string> lines = s.untilBestMove(60);
            ASSERT_FALSE(lines.empty()) << s.transcript();
            moves.push_back(UciSession::moveOf(lines.back()));
        }
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
    EXPECT_NE(played[0], played[1]) << ::testing::PrintToString(played[0]);
}

// A seed plays the games it played before the weaker levels could search
// several lines: each game's moves, one line at a time, as the engine chose
// them then at these settings (the tables and search of the test engine,
// one thread), fed back ply by ply. The choice among the moves near the
// best goes on unchanged; a change to the search or the evaluation moves
// the benchmark's signature as well, and these with it.
TEST(UciStrength, SeededGamesPlayAsBefore) {
    struct Game {
        int skill, seed;
        const char* moves;
    };
    const Game games[] = {
        {3, 5, "g2g4 g8h6 g4g5 h6f5 f1g2 e7e5 g1h3 b8a6 e1g1 f8e7 e2e4 f5d6 d2d3 e8g8 f2f3 f7f6 f3f4 c7c6 c1d2 d8b6"},
        {10, 9, "b1a3 g8f6 g1f3 h7h6 d2d3 f6g4 h2h3 g4f6 e2e4 g7g5 a3b1 h8h7 f3d4 e7e5 d4b3 h7g7 c1d2 d7d5 b1c3 g7g6"},
        {0, 2, "c2c4 g8f6 d1c2 b8c6 d2d3 e7e6 c2d1 d8e7 b2b3 e6e5 b1d2 e5e4 d2e4 f6e4 d3e4 e7e5 c1d2 e5e4 e2e3 a7a5"},
        {15, 4, "h2h4 b8c6 e2e4 a7a6 g1f3 e7e5 d2d4 f8b4 c2c3 b4d6 d4d5 c6e7 c1g5 b7b5 f1d3 f7f6 g5e3 c7c6 d5c6 d7c6"},
    };
    for (const Game& g : games) {
        SCOPED_TRACE("Skill Level " + std::to_string(g.skill) + ", seed " + std::to_string(g.seed));
        UciSession s;
        ASSERT_TRUE(s.ready());
        s.send("setoption name Skill Level value " + std::to_string(g.skill));
        s.send("setoption name Strength Seed value " + std::to_string(g.seed));
        const std::vector<std::string> moves = vendolino::testing::words(g.moves);
        std::string played;
        for (const std::string& m : moves) {
            s.send("position startpos moves" + played);
            s.send("go depth 30");
            const std::vector<std::string> lines = s.untilBestMove(60);
            ASSERT_FALSE(lines.empty()) << s.transcript();
            EXPECT_EQ(UciSession::moveOf(lines.back()), m) << "after" << played;
            played += " " + m;
        }
        s.send("quit");
        EXPECT_EQ(s.waitExit(5), 0);
    }
}

}  // namespace
