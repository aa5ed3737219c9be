// Iterative deepening and the root search; the thinking lines go to the
// reporter.
#include "search/think.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "config/params.h"
#include "eval/evaldisplay.h"
#include "search/ordering.h"
#include "board/pivotsort.h"
#include "search/multipv.h"
#include "search/search.h"
#include "search/smp.h"
#include "search/strength.h"
#include "search/timectl.h"
#include "search/tt.h"
#include "tablebase/rootfilter.h"
#include "search/constants.h"
#include "search/iteration.h"

namespace vendolino {

SearchThread mainThread{{{PositionStack, PositionStack, 0}, 0, nullptr, 0, &evalBreakdown, {}, {}},
                        {},
                        {},
                        {},
                        PositionStack};
MoveStack& gameStack = mainThread;
EvalThread& mainEval = mainThread;
SearchInfo searchInfo{0, mainThread.nodes, {}, {}, {}};
LineRecord gs_lineH;
std::uint64_t searchNodes;
StopLimits stopLimits;
int rootMoveBase = 0;
std::uint64_t tbHits = 0;
// The reporter of the running think, told of the root moves as they come.
SearchReporter* rootReporter = nullptr;

int selDepth() { return int(mainThread.peak - currentPosition); }
std::atomic<bool> iterationCompleted{false};
bool probeTablebases = false;
std::atomic<std::uint32_t> clocksStarted{0};

namespace {

// Whether the tablebases resolved the running search's root, and its table
// score.
bool tbRootResolved = false;
std::int32_t tbRootScore = 0;

// Helper nodes when the current iteration started: a thinking line counts
// the nodes of every thread during the iteration. Of the helpers' nodes,
// those up to helperNodesCounted are in searchNodes.
std::uint64_t helperNodesAtIteration = 0;
std::uint64_t helperNodesCounted = 0;

// Adds to searchNodes the main thread's nodes of the iteration and the
// helpers' nodes not counted yet.
void countNodes() {
    const std::uint64_t helped = helperNodes();
    searchNodes += searchInfo.nodes + (helped - helperNodesCounted);
    helperNodesCounted = helped;
}

// With helper threads a child of the root often returns at once with an
// entry another thread stored, and the line ends after its first move; a
// line may also go on with moves left over from another branch. The line
// is cut at its first move that is not legal where it stands, and goes on
// with the table's moves, each checked in turn, up to the iteration's depth
// or a repetition.
void extendLineFromTable(LineRecord& line, int depth) {
    const std::uint32_t nodes = searchInfo.nodes;
    const std::uint32_t limit = std::uint32_t(depth < MAX_PLY ? depth : MAX_PLY);
    std::uint32_t made = 0;
    while (made < line.count && made < std::uint32_t(MAX_PLY) && isLegalMove(line.argmove[made]))
        makeMove(mainThread, line.argmove[made++]);
    line.count = made;
    while (line.count < limit && (currentPosition->flags & REP_MASK) == 0) {
        const Mossa m = hashMove(currentPosition->key);
        if (m == 0 || !isLegalMove(m)) break;
        makeMove(mainThread, m);
        ++made;
        line.argmove[line.count++] = m;
    }
    for (; made > 0; --made) takeBack(mainThread);
    searchInfo.nodes = nodes;
}

// Only the root moves among limits' search moves, when any of them is
// legal; otherwise every move.
void keepSearchMoves(const SearchLimits& limits, RootMove* list, int& count) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        bool wanted = false;
        for (int k = 0; k < limits.searchMoveCount && !wanted; ++k)
            wanted = limits.searchMoves[k] == list[i].move;
        if (wanted) list[kept++] = list[i];
    }
    if (kept > 0) count = kept;
}

// Reports line as line number lineNumber of depth with its score: the
// iteration's nodes (every thread's since it started) and the search's so far.
void reportLine(SearchReporter& reporter, int depth, int score, int searchScore, Bound bound,
                bool forced, const LineRecord& source = gs_lineH, int lineNumber = 1) {
    const std::int32_t now = getTimeMs();
    const std::int32_t start = searchInfo.startTime;
    searchInfo.elapsed = centisBetween(start, now);
    const std::int32_t ms = std::int32_t(std::uint32_t(now) - std::uint32_t(start));
    const LineRecord copy = source;
    const SearchLine line{depth,
                          score,
                          searchScore,
                          bound,
                          lineNumber,
                          searchInfo.nodes + (helperNodes() - helperNodesAtIteration),
                          searchNodes,
                          searchInfo.elapsed,
                          ms > 0 ? ms : 0,
                          copy,
                          forced,
                          selDepth(),
                          tbHits,
                          tbRootResolved,
                          tbRootScore};
    reporter.completedLine(line);
}

