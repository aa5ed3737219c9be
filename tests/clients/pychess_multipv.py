#!/usr/bin/env python3
"""PyChess's analysis panel with the engine added as a UCI engine, asking for
three lines as the panel does: the initial position, then one position after
each move of 1.e4 e5 2.Nf3 Nc6 3.Bb5. Checked: PyChess set MultiPV 3 and was
granted three lines; for every position the panel received updates holding
three lines with three different first moves, each legal in that position;
the engine sent a multipv 1, 2 and 3 info line at some depth for each
position, and knew every option PyChess set.
usage: pychess_multipv.py ENGINE SHARED"""
import ast
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clientlib

LINES = 3
MOVES = ["e2e4", "e7e5", "g1f3", "b8c6", "f1b5"]


def panel_updates(out):
    """PyChess's analysis updates by ply: the lists of (first move) it held."""
    by_ply = {}
    for line in out.splitlines():
        if not line.startswith("ANALYZE "):
            continue
        try:
            lines = ast.literal_eval(line.split(" ", 2)[2])
        except (ValueError, SyntaxError):
            continue
        full = [entry for entry in lines if entry]
        if full:
            by_ply.setdefault(full[0][0], []).append([entry[1][0] for entry in full if entry[1]])
    return by_ply


def main():
    engine, shared = sys.argv[1], sys.argv[2]
    analyze = clientlib.pychess_analyzer(shared)
    with clientlib.Run("pychess-multipv", shared) as run:
        out, log = clientlib.run_analysis(run, analyze, engine, PYC_PROTOCOL="uci", PYC_LINES=str(LINES))
        run.check("TOTAL analyze emissions" in out, "the session ran to its end")
        run.check("lines requested %d, granted %d" % (LINES, LINES) in out,
                  "PyChess was granted %d lines" % LINES)

        exchange = clientlib.read_exchange(log)
        clientlib.report_exchange("PyChess UCI analysis", exchange)
        sent = [text for _, d, text in exchange if d == ">"]
        run.check(any(re.match(r"setoption name MultiPV value %d$" % LINES, t) for t in sent),
                  "PyChess set MultiPV %d" % LINES)
        answers = [text for _, d, text in exchange if d == "<"]
        run.check(not [a for a in answers if a.startswith("info string unknown")],
                  "the engine knew every option and command")

        # The engine's own lines: after each position command that follows
        # the line count (PyChess stops a first search before it sets it),
        # some depth with multipv 1, 2 and 3.
        searches, current, asked = [], None, False
        for _, d, text in exchange:
            if d == ">" and text.startswith("setoption name MultiPV"):
                asked = True
            elif d == ">" and text.startswith("position ") and asked:
                current = {}
                searches.append(current)
            elif d == "<" and current is not None and text.startswith("info depth "):
                m = re.search(r"^info depth (\d+) .*multipv (\d+) ", text)
                if m:
                    current.setdefault(int(m.group(1)), set()).add(int(m.group(2)))
        whole = [any(lines == {1, 2, 3} for lines in s.values()) for s in searches]
        run.check(len(searches) >= len(MOVES) + 1 and all(whole),
                  "every position searched gave depths of lines 1, 2 and 3 (%s)" % whole)

        referee = clientlib.Referee()
        updates = panel_updates(out)
        for ply in range(len(MOVES) + 1):
            legal = referee.legal_moves(MOVES[:ply])
            three = [firsts for firsts in updates.get(ply, [])
                     if len(firsts) == LINES and len(set(firsts)) == LINES]
            bad = [m for firsts in three for m in firsts if m not in legal]
            run.check(three and not bad,
                      "ply %d: %d panel updates with %d different legal first moves%s" %
                      (ply, len(three), LINES, "" if not bad else " (not legal: %s)" % bad[0]))
        referee.close()
        if run.failures:
            print(out)
        return run.status()


if __name__ == "__main__":
    sys.exit(main())
