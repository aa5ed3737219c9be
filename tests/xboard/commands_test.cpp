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
        {"?", P::IGNORED, T::MOVE_NOW},      {"stop", P::SETTING, T::HELD},  // st's prefix
        {"newgame", P::IGNORED, T::HELD},    {"e2e4x", P::IGNORED, T::HELD},
        {"", P::IGNORED, T::HELD},           {"protover 2", P::IGNORED, T::HELD},
        {"setvalue x 1", P::IGNORED, T::HELD}, {"hard", P::IGNORED, T::HELD},  // on while pondering
        // the GUI's answers to the features: taken without a word
        {"accepted ping", P::IGNORED, T::HELD}, {"rejected playother", P::IGNORED, T::HELD},
        // settings of later searches: applied once the ponder search ends
        {"sd 5", P::SETTING, T::HELD},       {"st 5", P::SETTING, T::HELD},
        {"level 40 5 0", P::SETTING, T::HELD}, {"post", P::SETTING, T::HELD},
        {"nopost", P::SETTING, T::HELD},     {"memory 64", P::SETTING, T::HELD},
        {"name Fairy-Max", P::SETTING, T::HELD},
        {"option MultiPV=3", P::SETTING, T::HELD}, {"exclude e2e4", P::SETTING, T::HELD},
        {"include all", P::SETTING, T::HELD},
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
