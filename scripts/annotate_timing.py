#!/usr/bin/env python3
"""The time vendolino annotate takes for a game of 40 moves (80 positions
and the last one searched) at a few settings: wall time, the positions'
own time (positions x movetime) and what the annotation spends beyond it.

Usage: scripts/annotate_timing.py [ENGINE] [GAME.pgn]
  ENGINE  the built engine (build-test/vendolino)
  GAME    the game (scripts/annotate_game.pgn, the engine's own, 40 moves)

The engine runs in a scratch folder with a 64 MB table, no book and no
tablebases; standard error is not a terminal, so no progress line."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SETTINGS = [("--movetime", "100", "1"), ("--movetime", "200", "1"), ("--movetime", "500", "1"),
            ("--movetime", "200", "2")]


def main():
    engine = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build-test", "vendolino"))
    game = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "annotate_game.pgn"))
    text = open(game).read()
    plies = len(re.findall(r"(?<![.\d])\b(?:[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](?:=[QRBN])?|O-O(?:-O)?)[+#]?",
                           text.split("\n\n", 1)[1]))
    scratch = tempfile.mkdtemp(prefix="vendolino-annotate-timing-")
    try:
        with open(os.path.join(scratch, "vendolino.ini"), "w") as f:
            f.write("[ENGINE]\nHashSize=64\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n")
        print("game: %s, %d plies (%d moves), %d positions searched at most" %
              (os.path.basename(game), plies, (plies + 1) // 2, plies + 1))
        print("%-24s %8s %10s %10s %9s" % ("setting", "wall s", "search s", "beyond s", "beyond %"))
        for flag, value, threads in SETTINGS:
            start = time.monotonic()
            r = subprocess.run([engine, "annotate", flag, value, "--threads", threads, game], cwd=scratch,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            wall = time.monotonic() - start
            if r.returncode != 0:
                sys.exit("annotate failed (%d): %s" % (r.returncode, r.stderr))
            budget = (plies + 1) * int(value) / 1000.0
            print("%-24s %8.2f %10.2f %10.2f %8.1f%%" % ("%s %s, %s thread%s" % (flag, value, threads, "s" if threads != "1" else ""),
                                                   wall, budget, wall - budget, 100.0 * (wall - budget) / budget))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
