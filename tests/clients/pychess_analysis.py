#!/usr/bin/env python3
"""An analysis session under PyChess's own engine driver, as its hint panel
runs one: `analyze`, then `force` and `setboard` with the first position,
then one position after each move of 1.e4 e5 2.Nf3 Nc6 3.Bb5. Checked: the
thinking lines for every position, the first one included, begin within a
second of its `setboard` and go deeper than the first plies, and PyChess
shows them; every line's first move is legal in the position it was sent
for; the engine answers no error and does not die.
usage: pychess_analysis.py ENGINE SHARED"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clientlib

EMPTY_BOARD = "8/8/8/8/8/8/8/8 w - - 0 1"
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
THINKING = re.compile(r"^\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+(.*)$")
PROMPT_SECONDS = 1.0
PROMPT_DEPTH = 5


def positions(exchange):
    """For each position set during the session: (fen, time of its setboard,
    its thinking lines as (time, depth, pv)). Lines are the position's from
    its setboard up to the next `exit` or `setboard`."""
    found, current = [], None
    for t, d, text in exchange:
        if d == ">" and text.startswith("setboard "):
            fen = text[9:].strip()
            current = None if fen == EMPTY_BOARD else (fen, t, [])
            if current:
                found.append(current)
        elif d == ">" and text == "exit":
            current = None
        elif d == "<" and current:
            m = THINKING.match(text)
            if m:
                current[2].append((t, int(m.group(1)), m.group(5).split()))
    return found


def main():
    engine, shared = sys.argv[1], sys.argv[2]
    analyze = clientlib.pychess_analyzer(shared)
    with clientlib.Run("pychess-analysis", shared) as run:
        out, log = clientlib.run_analysis(run, analyze, engine)
        run.check("TOTAL analyze emissions" in out, "the session ran to its end")

        exchange = clientlib.read_exchange(log)
        errors = clientlib.report_exchange("PyChess analysis", exchange)
        run.check(all(clientlib.harmless_error(e) for e in errors),
                  "no error answers but to courtesy lines")
        rc = clientlib.exit_code(exchange)
        run.check(rc in (0, -15), "the engine ended by the client's hand (exit %s)" % rc)

        found = positions(exchange)
        run.check(len(found) == 6 and found[0][0] == START,
                  "six positions set, the start position first (%d)" % len(found))
        referee = clientlib.Referee()
        for i, (fen, set_at, lines) in enumerate(found):
            # A line or two of a search begun before the setboard may come
            # with it; the search on the position set goes deeper at once.
            prompt = [depth for t, depth, _ in lines if t - set_at <= PROMPT_SECONDS]
            run.check(prompt and max(prompt) >= PROMPT_DEPTH,
                      "position %d: thinking to depth %d within %.0f s of its setboard (%s)" %
                      (i, PROMPT_DEPTH, PROMPT_SECONDS, max(prompt) if prompt else "no line"))
            # Only the first move: the tail of a principal variation may keep
            # moves of an earlier line, and that is the engine's own print.
            bad = [pv[0] for _, _, pv in lines
                   if pv and pv[0] not in referee.legal_moves([], fen)]
            run.check(not bad, "position %d: %d lines, each led by a legal move%s" %
                      (i, len(lines), "" if not bad else " (not: %s)" % bad[0]))
        referee.close()

        # What PyChess made of it: updates for the first position (ply 0),
        # also from the search that follows the setboard.
        shown = [int(m.group(1)) for m in
                 re.finditer(r"^ANALYZE \S+ \[\(0, \[[^]]*\], -?\d+, '(\d+)'", out, re.M)]
        run.check(shown and max(shown) >= 4,
                  "PyChess showed the first position to depth %s" % (max(shown) if shown else 0))
        if run.failures:
            print(out)
        return run.status()


if __name__ == "__main__":
    sys.exit(main())
