// The strength options under the xboard protocol and in the console: the
// option features, option NAME=VALUE and the console's elo and skill
// commands set the level, the settings file gives the default, a bad value
// is refused with the front end's usual error and keeps the level, and
// with the options present but off a search is the one it always was.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/xb_session.h"

using vendolino::testing::XbSession;

namespace {

// Small tables, no book, no tablebases; a test's own [ENGINE] keys go first.
std::string quietIni(const std::string& engineKeys = "") {
    return "[ENGINE]\n" + engineKeys + "HashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n";
}

// A scratch folder with the settings file (removed when the tests end).
struct Scratch {
    std::string dir;
    explicit Scratch(const std::string& ini = quietIni()) : dir(vendolino::testing::makeScratchDir()) {
        vendolino::testing::writeFile(dir, "vendolino.ini", ini);
    }
};

const char* const Fen = "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";

// The thinking lines of one search to depth 6 from Fen, without their time
// column, and the move line: "depth score nodes moves".
std::vector<std::string> xboardSearch(XbSession& s) {
    s.send("new");
    s.send("force");
    s.send(std::string("setboard ") + Fen);
    s.send("post");
    s.send("sd 6");
    s.send("go");
    std::vector<std::string> out;
    static const std::regex thinking("^ *(\\d+) +(-?\\d+) +\\d+ +(\\d+) (.*)$");
    for (;;) {
        const std::string l = s.expect(".", 30);
        if (l.empty()) return {};
        std::smatch m;
        if (std::regex_match(l, m, thinking)) out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str());
        if (l.rfind("move ", 0) == 0) {
            out.push_back(l);
            return out;
        }
    }
}

// The deepest iteration among thinking lines made by xboardSearch.
int deepest(const std::vector<std::string>& lines) {
    int d = 0;
    for (const auto& l : lines)
        if (l.rfind("move ", 0) != 0) d = std::max(d, std::stoi(l));
    return d;
}

void startXboard(XbSession& s) {
    s.send("xboard");
    s.send("protover 2");
    ASSERT_FALSE(s.expect("^feature .*done=1", 10).empty()) << s.transcript();
}

