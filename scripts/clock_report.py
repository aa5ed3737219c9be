#!/usr/bin/env python3
"""Clock figures of a fastchess match, from its PGN (written with
timeleft=true, and latency=true for the lag figures).

    scripts/clock_report.py GAMES.pgn [NAME ...]

For each player (or only the NAMEs given): games, wins, draws, losses,
losses on time, other forfeits (illegal move, disconnect, stall), the
median, 99th percentile and longest think, the lowest clock left after a
move, the lag the runner measured beyond the time the engine reported
(median, 99th percentile, largest), and the share of the clock used over
the first 60 moves of the games that lasted that long: the time spent on
those moves over the base time (of each control they reach) plus 60
increments.
"""
import re
import statistics
import sys

TAG = re.compile(r'^\[(\w+) "(.*)"\]$')
COMMENT = re.compile(r"\{([^}]*)\}")
THINK = re.compile(r"(-?[0-9.]+)s, tl=(-?[0-9.]+)s(?:, latency=(-?[0-9.]+)s)?")
SHARE_MOVES = 60


def games(path):
    """Each game as (tags, list of comment texts)."""
    tags, text = {}, []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = TAG.match(line)
            if m:
                if text and tags:
                    yield tags, COMMENT.findall(" ".join(text))
                    tags, text = {}, []
                tags[m.group(1)] = m.group(2)
            elif line.strip():
                text.append(line)
    if tags:
        yield tags, COMMENT.findall(" ".join(text))


def control(tc):
    """Base seconds, increment seconds and moves per control of a TimeControl tag."""
    moves = 0
    if tc.startswith("0.") or "/" in tc and not tc.split("/")[0].isdigit():
        return 0.0, 0.0, 0  # a fixed time a move ("0.05/move"): no clock
    if "/" in tc:
        moves_text, tc = tc.split("/", 1)
        moves = int(moves_text)
    base, _, inc = tc.partition("+")
    return float(base), float(inc or 0), moves


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p * len(ordered)))]


class Player:
    def __init__(self):
        self.games = self.wins = self.draws = self.losses = 0
        self.time_losses = 0
        self.forfeits = {}
        self.thinks, self.lags, self.shares = [], [], []
        self.lowest = None


def report(path, names):
    players = {}
    for tags, comments in games(path):
        white, black = tags.get("White", "?"), tags.get("Black", "?")
        result = tags.get("Result", "*")
        termination = tags.get("Termination", "")
        fen = tags.get("FEN", "")
        first_black = len(fen.split()) > 1 and fen.split()[1] == "b"
        base, inc, per_control = control(tags.get("TimeControl", "0+0"))
        # The clock over the first 60 moves: each control that begins
        # within them brings its base time again.
        controls = -(-SHARE_MOVES // per_control) if per_control else 1
        per_side = {white: [], black: []}
        mover = 1 if first_black else 0
        for c in comments:
            m = THINK.search(c)
            if not m:
                continue
            name = black if mover else white
            per_side[name].append((float(m.group(1)), float(m.group(2)), m.group(3)))
            mover ^= 1
        for colour, name in ((0, white), (1, black)):
            p = players.setdefault(name, Player())
            p.games += 1
            won = result == ("1-0" if colour == 0 else "0-1")
            lost = result == ("0-1" if colour == 0 else "1-0")
            p.wins += won
            p.losses += lost
            p.draws += result == "1/2-1/2"
            if lost and termination == "time forfeit":
                p.time_losses += 1
            elif lost and termination not in ("normal", "adjudication", ""):
                p.forfeits[termination] = p.forfeits.get(termination, 0) + 1
            moves = per_side[name]
            for think, left, lag in moves:
                p.thinks.append(think)
                if lag is not None:
                    p.lags.append(float(lag))
                if base > 0:
                    p.lowest = left if p.lowest is None else min(p.lowest, left)
            if len(moves) >= SHARE_MOVES and base > 0:
                used = sum(t for t, _, _ in moves[:SHARE_MOVES])
                p.shares.append(used / (base * controls + SHARE_MOVES * inc))
    for name, p in players.items():
        if names and name not in names:
            continue
        forfeits = ", ".join(f"{k} {v}" for k, v in sorted(p.forfeits.items())) or "none"
        print(f"{name}: games {p.games} (+{p.wins} ={p.draws} -{p.losses}), "
              f"losses on time {p.time_losses}, other forfeits: {forfeits}")
        if p.thinks:
            print(f"  think: median {statistics.median(p.thinks) * 1000:.0f} ms, "
                  f"99% {percentile(p.thinks, 0.99) * 1000:.0f} ms, "
                  f"longest {max(p.thinks) * 1000:.0f} ms over {len(p.thinks)} moves"
                  + (f"; lowest clock left {p.lowest * 1000:.0f} ms" if p.lowest is not None else ""))
        if p.lags:
            print(f"  time beyond the last info line: median {statistics.median(p.lags) * 1000:.0f} ms, "
                  f"99% {percentile(p.lags, 0.99) * 1000:.0f} ms, "
                  f"99.9% {percentile(p.lags, 0.999) * 1000:.0f} ms, largest {max(p.lags) * 1000:.0f} ms")
        if p.shares:
            print(f"  clock used over the first {SHARE_MOVES} moves: median "
                  f"{statistics.median(p.shares) * 100:.1f} % "
                  f"(from {min(p.shares) * 100:.1f} to {max(p.shares) * 100:.1f} %, "
                  f"{len(p.shares)} games of {SHARE_MOVES} moves or more)")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    report(sys.argv[1], set(sys.argv[2:]))
