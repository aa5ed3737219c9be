// Move ordering: capture picking, hash-move removal, killers and the
// history pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/fen.h"
#include "search/ordering.h"

using namespace vendolino;

namespace {

class Ordering : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(history, 0, sizeof history);
        std::memset(killer, 0, sizeof killer);
        setStartPosition();
    }
};

MoveList quietList(const std::vector<Mossa>& moves) {
    MoveList list;
    clearMoveList(list);
    for (const Mossa m : moves) list.moves[list.count++] = m;
    return list;
}

CaptureList captureList(const std::vector<std::pair<Mossa, int>>& entries) {
    CaptureList list;
    clearCaptureList(list);
    for (const auto& e : entries) list.entries[list.count++] = CaptureEntry{e.first, e.second};
    return list;
}

const Mossa A = makeMossa(MT_KNIGHT, 1, 16), B = makeMossa(MT_KNIGHT, 1, 18),
            C = makeMossa(MT_KNIGHT, 6, 21), D = makeMossa(MT_KNIGHT, 6, 23),
            E = makeMossa(MT_PAWN, 12, 28);

std::vector<Mossa> moves(const MoveList& list) { return {list.moves, list.moves + list.count}; }

}  // namespace

// Highest score first, the earliest of equals; the last entry fills the
// hole and the caller shortens the list.
TEST_F(Ordering, PickCapture) {
    CaptureList list = captureList({{A, 5}, {B, 21}, {C, 21}, {D, -3}, {E, 85}});
    std::vector<Mossa> order;
    while (list.count > 0) {
        order.push_back(pickCapture(list));
        --list.count;
    }
    // E, then B (C is the later of the equals), then C, A, D.
    EXPECT_EQ(order, (std::vector<Mossa>{E, B, C, A, D}));

    list = captureList({{A, 5}, {B, 21}, {C, 3}});
    EXPECT_EQ(pickCapture(list), B);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.entries[1].move, C);
    EXPECT_EQ(list.entries[1].score, 3);
}

TEST_F(Ordering, RemoveKeepsEntriesWithTheirScores) {
    CaptureList captures = captureList({{A, 5}, {B, 21}, {C, 3}, {D, 85}});
    EXPECT_TRUE(removeCapture(captures, B));
    ASSERT_EQ(captures.count, 3);
    EXPECT_EQ(captures.entries[1].move, D);
    EXPECT_EQ(captures.entries[1].score, 85);
    EXPECT_EQ(captures.entries[0].score, 5);
    EXPECT_EQ(captures.entries[2].score, 3);
    EXPECT_FALSE(removeCapture(captures, E));
    EXPECT_EQ(captures.count, 3);

    MoveList quiets = quietList({A, B, C, A});
    EXPECT_TRUE(removeMove(quiets, A));
    EXPECT_EQ(moves(quiets), (std::vector<Mossa>{A, B, C}));
    EXPECT_FALSE(removeMove(quiets, E));
    EXPECT_TRUE(removeMove(quiets, C));
    EXPECT_EQ(moves(quiets), (std::vector<Mossa>{A, B}));
    MoveList empty = quietList({});
    EXPECT_FALSE(removeMove(empty, A));
}

TEST_F(Ordering, UpdateKiller) {
    updateKiller(mainThread, 3, A);
    updateKiller(mainThread, 3, B);
    updateKiller(mainThread, 3, A);
    EXPECT_EQ(killer[3][0], A);
    EXPECT_EQ(killer[3][1], B);
    updateKiller(mainThread, 3, A);  // already in slot 0: slot 1 stays
    EXPECT_EQ(killer[3][0], A);
    EXPECT_EQ(killer[3][1], B);
    updateKiller(mainThread, 3, C);
    EXPECT_EQ(killer[3][0], C);
    EXPECT_EQ(killer[3][1], A);
    EXPECT_EQ(killer[4][0], 0u);
}

// Both killers present: the one nearer the front goes first, then the
// other, then the history pass decides.
TEST_F(Ordering, KillersFirstThenHistory) {
    killer[2][0] = D;
    killer[2][1] = B;
    history[0][6][21] = 50;  // C
    MoveList list = quietList({A, B, C, D, E});
    std::vector<Mossa> searched;
    while (list.count > 0) {
        if (!killerFirst(mainThread, 2, list)) historyPass(mainThread, list);
        searched.push_back(list.moves[--list.count]);
    }
    EXPECT_EQ(searched[0], B);
    EXPECT_EQ(searched[1], D);
    EXPECT_EQ(searched[2], C);
    EXPECT_EQ(searched.size(), 5u);

    // The first entry itself may be a killer.
    MoveList front = quietList({D, A, E});
    EXPECT_TRUE(killerFirst(mainThread, 2, front));
    EXPECT_EQ(moves(front), (std::vector<Mossa>{E, A, D}));
    MoveList none = quietList({A, C, E});
    EXPECT_FALSE(killerFirst(mainThread, 2, none));
    EXPECT_EQ(moves(none), (std::vector<Mossa>{A, C, E}));
}

TEST_F(Ordering, HistoryThreshold) {
    MoveList list = quietList({A, B, C});
    history[0][1][16] = 1;  // A: exactly 1 never moves
    historyPass(mainThread, list);
    EXPECT_EQ(moves(list), (std::vector<Mossa>{A, B, C}));
    history[0][1][16] = 2;
    historyPass(mainThread, list);
    EXPECT_EQ(moves(list), (std::vector<Mossa>{C, B, A}));
    // The side to move's colour picks the table.
    history[0][1][16] = 0;
    history[1][1][18] = 9;
    list = quietList({A, B, C});
    historyPass(mainThread, list);
    EXPECT_EQ(moves(list), (std::vector<Mossa>{A, B, C}));
    flipPosition(currentPosition);
    historyPass(mainThread, list);
    EXPECT_EQ(moves(list), (std::vector<Mossa>{A, C, B}));
}

// A single scan: after a swap the threshold is the value of the move
// brought forward, so a later, smaller value can still win.
TEST_F(Ordering, HistoryPassIsOneScan) {
    history[0][1][16] = 10;  // A
    history[0][1][18] = 4;   // B
    history[0][6][23] = 3;   // D, last
    MoveList list = quietList({A, B, C, D});
    historyPass(mainThread, list);
    // i=0: A (10) > 1, swap with D: [D, B, C, A], threshold 3 (D).
    // i=1: B (4) > 3, swap with A: [D, A, C, B], threshold 10.
    // i=2: C (0); i=3: B (4) <= 10.
    EXPECT_EQ(moves(list), (std::vector<Mossa>{D, A, C, B}));
    updateHistory(mainThread, 0, C, 5);
    EXPECT_EQ(history[0][6][21], 25);
}