// The move a weaker level plays after its iterations, in place of best,
// and the reply it expects. A move other than best gets a line of its own
// when the search shows one line; of several lines, the last iteration's
// stand as the search's best, and the move played is told by bestMove.
Mossa playStrengthMove(const StrengthPlan& plan, SearchReporter& reporter, int depth, int lines,
                       Mossa best, Mossa& ponder) {
    std::int32_t score = 0;
    const Mossa chosen = chooseStrengthMove(plan, currentPosition->key, gs_lineH, score);
    if (chosen == 0 || chosen == best) return best;
    ponder = gs_lineH.count >= 2 ? gs_lineH.argmove[1] : 0;
    if (lines <= 1) reportLine(reporter, depth, score, score, Bound::EXACT, false);
    return chosen;
}

}  // namespace

void restartClock(std::int32_t allocatedTime, std::int32_t moveTimeLimit, std::int32_t plannedMs,
                  std::int32_t hardMs) {
    searchInfo.startTime = getTimeMs();
    stopLimits.allocatedTime = allocatedTime;
    stopLimits.moveTimeLimit = moveTimeLimit;
    stopLimits.plannedMs = plannedMs;
    stopLimits.hardMs = hardMs;
    searchInfo.stop = 0;
}

void sortByScore(RootMove* list, int first, int last) {
    pivotSort(list, first, last, [](const RootMove& e, const RootMove& p) { return e.score > p.score; });
}

void nextWindow(int score, int& depth, int& alpha, int& beta) {
    if (score <= alpha || score >= beta) {
        alpha = -FULL_WINDOW;
        beta = FULL_WINDOW;
        return;
    }
    ++depth;
    alpha = score - ASPIRATION_WINDOW;
    beta = score + ASPIRATION_WINDOW;
}

std::int16_t rootSearch(SearchThread& t, RootMove* list, int count, std::int16_t depth,
                        std::int16_t alpha, std::int16_t beta, LineRecord& line,
                        std::int16_t mateBound, std::int16_t tbMen) {
    bool noneLegal = true;
    Mossa best = 0;
    int raised = alpha;
    LineRecord child;
    for (int i = 0; i < count; ++i) {
        std::memset(&child, 0, sizeof child);
        const Mossa move = list[i].move;
        makeMove(t, move);
        if (oppKingAttacked(t.pos)) {
            takeBack(t);
            continue;
        }
        if (&t == &mainThread && rootReporter) rootReporter->currentMove(move, rootMoveBase + i + 1);
        const int value = -search(t, std::int16_t(depth - 1), 1, std::int16_t(-beta),
                                  std::int16_t(-raised), child, std::int16_t(mateBound - 1), true,
                                  false, tbMen);
        takeBack(t);
        list[i].score = value;
        noneLegal = false;
        if (value > raised) {
            if (value >= beta) return beta;
            best = move;
            copyLine(line, move, child);
            raised = value;
        }
    }
    if (noneLegal) {
        if (checkers(t.pos)) return std::int16_t(-mateBound);
        hashStore(t.pos->key, depth, 0, TT_EXACT, best);
        return 0;
    }
    hashStore(t.pos->key, depth, std::int16_t(raised), TT_EXACT, best);
    return std::int16_t(raised);
}