TEST(XboardStrength, FeaturesComeBeforeDoneAndShowTheSettings) {
    Scratch dir(quietIni("LimitStrength=1\nElo=1000\nSkillLevel=3\n"));
    XbSession s(dir.dir);
    s.send("xboard");
    s.send("protover 2");
    const std::vector<std::string> expected = {
        "feature option=\"UCI_LimitStrength -check 1\"",
        "feature option=\"UCI_Elo -spin 1000 800 1850\"",
        "feature option=\"Skill Level -spin 3 0 20\"",
        "feature option=\"Strength Seed -spin 0 0 2147483647\"",
        "feature option=\"ShowWDL -check 0\"",
    };
    std::vector<std::string> got;
    for (;;) {
        const std::string l = s.expect("^feature ", 10);
        ASSERT_FALSE(l.empty()) << s.transcript();
        if (l.find("done=1") != std::string::npos) break;
        got.push_back(l);
    }
    EXPECT_EQ(got, expected) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// option sets the level of the next search; a bad value or name gets both
// error lines and the level stays.
TEST(XboardStrength, OptionSetsTheLevelAndRefusesBadValues) {
    Scratch dir;
    XbSession s(dir.dir);
    startXboard(s);
    const std::string bound = "Error (option out of bound): Insert UCI_Elo between 800 and 1850";
    struct Case {
        const char* line;
        std::vector<std::string> answer;
    };
    const std::vector<Case> cases = {
        {"option UCI_LimitStrength=1", {"#DEBUG option UCI_LimitStrength:1"}},
        {"option UCI_Elo=800", {"#DEBUG option UCI_Elo:800"}},
        {"option Strength Seed=7", {"#DEBUG option Strength Seed:7"}},
        {"option UCI_Elo=5000", {bound, "tellusererror " + bound}},
        {"option UCI_Elo=12x", {bound, "tellusererror " + bound}},
        {"option UCI_Elo=", {bound, "tellusererror " + bound}},
        {"option UCI_LimitStrength=2",
         {"Error (option out of bound): Insert UCI_LimitStrength between 0 and 1",
          "tellusererror Error (option out of bound): Insert UCI_LimitStrength between 0 and 1"}},
        {"option Colour=red",
         {"Error (unknown option): Colour=red", "tellusererror Error (unknown option): Colour=red"}},
        {"option Skill Level", {"Error (unknown option): Skill Level", "tellusererror Error (unknown option): Skill Level"}},
    };
    for (const Case& c : cases) {
        s.send(c.line);
        for (const std::string& a : c.answer) EXPECT_EQ(s.expect(".", 5), a) << c.line << "\n" << s.transcript();
    }
    // Still UCI_Elo 800: the lowest level stops short of depth 6.
    EXPECT_LT(deepest(xboardSearch(s)), 6) << s.transcript();
    s.send("option UCI_LimitStrength=0");
    s.send("option Skill Level=0");
    EXPECT_LT(deepest(xboardSearch(s)), 6) << s.transcript();
    s.send("option Skill Level=20");
    EXPECT_EQ(deepest(xboardSearch(s)), 6) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// With the options set but off, thinking lines and move are those of a
// session that never saw them.
TEST(XboardStrength, OffLeavesTheSearchAsItWas) {
    Scratch dir;
    XbSession plain(dir.dir);
    startXboard(plain);
    const std::vector<std::string> expected = xboardSearch(plain);
    ASSERT_GE(expected.size(), 7u) << plain.transcript();
    plain.send("quit");
    EXPECT_EQ(plain.waitExit(10), 0);

    XbSession s(dir.dir);
    startXboard(s);
    for (const char* l : {"option UCI_Elo=900", "option UCI_LimitStrength=0", "option Skill Level=20",
                          "option Strength Seed=3"})
        s.send(l);
    EXPECT_EQ(xboardSearch(s), expected) << s.transcript();
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// The console's elo and skill commands, with the console's number error;
// and the settings file's level as the default.
TEST(ConsoleStrength, EloAndSkillCommandsAndTheSettingsFile) {
    struct Case {
        const char* keys;  // [ENGINE] keys of the settings file
        std::string input;
        std::vector<std::string> lines;  // printed in this order
        bool full;                       // the search after them reaches depth 6
    };
    const std::string search = std::string("setboard ") + Fen + "\npost\nsd 6\ngo\n";
    const std::vector<Case> cases = {
        {"", "elo 800\n", {"Elo set with value 800"}, false},
        {"", "elo 800\nelo 5000\nelo\n",
         {"Elo set with value 800", "Error: insert a number between 800 and 1850 ",
          "Error: insert a number between 800 and 1850 "}, false},
        {"", "skill 0\nskill 21\n", {"Skill level set with value 0", "Error: insert a number between 0 and 20 "}, false},
        {"", "elo 800\nskill 20\n", {"Elo set with value 800", "Skill level set with value 20"}, true},
        {"LimitStrength=1\nElo=800\n", "", {}, false},
        {"SkillLevel=0\n", "", {}, false},
        {"SkillLevel=0\n", "skill 20\n", {"Skill level set with value 20"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + c.keys);
        Scratch dir(quietIni(c.keys));
        const auto run = vendolino::testing::runEngine(dir.dir, "console\n" + c.input + search + "quit\n", 60);
        ASSERT_FALSE(run.timedOut);
        std::size_t at = 0;
        for (const std::string& l : c.lines) {
            at = run.out.find(l + "\n", at);
            EXPECT_NE(at, std::string::npos) << l << "\n" << run.out;
        }
        int depth = 0;
        static const std::regex thinking("\n *(\\d+) +-?\\d+ +\\d+ +\\d+ ");
        for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), thinking); it != std::sregex_iterator(); ++it)
            depth = std::max(depth, std::stoi((*it)[1]));
        if (c.full)
            EXPECT_EQ(depth, 6) << run.out;
        else
            EXPECT_LT(depth, 6) << run.out;
        EXPECT_NE(run.out.find("\nmove "), std::string::npos) << run.out;
    }
}

}  // namespace
