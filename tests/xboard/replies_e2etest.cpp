// Protocol replies whose exact form the GUI sees: pong, the name echo, and
// pondering switched off by a short opponent clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "support/engine_process.h"
#include "support/start_fen.h"
#include "support/xb_session.h"

using vendolino::testing::moveOf;
using vendolino::testing::XbSession;
using vendolino::testing::StartFen;

namespace {

const char* const MoveRe = "^move [a-h][1-8][a-h][1-8]";

std::string scratch() {
    const std::string dir = vendolino::testing::makeScratchDir();
    vendolino::testing::writeFile(
        dir, "vendolino.ini",
        "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n");
    return dir;
}

void handshake(XbSession& s) {
    s.send("xboard");
    s.send("protover 2");
    ASSERT_FALSE(s.expect("^feature .*done=1", 10).empty()) << s.transcript();
}

// A legal move after the moves from the start position.
std::string someMove(const std::vector<std::string>& line) {
    using namespace vendolino;
    std::string found;
    for (const char* m : {"a7a6", "h7h6", "g7g6", "b7b6", "a2a3", "h2h3", "g8f6", "b8c6"}) {
        setStartPosition();
        int ok = loadFen(StartFen);
        for (const auto& l : line)
            if (ok && !parseAndMakeMove(l.c_str())) ok = 0;
        if (ok && parseAndMakeMove(m)) {
            found = m;
            break;
        }
    }
    setStartPosition();
    return found;
}

}  // namespace

// ping answers with the text after the four letters; name echoes the
// opponent's name right-aligned in 100 columns, at most 99 characters of
// it, and a bare name leaves the last one in place.
TEST(XboardReplies, PingAndName) {
    XbSession s(scratch());
    handshake(s);
    struct Case {
        std::string line, reply;
    };
    const std::string longName(150, 'n');
    const std::string fairy = "Fairy-Max 5.0b";
    const std::string shown = "#DEBUG name: " + std::string(100 - fairy.size(), ' ') + fairy;
    const std::vector<Case> cases = {
        {"ping 12", "pong 12"},
        {"ping", "pong"},
        {"name " + fairy, shown},
        {"name", shown},
        {"name " + longName, "#DEBUG name:  " + std::string(99, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        s.send(c.line);
        EXPECT_EQ(s.expect(".", 10), c.reply) << s.transcript();
    }
    s.send("quit");
    EXPECT_EQ(s.waitExit(10), 0);
}

// otim of at most 1000 centiseconds switches pondering off: with an
// increment that keeps the time allocation from doing so, the engine's
// second move is followed by a hint after otim 1001 and by none after
// otim 1000.
TEST(XboardReplies, ShortOpponentClockStopsPondering) {
    for (const int otim : {1001, 1000}) {
        SCOPED_TRACE(otim);
        XbSession s(scratch());
        handshake(s);
        for (const std::string& l : std::vector<std::string>{"new", "hard", "level 0 5 3", "sd 4", "time 30000",
                                    "otim " + std::to_string(otim), "force", "go"})
            s.send(l);
        const std::string first = s.expect(MoveRe, 30);
        ASSERT_FALSE(first.empty()) << s.transcript();
        const std::string reply = someMove({moveOf(first)});
        ASSERT_FALSE(reply.empty());
        s.send("usermove " + reply);
        ASSERT_FALSE(s.expect(MoveRe, 30).empty()) << s.transcript();
        if (otim > 1000)
            EXPECT_FALSE(s.expect("^Hint: ", 10).empty()) << s.transcript();
        else
            EXPECT_TRUE(s.absent("^Hint: ", 2.0)) << s.transcript();
        s.send("quit");
        EXPECT_EQ(s.waitExit(20), 0) << s.transcript();
    }
}