namespace {

// The clock of a search, started before anything else: the stop flag
// cleared, the start time and the stop poll's limits set. A thread that
// handed the search over waits for clocksStarted to move.
void startClock(const SearchLimits& limits) {
    stopLimits.allocatedTime = limits.allocatedTime;
    stopLimits.moveTimeLimit = limits.moveTimeLimit;
    stopLimits.plannedMs = limits.plannedMs;
    stopLimits.hardMs = limits.hardMs;
    stopLimits.nodes = limits.nodes > 0 ? limits.nodes : UINT64_MAX;
    searchInfo.stop = 0;
    searchInfo.startTime = limits.startMs ? *limits.startMs : getTimeMs();
    clocksStarted.fetch_add(1);
    clocksStarted.notify_all();
}

// Fresh counters and tables for a new search.
void clearSearchState() {
    searchInfo.depth = 0;
    iterationCompleted.store(false, std::memory_order_relaxed);
    searchNodes = 0;
    tbHits = 0;
    tbRootResolved = false;
    tbRootScore = 0;
    pvLineCount = 0;
    mainThread.peak = currentPosition;
    helperNodesAtIteration = helperNodes();
    std::memset(history, 0, sizeof history);
    hashClear(hashTableEntries());
}

// The tablebase root: with few pieces left only the moves that keep the
// result are searched, fastest zeroing first, and the tree needs no probes
// (men 0). A weaker level plays its endgames without the tables.
struct TableRoot {
    std::int16_t men = 0;  // the tree probes positions of at most this many men
    bool resolved = false;
    std::int32_t score = 0;
};

TableRoot probeRoot(const SearchLimits& limits, const StrengthPlan& plan, RootMove* list, int& count) {
    TableRoot root;
    root.men = std::int16_t(plan.limited ? 0 : limits.syzygyMen);
    if (plan.limited || !limits.tablebases || popCount(occupied(currentPosition)) > limits.syzygyMen)
        return root;
    std::int32_t dtz = 0;
    const int probed = count;
    if (rootProbe(list, count, root.score, dtz)) {
        tbHits += std::uint64_t(probed);
        root.resolved = tbRootResolved = true;
        tbRootScore = root.score;
        root.men = 0;
        if (count > 1) sortByTbValue(list, 0, count - 1);
    }
    return root;
}

// More than half the time for the move gone (and a second): on a UCI
// clock its planned milliseconds, else its centiseconds.
bool pastHalfTime() {
    const std::int32_t ms = elapsedMs();
    const std::int32_t elapsed = ms / 10;
    const std::int32_t planned = stopLimits.plannedMs;
    if (planned != NO_MS_LIMIT) return ms > EARLY_STOP_MIN_TIME * 10 && planned / ms == 1;
    return elapsed > EARLY_STOP_MIN_TIME && stopLimits.allocatedTime / elapsed == 1;
}

// One iteration's root search: a weaker level's, several lines', or one
// line's within the window.
int searchRoot(const StrengthPlan& plan, RootMove* list, int count, int lines, int depth, int alpha,
               int beta, std::int16_t tbMen) {
    if (plan.limited)
        return strengthRootSearch(mainThread, list, count, std::int16_t(depth), plan.margin, lines, gs_lineH,
                                  MATE_BOUND, tbMen);
    if (lines > 1) return searchLines(list, count, lines, depth, tbMen);
    return rootSearch(mainThread, list, count, std::int16_t(depth), std::int16_t(alpha), std::int16_t(beta),
                      gs_lineH, MATE_BOUND, tbMen);
}

// The lines of a completed iteration that returned score. Of several
// lines every one is exact; with helper threads each goes on from the
// table as line 1 did.
void reportIteration(SearchReporter& reporter, const TableRoot& root, int depth, int score, int alpha,
                     int beta, int lines, int helpers) {
    if (lines <= 1) {
        const Bound bound = score <= alpha ? Bound::UPPER : score >= beta ? Bound::LOWER : Bound::EXACT;
        reportLine(reporter, depth, root.resolved && root.score > score ? root.score : score, score, bound,
                   false);
        return;
    }
    pvLines[0].line = gs_lineH;
    for (int k = 0; k < lines; ++k) {
        PvLine& pv = pvLines[k];
        if (k > 0 && helpers > 0) extendLineFromTable(pv.line, depth);
        reportLine(reporter, depth, root.resolved && root.score > pv.score ? root.score : pv.score, pv.score,
                   pv.bound, false, pv.line, k + 1);
    }
}

// A mate found at ply p scores MATE_BOUND - p: (p + 1) / 2 moves.
void reportMate(SearchReporter& reporter, int score) {
    char text[32];
    if (score > MATE_FOUND) {
        std::snprintf(text, sizeof text, "Mate in% d \n", (MATE_BOUND + 1 - score) / 2);
        reporter.message(text);
    }
    if (score < -MATE_FOUND) {
        std::snprintf(text, sizeof text, "Mated to% d \n", (score + MATE_BOUND) / 2);
        reporter.message(text);
    }
}

// The answer for move, told to the reporter: line is the line found, or
// move alone.
ThinkResult answer(SearchReporter& reporter, Mossa move, Mossa ponder, int depth, const LineRecord* line) {
    ThinkResult r{move, ponder, depth, {}, searchNodes};
    if (line) {
        r.line = *line;
    } else if (move != 0) {
        r.line.count = 1;
        r.line.argmove[0] = move;
    }
    reporter.bestMove(move, ponder);
    return r;
}

}  // namespace

