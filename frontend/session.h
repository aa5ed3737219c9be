// The engine's session below the front ends: the tables, allocated on entry
// to a front end and resized by its memory command, the one search thread
// that searches while the front end reads its input, and the book rule.
// Every front end (console, xboard, UCI) uses these; a new front end needs
// nothing else to search.
#pragma once

#include <cstdint>

#include "search/limits.h"
#include "search/report.h"
#include "search/think.h"

namespace vendolino {

// A front end's engine side when the engine plays neither colour (0 is
// white, 1 black).
constexpr std::uint8_t SIDE_NONE = 99;

// The book rule: a front end asks the opening book for the engine's move
// while the Book setting is on and its game has gone no more than its bound
// of moves, each front end counting them its own way.
// xboard: the engine's moves played in this game (timeControl.movesPlayed).
constexpr std::int32_t XBOARD_BOOK_MOVES = 20;
// UCI: the full moves from the game's start position to the one searched
// (its plies over two).
constexpr std::int32_t UCI_BOOK_MOVES = 20;
// The console: on every move of the engine, however long the game.
constexpr std::int32_t CONSOLE_BOOK_MOVES = INT32_MAX;

// True, with the book's move for the current position in text (room for 6
// bytes, the move not made), when the rule lets the book answer after
// movesSoFar moves of a front end whose bound is bound, and the book has a
// move for the position.
bool bookMoveWithin(std::int32_t movesSoFar, std::int32_t bound, char* text);

// On entry to a front end: the transposition table and the pawn hash with
// the configured sizes, the tablebases under SyzygyPath when Syzygy is
// on, and the helper threads of the Threads setting (keepHelpers).
void openTables();

// The memory command: the HashSize setting and a table of that many
// megabytes (the old one freed).
void resizeHash(std::int32_t megabytes);

// The limits of a search as the settings ask for it, for every front end
// to start from before it sets what its protocol asks: the depths
// (MinDepth, MaxDepth), the lines (MultiPV, while thinking lines are
// shown), the level (LimitStrength, Elo, SkillLevel, StrengthSeed), the
// tablebases (Syzygy, SyzygyMen) and the threads (Threads).
SearchLimits limitsFromSettings();

// Start think(limits, reporter) on the search thread and return once its
// clock has started (from limits.startMs, when the request arrived, or
// now): a stop sent after the return is never lost. One search at a time:
// the previous one must have been joined. onEnd, when given, runs on the
// search thread after the search. A thread that cannot be started ends the
// program with status 1. reporter must live until the search is joined.
void startSearch(const SearchLimits& limits, SearchReporter& reporter, void (*onEnd)() = nullptr);

// Tell the running search to unwind (any thread may).
void stopSearch();

// Wait until the search thread has ended; what its search found (nothing
// when none was started).
ThinkResult joinSearch();

// A search was started and not yet joined.
bool searchStarted();

// With keep, the search thread is started now and kept: each search runs on
// it, woken from its wait, instead of on a thread of its own. On a busy
// machine a thread just created waits for a processor behind everything
// that runs, a sleeping one woken by input does not: the UCI loop keeps it
// for its clock. Without keep (the default) the kept thread ends.
void keepSearchThread(bool keep);

}  // namespace vendolino
