#!/usr/bin/env python3
"""Two games under PyChess's own engine driver and clock against Phalanx,
the engine as White in one and as Black in the other. Checked: each game
reaches a result, the engine neither loses on time nor by an illegal move,
it never dies, PyChess logs no error, and the moves of the exchange are legal
and are the PGN's moves.
usage: pychess_games.py ENGINE SHARED"""
import glob
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clientlib
from moves import game_from_exchange, pgn_moves, san_mismatch

SECONDS, INCREMENT = 30, 0
PEER = "/usr/games/phalanx"


def pychess_log_errors(home):
    """PyChess's own log lines of level WARNING and above, but for its
    complaint that the engine knows no variants, which is so."""
    lines = []
    for path in glob.glob(os.path.join(home, ".local", "share", "pychess", "*.log")):
        with open(path, errors="replace") as f:
            lines += [l.rstrip() for l in f if re.search(r" (WARNING|ERROR|CRITICAL): ", l)]
    return [l for l in lines if "setOptionVariant: engine doesn't support variants" not in l
            and not known_pychess_fault(l)]


def known_pychess_fault(line):
    # PyChess 1.0.3 under Python 3.11 raises an exception in its own game-end
    # code and leaves its line readers pending when the driver script ends,
    # whatever the engine does; the tracebacks' lines follow these.
    return "Task exception was never retrieved" in line or \
        "Task was destroyed but it is pending!" in line


def play(run, referee, engine, white):
    tag = "engine as " + ("White" if white else "Black")
    command, log = run.logged_engine(engine, "vendolino-" + ("white" if white else "black"))
    pgn = os.path.join(run.dir, ("white" if white else "black") + ".pgn")
    players = ["vendolino", command, "phalanx", PEER] if white else \
        ["phalanx", PEER, "vendolino", command]
    match = os.path.join(run.shared, "clients", "pychess", "pyc_match.py")
    try:
        r = subprocess.run([clientlib.SYSTEM_PYTHON, match] + players +
                           [str(SECONDS), str(INCREMENT), "20", "0", pgn],
                           env=run.env(PYC_WORKDIR=run.dir), cwd=run.dir, timeout=300,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        out = r.stdout
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode(errors="replace") + "\n(PyChess's game did not end)"
    print(out.strip(), flush=True)
    result = re.search(r"^RESULT (\S+) reason=(\S+)", out, re.M)
    run.check(result is not None and result.group(1) in ("1-0", "0-1", "1/2-1/2"),
              tag + ": the game reached a result")
    text = open(pgn).read() if os.path.exists(pgn) else ""
    termination = re.search(r'\[Termination "([^"]*)"\]', text)
    termination = termination.group(1) if termination else "none"
    print("%s: PGN termination %s" % (tag, termination), flush=True)
    lost = result is not None and result.group(1) == ("0-1" if white else "1-0")
    # A loss on time, by an illegal move or by dying is not "normal".
    run.check(not lost or termination == "normal",
              tag + ": the engine lost, if at all, over the board")

    exchange = clientlib.read_exchange(log)
    errors = clientlib.report_exchange("PyChess game, " + tag, exchange)
    run.check(all(clientlib.harmless_error(e) for e in errors),
              tag + ": no error answers but to courtesy lines")
    run.check(not any(d == "<" and t.startswith("Illegal move") for _, d, t in exchange),
              tag + ": PyChess sent no move the engine called illegal")
    rc = clientlib.exit_code(exchange)
    run.check(rc in (0, -15), tag + ": the engine ended by the client's hand (exit %s)" % rc)

    fen, moves = game_from_exchange(exchange)
    run.check(fen is None and len(moves) >= 20, tag + ": %d plies from the start" % len(moves))
    bad = referee.first_illegal(moves)
    run.check(bad is None, tag + ": every move legal" +
              ("" if bad is None else " (ply %d, %s, is not)" % (bad + 1, moves[bad])))
    # The move that ends the game is never sent to the engine; and when the
    # game ends on the opponent's clock while the engine thinks, the move it
    # then sends is in the exchange but not in the game.
    san = pgn_moves(text)
    common = min(len(moves), len(san))
    mismatch = san_mismatch(moves[:common], san[:common]) or \
        (None if len(san) - len(moves) in (-1, 0, 1) else
         "%d plies in the PGN, %d in the exchange" % (len(san), len(moves)))
    run.check(mismatch is None, tag + ": the PGN holds the moves exchanged" +
              ("" if mismatch is None else ": " + mismatch))


def main():
    engine, shared = sys.argv[1], sys.argv[2]
    match = os.path.join(shared, "clients", "pychess", "pyc_match.py")
    if not os.path.exists(match):
        clientlib.skip("no " + match, shared=True)
    clientlib.need_packages(["pychess", "xvfb", "phalanx", "stockfish"])
    clientlib.need_pychess()
    with clientlib.Run("pychess-games", shared) as run:
        run.start_xvfb()
        referee = clientlib.Referee()
        for white in (True, False):
            play(run, referee, engine, white)
        errors = pychess_log_errors(run.home)
        for line in errors:
            print("PyChess log: " + line)
        run.check(not errors, "PyChess logged no error or warning")
        referee.close()
        return run.status()


if __name__ == "__main__":
    sys.exit(main())
