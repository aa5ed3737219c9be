// The input reader's column of the xboard command table: what a line does
// while the engine ponders or analyses, and while it thinks on its move.
#include "xboard/commands.h"

#include <gtest/gtest.h>

namespace vendolino {
namespace {

using P = WhilePondering;
using T = WhileThinking;

TEST(XboardCommands, WhatTheReaderDoesWithALine) {
    const struct {
        const char* line;
        P pondering;
        T thinking;
    } cases[] = {
        {"exit", P::EXIT, T::HELD},          {"time 3000", P::CLOCK, T::CLOCK},
        {"otim 3000", P::CLOCK, T::CLOCK},   {"usermove e2e4", P::MOVE, T::HELD},
        {"e7e8q", P::MOVE, T::HELD},         {"new", P::NEW, T::WITHDRAWS},
        {"easy", P::EASY, T::HELD},          {"go", P::ENDS, T::HELD},
        {"ping 7", P::PING, T::HELD},        {"force", P::FORCE, T::WITHDRAWS},
        {"quit", P::ENDS, T::WITHDRAWS},     {"undo", P::ENDS, T::WITHDRAWS},
        {"remove", P::ENDS, T::WITHDRAWS},   {"white", P::ENDS, T::HELD},
        {"black", P::ENDS, T::HELD},         {"result 1-0 {x}", P::ENDS, T::WITHDRAWS},
        {"setboard 8/8/8/8/8/8/8/8 w - - 0 1", P::ENDS, T::WITHDRAWS},
        {"?", P::IGNORED, T::MOVE_NOW},      {"post", P::IGNORED, T::HELD},
        {"st 5", P::IGNORED, T::HELD},       {"level 40 5 0", P::IGNORED, T::HELD},
        {"stop", P::IGNORED, T::HELD},       {"newgame", P::IGNORED, T::HELD},
        {"e2e4x", P::IGNORED, T::HELD},      {"", P::IGNORED, T::HELD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const BackgroundRule r = backgroundRule(c.line);
        EXPECT_EQ(r.pondering, c.pondering);
        EXPECT_EQ(r.thinking, c.thinking);
    }
}

}  // namespace
}  // namespace vendolino