ThinkResult think(const SearchLimits& limits, SearchReporter& reporter) {
    startClock(limits);
    makeRoomForGameMove();
    // A weaker level than full strength, when the front end asks for one.
    const StrengthPlan plan = strengthPlanOf(strengthOfLimits(limits));
    clearSearchState();
    RootMove list[MAX_ROOT_MOVES];
    std::memset(list, 0, sizeof list);
    int count = 0;
    genLegalRootMoves(list, count);
    const int legalMoves = count;
    if (limits.searchMoveCount > 0 && count > 0) keepSearchMoves(limits, list, count);
    // Without a legal move every iteration scores the mate or the stalemate
    // at once, with an empty line: the line of an earlier search must not
    // be shown or played.
    if (count == 0) std::memset(&gs_lineH, 0, sizeof gs_lineH);

    // A single legal move is played without searching. One move left of
    // several by the search moves is searched: its score is what was asked.
    if (count == 1 && legalMoves == 1) {
        std::memset(&gs_lineH, 0, sizeof gs_lineH);
        gs_lineH.count = 1;
        gs_lineH.argmove[0] = list[0].move;
        reportLine(reporter, 0, 0, 0, Bound::EXACT, true);
        return answer(reporter, list[0].move, 0, 0, nullptr);
    }
    const TableRoot root = probeRoot(limits, plan, list, count);

    // Deepen with an aspiration window around the last score, helper
    // threads beside. A weaker level deepens alone, with the full window,
    // within its depth limit and, after its first iterations, its node
    // budget.
    int depth = limits.minDepth;
    int maxDepth = limits.depth;
    const std::uint64_t nodeLimit = stopLimits.nodes;
    if (plan.limited) {
        if (plan.maxDepth < maxDepth) maxDepth = plan.maxDepth;
        if (depth > maxDepth) depth = maxDepth;
    }
    probeTablebases = limits.tablebases;
    const int helpers = count > 0 && !plan.limited
                            ? startHelpers(list, count, root.men != 0, depth, maxDepth, limits.threads)
                            : 0;
    helperNodesCounted = helperNodes();
    int alpha = -FULL_WINDOW, beta = FULL_WINDOW;
    Mossa best = 0, ponder = 0;
    bool completed = false;
    const int lines = limits.multiPV < count ? limits.multiPV : count;
    int peakDepth = 0;
    int completedDepth = 0;
    rootReporter = &reporter;
    while (depth <= maxDepth) {
        if (pastHalfTime() && (plan.limited || (alpha != -FULL_WINDOW && beta != FULL_WINDOW))) {
            searchInfo.stop = 1;
            break;
        }
        searchInfo.nodes = 0;
        helperNodesAtIteration = helperNodes();
        searchInfo.depth = depth;
        std::memset(killer, 0, sizeof killer);
        // A depth searched again after a failed window counts as one
        // iteration.
        if (depth != peakDepth) mainThread.peak = currentPosition;
        peakDepth = depth;
        if (depth > 2 && root.men != 0 && count > 1) sortByScore(list, 0, count - 1);

        const int score = searchRoot(plan, list, count, lines, depth, alpha, beta, root.men);
        countNodes();
        if (searchInfo.stop) break;

        best = gs_lineH.argmove[0];
        iterationCompleted.store(true, std::memory_order_relaxed);
        completedDepth = depth;
        if (helpers > 0) extendLineFromTable(gs_lineH, depth);
        ponder = gs_lineH.argmove[1];
        completed = true;
        if (lines > 1) {
            alpha = -FULL_WINDOW;
            beta = FULL_WINDOW;
        }
        reportIteration(reporter, root, depth, score, alpha, beta, lines, helpers);
        reportMate(reporter, score);
        // A mate as short as the one asked for ends the search.
        const int shown = root.resolved && root.score > score ? root.score : score;
        if (limits.mate > 0 && shown > MATE_FOUND && (MATE_BOUND + 1 - shown) / 2 <= limits.mate) {
            searchInfo.stop = 1;
            break;
        }
        if (plan.limited) {
            keepStrengthIteration(count);
            ++depth;
            if (depth <= STRENGTH_MIN_DEPTH) continue;
            if (searchNodes >= plan.nodes) break;
            if (plan.nodes < stopLimits.nodes) stopLimits.nodes = plan.nodes;
            continue;
        }
        nextWindow(score, depth, alpha, beta);
    }
    stopHelpers();
    rootReporter = nullptr;
    searchNodes += helperNodes() - helperNodesCounted;
    if (plan.limited) {
        stopLimits.nodes = nodeLimit;
        if (completed) best = playStrengthMove(plan, reporter, completedDepth, lines, best, ponder);
    }

    // No completed iteration: play the first legal move rather than none.
    if (!completed || best == 0) return answer(reporter, list[0].move, 0, completedDepth, nullptr);
    return answer(reporter, best, ponder, completedDepth, &gs_lineH);
}

}  // namespace vendolino
