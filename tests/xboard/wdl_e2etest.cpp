// The win/draw/loss chances in the thinking lines of xboard and the console
// through the built engine: off unless the user switches them on (the
// ShowWDL option, the settings file, the console's showwdl), then a comment
// in braces after the moves, with the columns before it as they were.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/wdl.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "support/xb_session.h"

namespace vendolino {
namespace {

using testing::XbSession;

const char* const QuietIni = "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n";
const char* const Fen = "r1bqkb1r/pppp1ppp/2n5/4p3/2B1n3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 1";

// A thinking line: "depth score time nodes moves" and, when shown, the
// chances after the moves.
const std::regex Thinking("^ ?([0-9]+) +(-?[0-9]+) +[0-9]+ +([0-9]+) ((?:[a-h][1-8][a-h][1-8][nbrq]? +)+)"
                          "(\\{wdl ([0-9]+) ([0-9]+) ([0-9]+)\\})?$");

struct Line {
    std::string columns;  // depth, score, nodes and moves: the search's part
    int score = 0;
    bool chances = false;
    WinDrawLoss wdl{0, 0, 0};
};

std::vector<Line> thinkingLines(const std::string& text) {
    std::vector<Line> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        std::smatch m;
        if (!std::regex_match(l, m, Thinking)) continue;
        Line line;
        line.columns = m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str();
        line.score = std::stoi(m[2].str());
        line.chances = m[5].matched;
        if (line.chances) line.wdl = {std::stoi(m[6].str()), std::stoi(m[7].str()), std::stoi(m[8].str())};
        out.push_back(line);
    }
    return out;
}

// The thinking lines of an xboard search of Fen to depth 6, up to its move.
std::vector<Line> xboardSearch(XbSession& s) {
    s.send("new");
    s.send("force");
    s.send(std::string("setboard ") + Fen);
    s.send("post");
    s.send("sd 6");
    s.send("go");
    std::string text;
    for (;;) {
        const std::string line = s.expect(".", 60);
        if (line.empty()) {
            ADD_FAILURE() << "no move came\n" << s.transcript();
            break;
        }
        if (line.rfind("move ", 0) == 0) break;
        text += line + "\n";
    }
    return thinkingLines(text);
}

void expectModelChances(const std::vector<Line>& lines) {
    testing::loadPosition(Fen);
    const int material = wdlMaterial();
    for (const Line& l : lines) {
        ASSERT_TRUE(l.chances) << l.columns;
        const WinDrawLoss w = wdlOf(l.score, material);
        EXPECT_EQ(l.wdl.win, w.win) << l.columns;
        EXPECT_EQ(l.wdl.draw, w.draw) << l.columns;
        EXPECT_EQ(l.wdl.loss, w.loss) << l.columns;
        EXPECT_EQ(l.wdl.win + l.wdl.draw + l.wdl.loss, 1000) << l.columns;
    }
}

void handshake(XbSession& s, const std::string& showWdlFeature) {
    s.send("xboard");
    s.send("protover 2");
    EXPECT_FALSE(s.expect("^" + showWdlFeature + "$", 10).empty()) << s.transcript();
    EXPECT_FALSE(s.expect("^feature .*done=1", 10).empty()) << s.transcript();
}

// Off by default; option ShowWDL=1 adds the model's chances to the same
// lines (columns equal, search unchanged), ShowWDL=0 takes them away again,
// and a value other than 0 or 1 is refused.
TEST(XboardWdl, OptionAddsTheChancesAfterTheMoves) {
    const std::string dir = testing::makeScratchDir();
    testing::writeFile(dir, "vendolino.ini", QuietIni);
    std::vector<Line> off, on, offAgain;
    {
        XbSession s(dir);
        handshake(s, "feature option=\"ShowWDL -check 0\"");
        off = xboardSearch(s);
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0);
    }
    {
        XbSession s(dir);
        handshake(s, "feature option=\"ShowWDL -check 0\"");
        s.send("option ShowWDL=1");
        EXPECT_FALSE(s.expect("^#DEBUG option ShowWDL:1$", 10).empty()) << s.transcript();
        s.send("option ShowWDL=2");
        EXPECT_FALSE(s.expect("^Error \\(option out of bound\\): Insert ShowWDL between 0 and 1$", 10).empty())
            << s.transcript();
        on = xboardSearch(s);
        s.send("option ShowWDL=0");
        EXPECT_FALSE(s.expect("^#DEBUG option ShowWDL:0$", 10).empty()) << s.transcript();
        offAgain = xboardSearch(s);
        s.send("quit");
        EXPECT_EQ(s.waitExit(10), 0);
    }
    ASSERT_GE(off.size(), 6u);
    ASSERT_EQ(on.size(), off.size());
    for (std::size_t i = 0; i < off.size(); ++i) {
        EXPECT_FALSE(off[i].chances) << off[i].columns;
        EXPECT_EQ(on[i].columns, off[i].columns);
    }
    expectModelChances(on);
    ASSERT_EQ(offAgain.size(), off.size());
    for (const Line& l : offAgain) EXPECT_FALSE(l.chances) << l.columns;
}

// ShowWDL=1 in the settings file: the feature offers it switched on and the
// lines carry the chances without an option command.
TEST(XboardWdl, SettingsFileSwitchesThemOn) {
    const std::string dir = testing::makeScratchDir();
    testing::writeFile(dir, "vendolino.ini",
                       "[ENGINE]\nHashSize=16\nPawnHashSize=4\nShowWDL=1\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n");
    XbSession s(dir);
    handshake(s, "feature option=\"ShowWDL -check 1\"");
    const std::vector<Line> lines = xboardSearch(s);
    ASSERT_GE(lines.size(), 6u) << s.transcript();
    expectModelChances(lines);
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// The console's showwdl on and off, and its refusal of anything else.
TEST(ConsoleWdl, ShowWdlOnAndOff) {
    const std::string dir = testing::makeScratchDir();
    testing::writeFile(dir, "vendolino.ini", QuietIni);
    const std::string search = std::string("setboard ") + Fen + "\nsd 5\ngo\nforce\n";
    const auto run = testing::runEngine(dir,
                                        "console\nshowwdl\nshowwdl maybe\n" + search + "showwdl on\n" + search +
                                            "showwdl off\n" + search + "quit\n",
                                        120);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    const std::string& out = run.out;
    const std::size_t refused = out.find("Error: insert showwdl on or showwdl off\n");
    ASSERT_NE(refused, std::string::npos) << out;
    EXPECT_NE(out.find("Error: insert showwdl on or showwdl off\n", refused + 1), std::string::npos) << out;
    const std::size_t onAt = out.find("ShowWDL set to on\n");
    const std::size_t offAt = out.find("ShowWDL set to off\n");
    ASSERT_NE(onAt, std::string::npos) << out;
    ASSERT_NE(offAt, std::string::npos) << out;
    const std::vector<Line> first = thinkingLines(out.substr(0, onAt));
    const std::vector<Line> second = thinkingLines(out.substr(onAt, offAt - onAt));
    const std::vector<Line> third = thinkingLines(out.substr(offAt));
    ASSERT_GE(first.size(), 5u) << out;
    ASSERT_EQ(second.size(), first.size()) << out;
    ASSERT_EQ(third.size(), first.size()) << out;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i].chances);
        EXPECT_FALSE(third[i].chances);
        EXPECT_EQ(second[i].columns, first[i].columns);
    }
    expectModelChances(second);
}

}  // namespace
}  // namespace vendolino
