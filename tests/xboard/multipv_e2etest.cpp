// Several lines under xboard through the built engine: option MultiPV,
// the lines of each depth in analysis and in the engine's own thinking,
// and the root moves exclude and include leave to the analysis.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/pv_check.h"
#include "support/xb_session.h"

using vendolino::testing::moveOf;
using vendolino::testing::XbSession;

namespace {

const char* const QuietIni =
    "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n";

// A thinking line in columns: depth, score, time, nodes, moves.
struct Thinking {
    int depth;
    int score;
    std::vector<std::string> moves;
};

bool parseThinking(const std::string& line, Thinking& out) {
    static const std::regex Columns("^ ?([0-9]+) +(-?[0-9]+) +[0-9]+ +[0-9]+ (.*)$");
    std::smatch m;
    if (!std::regex_match(line, m, Columns)) return false;
    out.depth = std::stoi(m[1]);
    out.score = std::stoi(m[2]);
    out.moves.clear();
    std::istringstream words(m[3].str());
    for (std::string w; words >> w;) out.moves.push_back(w);
    return !out.moves.empty();
}

// The thinking lines of each depth up to depth, read until depth has
// perDepth of them; an empty map when they did not come in time.
std::map<int, std::vector<Thinking>> linesUpTo(XbSession& s, int depth, std::size_t perDepth) {
    std::map<int, std::vector<Thinking>> byDepth;
    while (byDepth[depth].size() < perDepth) {
        const std::string line = s.expect(".", 30);
        if (line.empty()) return {};
        Thinking t;
        if (parseThinking(line, t)) byDepth[t.depth].push_back(t);
    }
    return byDepth;
}

// Every depth 1 ... depth has perDepth lines, first moves all different
// (and none of avoid, and all of only when given), scores never rising.
void expectLines(const std::map<int, std::vector<Thinking>>& byDepth, int depth, std::size_t perDepth,
                 const std::set<std::string>& avoid = {}, const std::set<std::string>& only = {}) {
    ASSERT_EQ(int(byDepth.size()), depth);
    for (const auto& [d, lines] : byDepth) {
        SCOPED_TRACE(d);
        EXPECT_EQ(lines.size(), perDepth);
        std::set<std::string> first;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            first.insert(lines[k].moves[0]);
            EXPECT_FALSE(avoid.count(lines[k].moves[0])) << lines[k].moves[0];
            EXPECT_TRUE(only.empty() || only.count(lines[k].moves[0])) << lines[k].moves[0];
            EXPECT_TRUE(k == 0 || lines[k - 1].score >= lines[k].score) << lines[k].moves[0];
        }
        EXPECT_EQ(first.size(), lines.size());
    }
}

class XboardMultiPv : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vendolino::testing::makeScratchDir();
        vendolino::testing::writeFile(dir_, "vendolino.ini", QuietIni);
        session_ = std::make_unique<XbSession>(dir_);
        session_->send("xboard");
        session_->send("protover 2");
        feature_ = session_->expect("^feature .*done=1$", 10);
    }
    void TearDown() override {
        session_->send("quit");
        EXPECT_EQ(session_->waitExit(10), 0);
        session_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    XbSession& s() { return *session_; }

    std::string dir_, feature_;
    std::unique_ptr<XbSession> session_;
};

