// Run-time records that every layer reads: the game clock and the wall
// clock; the messages of the layers below the front ends; and the one way
// to end the process on a fatal condition.
#pragma once

#include <atomic>
#include <cstdint>

namespace vendolino {

// Clock state of the game, all times in centiseconds. The settings fill
// the limits, the front ends the clocks and movesPlayed. moveTimeLimit is
// the hard limit per move (MaxTime, xboard's st); allocatedTime the time the
// front end last gave a move, which searches without a clock of their own
// (analysis, the console's test searches) run to. The search reads neither:
// the front ends pass them in SearchLimits.
struct TimeControl {
    std::int32_t suddenDeath;
    std::int32_t maxTime;
    std::int32_t moreTime;
    std::int32_t lessTime;
    std::int32_t fastGame;
    std::int32_t fastOpening;
    std::int32_t movesPlayed;
    std::atomic<std::int32_t> moveTimeLimit;
    std::atomic<std::int32_t> allocatedTime;
    std::int32_t movesPerControl;
    std::atomic<std::int32_t> ownTime;
    std::atomic<std::int32_t> oppTime;
    std::int32_t increment;
};

extern TimeControl timeControl;

// The depth of the console's and xboard's next searches as their sd command
// asked it (st's time is timeControl.moveTimeLimit); 0 takes the MaxDepth
// setting, which sd leaves as the file gave it.
extern std::int32_t depthAsked;

// Wall clock in milliseconds, wrapping in 32 bits; only differences count.
std::int32_t getTimeMs();

// The messages of the engine below the front ends (the tables allocated,
// the tablebases found, a file that cannot be read, a fatal condition) go to
// one sink. Without one installed they go to standard output (errors to
// standard error) as they are; the UCI front end installs one that sends
// them as info string lines.
enum MessageStream : std::uint8_t { TO_OUTPUT, TO_ERRORS };
using MessageSink = void (*)(MessageStream stream, const char* text);
// nullptr restores the default.
void setMessageSink(MessageSink sink);
void engineMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void engineError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Send the line (printf format, the newline added) as a message, and end
// the process with status 1.
[[noreturn]] void fatalExit(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vendolino
