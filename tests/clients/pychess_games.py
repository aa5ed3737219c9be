#!/usr/bin/env python3
"""Two games under PyChess's own engine driver and clock against Phalanx,
the engine as White in one and as Black in the other. Checked: each game
reaches a result, the engine neither loses on time nor by an illegal move,
it never dies, PyChess logs no error, and the moves of the exchange are legal
and are the PGN's moves. A third game plays the engine over UCI at one of
PyChess's strength steps: PyChess sets the level the README gives for that
step, the engine takes it without a complaint, and plays legal moves to a
result.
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
STEP = 10  # PyChess's strength step of the level game, of 1..20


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
    # Below its top strength step PyChess sends the peer too an "sd N",
    # which Phalanx answers as an illegal move.
    return "Task exception was never retrieved" in line or \
        "Task was destroyed but it is pending!" in line or \
        ("('Phalanx'" in line and 'line="Illegal move: sd ' in line)


def play_game(run, tag, players, level, pgn, white, **env):
    """One game of pyc_match.py at PyChess's strength step level; checks
    that it reached a result and that the engine (White or not) lost, if
    at all, over the board. Returns the PGN's text."""
    match = os.path.join(run.shared, "clients", "pychess", "pyc_match.py")
    try:
        r = subprocess.run([clientlib.SYSTEM_PYTHON, match] + players +
                           [str(SECONDS), str(INCREMENT), str(level), "0", pgn],
                           env=run.env(PYC_WORKDIR=run.dir, **env), cwd=run.dir, timeout=300,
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
    return text


def play(run, referee, engine, white):
    tag = "engine as " + ("White" if white else "Black")
    command, log = run.logged_engine(engine, "vendolino-" + ("white" if white else "black"))
    pgn = os.path.join(run.dir, ("white" if white else "black") + ".pgn")
    players = ["vendolino", command, "phalanx", PEER] if white else \
        ["phalanx", PEER, "vendolino", command]
    text = play_game(run, tag, players, 20, pgn, white)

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


def uci_game(exchange):
    """The moves of the last position line sent, and the engine's answer
    to it when there was one."""
    moves, answered = [], False
    for _, d, text in exchange:
        text = text.strip()
        if d == ">" and text.startswith("position startpos"):
            words = text.split()
            moves = words[3:] if len(words) > 3 and words[2] == "moves" else []
            answered = False
        elif d == "<" and text.startswith("bestmove ") and not answered:
            moves = moves + [text.split()[1]]
            answered = True
    return moves


def play_level(run, referee, engine):
    """The engine as White over UCI at PyChess's strength step STEP."""
    tag = "UCI engine at PyChess step %d" % STEP
    command, log = run.logged_engine(engine, "vendolino-level")
    pgn = os.path.join(run.dir, "level.pgn")
    play_game(run, tag, ["vendolino", command, "phalanx", PEER], STEP, pgn, True,
              PYC_PROTOCOL_VENDOLINO="uci")

    exchange = clientlib.read_exchange(log)
    sent = [t.strip() for _, d, t in exchange if d == ">" and t.startswith("setoption ")]
    told = [t.strip() for _, d, t in exchange if d == "<"]
    # The range the engine offers, and the Elo of the step in it as the
    # README gives it: min + step x (max - min) / 20.
    offered = [re.match(r"option name UCI_Elo type spin default \d+ min (\d+) max (\d+)$", t) for t in told]
    offered = [m for m in offered if m]
    run.check(len(offered) == 1, tag + ": the engine offers UCI_Elo once")
    if offered:
        low, high = int(offered[0].group(1)), int(offered[0].group(2))
        elo = low + STEP * (high - low) // 20
        for line in ("setoption name UCI_LimitStrength value true",
                     "setoption name UCI_Elo value %d" % elo,
                     "setoption name Skill Level value %d" % STEP):
            run.check(line in sent, tag + ": PyChess sent '%s'" % line)
    complaints = [t for t in told if t.startswith("info string ") and
                  re.search(r"out of range|unknown|needs|illegal|rejected", t)]
    run.check(not complaints, tag + ": the engine took every line without a complaint %s" % complaints[:3])
    rc = clientlib.exit_code(exchange)
    run.check(rc in (0, -15), tag + ": the engine ended by the client's hand (exit %s)" % rc)
    moves = uci_game(exchange)
    run.check(len(moves) >= 10, tag + ": %d plies from the start" % len(moves))
    bad = referee.first_illegal(moves)
    run.check(bad is None, tag + ": every move legal" +
              ("" if bad is None else " (ply %d, %s, is not)" % (bad + 1, moves[bad])))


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
        play_level(run, referee, engine)
        errors = pychess_log_errors(run.home)
        for line in errors:
            print("PyChess log: " + line)
        run.check(not errors, "PyChess logged no error or warning")
        referee.close()
        return run.status()


if __name__ == "__main__":
    sys.exit(main())