// Each line that changes the analysis starts it again; the test waits for
// each analysis to reach its depth before it sends the next one, so that
// the lines of one are not mixed with those of the next.
TEST_F(XboardMultiPv, AnalysisShowsTheLinesOfEachDepthAndTheMovesLeft) {
    EXPECT_NE(feature_.find(" exclude=1 option=\"MultiPV -spin 1 1 256\" done=1"), std::string::npos)
        << feature_;
    for (const char* l : {"new", "force", "post", "sd 4", "option MultiPV=2", "analyze"}) s().send(l);
    auto lines = linesUpTo(s(), 4, 2);
    expectLines(lines, 4, 2);
    ASSERT_FALSE(::testing::Test::HasFailure()) << s().transcript();
    const std::string best = lines[4][0].moves[0];

    struct Step {
        std::vector<std::string> send;
        std::size_t perDepth;
        std::set<std::string> avoid, only;
    };
    const Step steps[] = {
        // The best move left out.
        {{"exclude " + best}, 2, {best}, {}},
        // All out but two: nothing is analysed until one comes back.
        {{"exclude all", "include d2d4"}, 1, {}, {"d2d4"}},
        {{"include b1c3"}, 2, {}, {"d2d4", "b1c3"}},
        {{"include all"}, 2, {}, {}},
        // More lines than moves: one per move.
        {{"option MultiPV=256"}, 20, {}, {}},
        {{"option MultiPV=3"}, 3, {}, {}},
        // A move of the game: what was left out belonged to the last position.
        {{"exclude g1f3"}, 3, {"g1f3"}, {}},
        {{"usermove g1f3"}, 3, {}, {}},
        {{"exclude g8f6"}, 3, {"g8f6"}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.send.back());
        for (const auto& l : step.send) s().send(l);
        lines = linesUpTo(s(), 4, step.perDepth);
        expectLines(lines, 4, step.perDepth, step.avoid, step.only);
        ASSERT_FALSE(::testing::Test::HasFailure()) << s().transcript();
    }
    // Out of range and unknown options change nothing and say so.
    s().send("exit");
    s().send("option MultiPV=300");
    EXPECT_FALSE(s().expect("^Error \\(multipv out of bound\\): Insert multipv between 1 and 256$", 10).empty())
        << s().transcript();
    s().send("option Colour=red");
    EXPECT_FALSE(s().expect("^Error \\(unknown option\\): Colour=red$", 10).empty()) << s().transcript();
}

TEST_F(XboardMultiPv, OwnThinkingShowsTheLinesAndPlaysLineOne) {
    for (const char* l : {"new", "post", "sd 4", "option MultiPV=2", "go"}) s().send(l);
    const auto lines = linesUpTo(s(), 4, 2);
    expectLines(lines, 4, 2);
    if (::testing::Test::HasFailure()) return;
    const std::string move = s().expect("^move ", 30);
    ASSERT_FALSE(move.empty()) << s().transcript();
    EXPECT_EQ(moveOf(move), lines.at(4)[0].moves[0]) << s().transcript();
}

// A weaker level with several lines prints the lines it searched, each
// legal from the root, after a search of several lines at full strength
// whose lines must not show through; and it plays a legal move.
TEST_F(XboardMultiPv, WeakerLevelPrintsTheLinesItSearched) {
    const std::string middlegame = "r3qrk1/pp2ppbp/6p1/1Np5/P7/2PP3P/1P2QPP1/R2R2K1 w - - 0 1";
    for (const char* l : {"new", "force", "post", "sd 4", "option MultiPV=3"}) s().send(l);
    s().send("setboard " + middlegame);
    s().send("go");
    ASSERT_FALSE(s().expect("^move ", 30).empty()) << s().transcript();
    for (const char* l : {"new", "option Skill Level=3", "option Strength Seed=5", "sd 2", "usermove e2e4"})
        s().send(l);
    const auto lines = linesUpTo(s(), 2, 3);
    expectLines(lines, 2, 3);
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    for (const auto& [depth, group] : lines)
        for (const Thinking& t : group)
            EXPECT_EQ(vendolino::testing::firstIllegal(start, t.moves, {"e2e4"}), -1) << depth;
    const std::string move = s().expect("^move ", 30);
    ASSERT_FALSE(move.empty()) << s().transcript();
    EXPECT_EQ(vendolino::testing::firstIllegal(start, {moveOf(move)}, {"e2e4"}), -1) << move;
    if (::testing::Test::HasFailure()) ADD_FAILURE() << s().transcript();
}

// A line count sent while the engine ponders waits for the ponder search to
// end and applies to the searches after it.
TEST_F(XboardMultiPv, LineCountSentWhilePonderingAppliesAfterIt) {
    // The engine ponders from its second move on; no black move can stop d2d4.
    for (const char* l : {"new", "hard", "post", "sd 5", "time 30000", "otim 30000", "usermove e2e4"})
        s().send(l);
    ASSERT_FALSE(s().expect("^move ", 30).empty()) << s().transcript();
    for (const char* l : {"time 29000", "otim 29000", "usermove d2d4"}) s().send(l);
    ASSERT_FALSE(s().expect("^Hint: ", 30).empty()) << s().transcript();
    s().send("option MultiPV=2");
    ASSERT_TRUE(s().absent("^Error", 0.3)) << s().transcript();
    for (const char* l : {"force", "easy", "sd 3", "go"}) s().send(l);
    const auto lines = linesUpTo(s(), 3, 2);
    expectLines(lines, 3, 2);
    EXPECT_FALSE(s().expect("^move ", 30).empty()) << s().transcript();
}

}  // namespace
