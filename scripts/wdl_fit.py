#!/usr/bin/env python3
"""The win/draw/loss model of eval/wdl.h, fitted to the engine's own games.

    wdl_fit.py play   --engine BIN --out POSITIONS.tsv [--games N] [--nodes N] [--seed S]
                      [--openings EPD] [--concurrency C]
    wdl_fit.py fit    POSITIONS.tsv [--header eval/wdl_model.h] [--plot docs/wdl_fit.png]
                      [--report FILE] [--seed S]
    wdl_fit.py sample --out POSITIONS.tsv --games N --seed S [--a A0,A1,A2,A3] [--b B0,B1,B2,B3]

play has the engine play itself over UCI at a fixed node count per move
(varied at random around the figure, so that no two games from an opening
repeat), from openings drawn from an EPD file, at most --concurrency games at
once, and writes one line per searched position:

    game  ply  score  material  result

score is the search's last score for the move, in centipawns from the mover's
view (mates are left out), material the pieces on the board (pawns 1, knights
and bishops 3, rooks 5, queens 9, both sides), result the game's outcome for
the mover (1 won, 0 drawn, -1 lost). The first lines, starting with #, record
the command, the seed and the engine.

fit fits the win probability

    P(win | s, m) = 1 / (1 + exp((a(m) - s) / b(m))),   P(loss | s, m) = P(win | -s, m)

with a and b cubic in t = m / 78, by maximum likelihood over the positions of
four games in five (split by game, from the seed); the fifth is held out to
report calibration (expected calibration error and Brier score) beside a
material-blind model, the same curves with a and b constants. It writes the
coefficients as a C++ header and draws the observed frequencies against the
model's curves for a few material classes.

sample draws a synthetic set of positions from known coefficients (the test
of the fit recovers them).
"""

import argparse
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading

MATERIAL_SCALE = 78.0
MAX_MATERIAL = 78
DECIDED = 10000
MATE_FOUND = 18999

PIECE_MATERIAL = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9, "k": 0}

# --- the board, as far as material, repetitions and the fifty-move rule need it


def parse_fen(fen):
    """Square index (0 = a1) -> piece letter (upper case white), side to move,
    castling field, half-move clock."""
    fields = fen.split()
    board = {}
    rank = 7
    file = 0
    for c in fields[0]:
        if c == "/":
            rank -= 1
            file = 0
        elif c.isdigit():
            file += int(c)
        else:
            board[rank * 8 + file] = c
            file += 1
    side = fields[1] if len(fields) > 1 else "w"
    castling = fields[2] if len(fields) > 2 else "-"
    halfmove = int(fields[4]) if len(fields) > 4 and fields[4].isdigit() else 0
    return board, side, castling, halfmove


def square(text):
    return (ord(text[1]) - ord("1")) * 8 + ord(text[0]) - ord("a")


class Board:
    def __init__(self, fen):
        self.pieces, self.side, self.castling, self.halfmove = parse_fen(fen)
        self.seen = {}
        self.remember()

    def key(self):
        return (tuple(sorted(self.pieces.items())), self.side, self.castling)

    def remember(self):
        k = self.key()
        self.seen[k] = self.seen.get(k, 0) + 1
        return self.seen[k]

    def material(self):
        return sum(PIECE_MATERIAL[p.lower()] for p in self.pieces.values())

    def insufficient(self):
        rest = [p.lower() for p in self.pieces.values() if p.lower() != "k"]
        return not rest or (len(rest) == 1 and rest[0] in "nb")

    def play(self, move):
        """Apply a UCI move; the number of times the position now stood."""
        src, dst = square(move[0:2]), square(move[2:4])
        piece = self.pieces.pop(src)
        captured = self.pieces.pop(dst, None)
        kind = piece.lower()
        if kind == "p" and captured is None and (src - dst) % 8 != 0:
            # En passant: the pawn taken stands beside the mover's.
            self.pieces.pop(dst - 8 if piece == "P" else dst + 8, None)
            captured = "p"
        if kind == "k" and abs(dst - src) == 2:
            rook_src, rook_dst = (src + 3, src + 1) if dst > src else (src - 4, src - 1)
            self.pieces[rook_dst] = self.pieces.pop(rook_src)
        if len(move) > 4:
            piece = move[4].upper() if piece.isupper() else move[4]
        self.pieces[dst] = piece
        # Castling rights leave with the king, or with a rook moved or taken.
        for sq, rights in ((4, "KQ"), (0, "Q"), (7, "K"), (60, "kq"), (56, "q"), (63, "k")):
            if sq in (src, dst):
                self.castling = "".join(c for c in self.castling if c not in rights) or "-"
        self.halfmove = 0 if kind == "p" or captured else self.halfmove + 1
        self.side = "b" if self.side == "w" else "w"
        if self.halfmove == 0:
            self.seen = {}
        return self.remember()


# --- playing the games


class Engine:
    def __init__(self, binary, folder):
        self.proc = subprocess.Popen([binary], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        for option in ("Hash value 16", "Threads value 1", "OwnBook value false", "Ponder value false"):
            self.send("setoption name " + option)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait(self, word):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended")
            if line.split()[:1] == [word]:
                return line

    def new_game(self):
        self.send("ucinewgame")
        self.send("isready")
        self.wait("readyok")

    def go(self, fen, moves, nodes):
        """The move and the last score line's score: ('cp', n) or ('mate', n)."""
        self.send("position fen " + fen + (" moves " + " ".join(moves) if moves else ""))
        self.send("go nodes %d" % nodes)
        score = None
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended")
            words = line.split()
            if words[:1] == ["bestmove"]:
                return words[1], score
            if words[:1] == ["info"] and "score" in words:
                i = words.index("score")
                if words[i + 2 + 1:i + 2 + 2] in (["lowerbound"], ["upperbound"]) and score is not None:
                    continue
                score = (words[i + 1], int(words[i + 2]))

    def quit(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()


# A side whose score stays beyond this (both engines agreeing) for ADJUDICATE_PLIES
# plies in a row is taken to win; a game longer than MAX_PLIES is a draw.
ADJUDICATE_SCORE = 1500
ADJUDICATE_PLIES = 8
MAX_PLIES = 500


def mover_value(score):
    kind, n = score
    if kind == "mate":
        return 30000 if n > 0 else -30000
    return n


def play_game(engines, opening, rng, nodes):
    """Rows (ply, score, material, mover) and the result for white (1, 0, -1)."""
    board = Board(opening)
    fen = " ".join(opening.split()[:4]) + " %d 1" % board.halfmove
    moves = []
    rows = []
    for e in engines:
        e.new_game()
    streak = 0
    result = None
    for ply in range(MAX_PLIES):
        mover = 1 if board.side == "w" else -1
        engine = engines[ply % 2]
        move, score = engine.go(fen, moves, int(nodes * rng.uniform(0.7, 1.3)))
        if move == "0000":
            # No legal move: mated (a mate score against the mover) or stalemate.
            result = -mover if score is not None and score[0] == "mate" else 0
            break
        value = mover_value(score) if score is not None else 0
        if score is not None and score[0] == "cp" and abs(value) < DECIDED:
            rows.append((ply, value, board.material(), mover))
        # The mover's score as white's: the streak counts the plies in a row
        # beyond the limit for the same side, both engines agreeing.
        white = value * mover
        if abs(white) >= ADJUDICATE_SCORE:
            sign = 1 if white > 0 else -1
            streak = streak + sign if streak * sign > 0 else sign
        else:
            streak = 0
        if abs(streak) >= ADJUDICATE_PLIES:
            result = 1 if streak > 0 else -1
            break
        moves.append(move)
        times = board.play(move)
        if times >= 3 or board.halfmove >= 100 or board.insufficient():
            result = 0
            break
    if result is None:
        result = 0
    return rows, result


def play(args):
    with open(args.openings) as f:
        openings = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    master = random.Random(args.seed)
    plan = [(g, master.choice(openings), master.randrange(1 << 30)) for g in range(args.games)]
    lock = threading.Lock()
    out = open(args.out, "w")
    out.write("# %s\n" % " ".join([os.path.basename(sys.argv[0])] + sys.argv[1:]))
    out.write("# seed %d, %d games, go nodes %d (x 0.7..1.3 at random), openings %s\n" %
              (args.seed, args.games, args.nodes, os.path.basename(args.openings)))
    out.write("# game\tply\tscore\tmaterial\tresult\n")
    # The engines run in a scratch folder with small tables and no book.
    folder = tempfile.mkdtemp(prefix="wdl-play-")
    with open(os.path.join(folder, "vendolino.ini"), "w") as ini:
        ini.write("[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n")
    tally = {1: 0, 0: 0, -1: 0}
    done = [0]
    position_count = [0]

    engine = os.path.abspath(args.engine)
    failures = []

    def worker(jobs):
        try:
            engines = [Engine(engine, folder), Engine(engine, folder)]
        except Exception as e:
            failures.append("cannot start %s: %s" % (engine, e))
            return
        try:
            for game, opening, seed in jobs:
                rng = random.Random(seed)
                # Each engine plays both colours: which one moves first alternates.
                order = engines if game % 2 == 0 else engines[::-1]
                rows, result = play_game(order, opening, rng, args.nodes)
                with lock:
                    for ply, score, material, mover in rows:
                        out.write("%d\t%d\t%d\t%d\t%d\n" % (game, ply, score, material, result * mover))
                    out.flush()
                    tally[result] += 1
                    done[0] += 1
                    position_count[0] += len(rows)
                    if done[0] % 50 == 0:
                        sys.stderr.write("%d games, %d positions, white %d-%d-%d\n" %
                                         (done[0], position_count[0], tally[1], tally[0], tally[-1]))
        except Exception as e:
            failures.append(str(e))
        finally:
            for e in engines:
                e.quit()

    threads = [threading.Thread(target=worker, args=(plan[i::args.concurrency],))
               for i in range(args.concurrency)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    out.close()
    shutil.rmtree(folder, ignore_errors=True)
    sys.stderr.write("%d games, %d positions, white %d-%d-%d\n" %
                     (done[0], position_count[0], tally[1], tally[0], tally[-1]))
    if failures:
        sys.exit("wdl_fit.py play: " + "; ".join(failures))


# --- the model


def poly(c, t):
    return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]


def win_probability(score, material, a, b):
    t = min(max(material, 0), MAX_MATERIAL) / MATERIAL_SCALE
    width = max(poly(b, t), 1.0)
    x = (poly(a, t) - score) / width
    if x > 700:
        return 0.0
    return 1.0 / (1.0 + math.exp(x))


def read_positions(path):
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            g, ply, score, material, result = (int(x) for x in line.split())
            if abs(score) >= DECIDED:
                continue
            rows.append((g, score, min(material, MAX_MATERIAL), result))
    return rows


# Materials with fewer positions than this get no curve of their own in the
# first stage of the fit.
MIN_MATERIAL_POSITIONS = 200


def fit(rows, blind=False):
    """Maximum likelihood of the outcomes (two coefficients for the
    material-blind model, eight for the cubics). The cubics start from a
    least-squares fit to the curves of each material on its own, then all
    eight coefficients are fitted together. Needs numpy."""
    import numpy as np

    s = np.array([r[1] for r in rows], dtype=float)
    materials = np.array([r[2] for r in rows], dtype=int)
    t = materials / MATERIAL_SCALE
    y = np.array([r[3] for r in rows], dtype=int)

    def objective(powers, s, y):
        k = powers.shape[1]

        def nll(th):
            a = powers @ th[:k]
            b = np.maximum(powers @ th[k:], 1.0)
            lw = -np.logaddexp(0.0, (a - s) / b)          # log P(win)
            ll = -np.logaddexp(0.0, (a + s) / b)          # log P(loss)
            pd = np.clip(1.0 - np.exp(lw) - np.exp(ll), 1e-12, 1.0)
            return -np.sum(np.where(y == 1, lw, np.where(y == -1, ll, np.log(pd))))

        def gradient(th):
            # With u = (a - s) / b and v = (a + s) / b: P(win) = 1 / (1 + e^u),
            # P(loss) = 1 / (1 + e^v), P(draw) the rest.
            a = powers @ th[:k]
            b = np.maximum(powers @ th[k:], 1.0)
            u, v = (a - s) / b, (a + s) / b
            pw = 1.0 / (1.0 + np.exp(np.minimum(u, 700)))
            pl = 1.0 / (1.0 + np.exp(np.minimum(v, 700)))
            pd = np.clip(1.0 - pw - pl, 1e-12, 1.0)
            dw_da, dl_da = -pw * (1 - pw) / b, -pl * (1 - pl) / b
            dw_db, dl_db = pw * (1 - pw) * u / b, pl * (1 - pl) * v / b
            # d log P(outcome) / da and / db.
            ga = np.where(y == 1, -(1 - pw) / b, np.where(y == -1, -(1 - pl) / b, -(dw_da + dl_da) / pd))
            gb = np.where(y == 1, (1 - pw) * u / b, np.where(y == -1, (1 - pl) * v / b, -(dw_db + dl_db) / pd))
            return -np.concatenate([powers.T @ ga, powers.T @ gb])

        return nll, gradient

    def minimise(nll, gradient, theta, iterations=300):
        # Levenberg-Marquardt on a Hessian from differences of the analytic
        # gradient: the damping grows until a step lowers the objective.
        n = len(theta)
        current = nll(theta)
        damping = 1e-3
        for _ in range(iterations):
            g = gradient(theta)
            hess = np.zeros((n, n))
            for i in range(n):
                step = 1e-4 * max(1.0, abs(theta[i]))
                e = np.zeros(n)
                e[i] = step
                hess[:, i] = (gradient(theta + e) - gradient(theta - e)) / (2 * step)
            hess = (hess + hess.T) / 2
            scale = np.abs(np.diag(hess)) + 1e-12
            while True:
                try:
                    step = -np.linalg.solve(hess + damping * np.diag(scale), g)
                except np.linalg.LinAlgError:
                    step = None
                if step is not None:
                    value = nll(theta + step)
                    if value < current:
                        break
                damping *= 4
                if damping > 1e12:
                    return theta
            improvement = current - value
            theta, current = theta + step, value
            damping = max(damping / 4, 1e-9)
            if improvement < 1e-6:
                break
        return theta

    if blind:
        nll, gradient = objective(np.ones((len(rows), 1)), s, y)
        theta = minimise(nll, gradient, np.array([150.0, 100.0]))
        return [theta[0], 0.0, 0.0, 0.0], [theta[1], 0.0, 0.0, 0.0]

    # Each material on its own, then cubics through its centres and widths
    # weighted by the positions behind them.
    points = []
    for m in range(MAX_MATERIAL + 1):
        chosen = materials == m
        count = int(chosen.sum())
        if count < MIN_MATERIAL_POSITIONS:
            continue
        nll, gradient = objective(np.ones((count, 1)), s[chosen], y[chosen])
        theta = minimise(nll, gradient, np.array([150.0, 100.0]))
        points.append((m / MATERIAL_SCALE, theta[0], theta[1], count))
    tm = np.array([p[0] for p in points])
    weights = np.sqrt(np.array([p[3] for p in points], dtype=float))
    design = np.stack([tm ** 0, tm, tm ** 2, tm ** 3], axis=1) * weights[:, None]
    start_a = np.linalg.lstsq(design, np.array([p[1] for p in points]) * weights, rcond=None)[0]
    start_b = np.linalg.lstsq(design, np.array([p[2] for p in points]) * weights, rcond=None)[0]
    powers = np.stack([t ** 0, t, t ** 2, t ** 3], axis=1)
    nll, gradient = objective(powers, s, y)
    theta = minimise(nll, gradient, np.concatenate([start_a, start_b]))
    return list(theta[:4]), list(theta[4:])


def probabilities(score, material, a, b):
    w = win_probability(score, material, a, b)
    l = win_probability(-score, material, a, b)
    if w + l > 1.0:
        w, l = w / (w + l), l / (w + l)
    return w, 1.0 - w - l, l


def calibration(rows, a, b, bins=20):
    """Brier score (the mean over positions of the squared distance between the
    predicted W/D/L and the outcome, summed over the three classes) and expected
    calibration error (per class, positions binned by predicted probability, the
    position-weighted mean of |mean predicted - observed frequency|; the three
    classes averaged)."""
    brier = 0.0
    tallies = [[[0, 0.0, 0] for _ in range(bins)] for _ in range(3)]
    for _, score, material, result in rows:
        p = probabilities(score, material, a, b)
        outcome = (result == 1, result == 0, result == -1)
        for c in range(3):
            brier += (p[c] - outcome[c]) ** 2
            cell = tallies[c][min(int(p[c] * bins), bins - 1)]
            cell[0] += 1
            cell[1] += p[c]
            cell[2] += outcome[c]
    n = len(rows)
    ece = 0.0
    for c in range(3):
        ece += sum(abs(cell[1] - cell[2]) for cell in tallies[c] if cell[0]) / n
    return brier / n, ece / 3


def split_by_game(rows, seed):
    games = sorted({r[0] for r in rows})
    rng = random.Random(seed)
    held = set(rng.sample(games, max(1, len(games) // 5)))
    train = [r for r in rows if r[0] not in held]
    test = [r for r in rows if r[0] in held]
    return train, test


MATERIAL_CLASSES = [(0, 14, "material 0-14"), (15, 30, "material 15-30"), (31, 50, "material 31-50"),
                    (51, 78, "material 51-78")]


def draw_plot(rows, a, b, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(1, len(MATERIAL_CLASSES), figsize=(16, 4.2), sharey=True)
    width = 40
    for ax, (lo, hi, title) in zip(axes, MATERIAL_CLASSES):
        cells = {}
        for _, score, material, result in rows:
            if lo <= material <= hi and abs(score) <= 800:
                cell = cells.setdefault(int(math.floor(score / width)), [0, 0, 0])
                cell[1 - result] += 1
        xs = sorted(k for k in cells if sum(cells[k]) >= 20)
        centres = [(k + 0.5) * width for k in xs]
        for c, colour, label in ((0, "tab:green", "win"), (1, "tab:gray", "draw"), (2, "tab:red", "loss")):
            ax.plot(centres, [cells[k][c] / sum(cells[k]) for k in xs], "o", color=colour, markersize=3,
                    label="observed " + label)
        # The model's curves averaged over the materials of the class's
        # positions, as the observed frequencies are.
        mix = {}
        for r in rows:
            if lo <= r[2] <= hi:
                mix[r[2]] = mix.get(r[2], 0) + 1
        total = sum(mix.values()) or 1
        grid = list(range(-800, 801, 10))
        curves = []
        for s in grid:
            p = [0.0, 0.0, 0.0]
            for m, n in mix.items():
                for c, v in enumerate(probabilities(s, m, a, b)):
                    p[c] += v * n / total
            curves.append(p)
        for c, colour, label in ((0, "tab:green", "win"), (1, "tab:gray", "draw"), (2, "tab:red", "loss")):
            ax.plot(grid, [p[c] for p in curves], "-", color=colour, label="model " + label)
        count = sum(1 for r in rows if lo <= r[2] <= hi)
        ax.set_title("%s (%d positions)" % (title, count), fontsize=9)
        ax.set_xlabel("score of the side to move (centipawns)")
        ax.grid(alpha=0.3)
    axes[0].set_ylabel("frequency / probability")
    axes[0].legend(fontsize=7, loc="center left")
    fig.tight_layout()
    fig.savefig(path, dpi=90)


HEADER = """// Generated by scripts/wdl_fit.py: do not edit.
//   {command}
// from {games} games ({positions} positions), played by
//   {played}
// ({source}).
//
// Win probability p(s, m) = 1 / (1 + exp((a(m) - s) / b(m))) for a score s
// in centipawns and material m (0..78), with t = m / WDL_MATERIAL_SCALE:
// a(m) = A[0] + A[1] t + A[2] t^2 + A[3] t^3, b(m) the same with B. The loss
// probability is p(-s, m).
#pragma once

namespace vendolino {{

constexpr double WDL_MATERIAL_SCALE = 78.0;
constexpr double WDL_A[4] = {{{a}}};
constexpr double WDL_B[4] = {{{b}}};

}}  // namespace vendolino
"""


def recorded_lines(path):
    """The command that played the positions and the line naming its seed
    and control, as the file records them."""
    played, source = "(not recorded)", os.path.basename(path)
    with open(path) as f:
        for line in f:
            if not line.startswith("#"):
                break
            if " play " in line:
                played = "scripts/" + line[2:].strip()
            elif line.startswith("# seed") or line.startswith("# synthetic"):
                source = line[2:].strip()
    return played, source


def fit_command(args):
    rows = read_positions(args.positions)
    train, test = split_by_game(rows, args.seed)
    a, b = fit(train)
    blind_a, blind_b = fit(train, blind=True)
    games = len({r[0] for r in rows})
    lines = []
    lines.append("positions %d (games %d); fitted on %d, held out %d positions of %d games" %
                 (len(rows), games, len(train), len(test), len({r[0] for r in test})))
    lines.append("a = %s" % ", ".join("%.3f" % x for x in a))
    lines.append("b = %s" % ", ".join("%.3f" % x for x in b))
    lines.append("material-blind a = %.3f, b = %.3f" % (blind_a[0], blind_b[0]))
    for name, (ca, cb) in (("model", (a, b)), ("material-blind", (blind_a, blind_b))):
        brier, ece = calibration(test, ca, cb)
        lines.append("held out, %-15s Brier %.4f  ECE %.4f" % (name, brier, ece))
    report = "\n".join(lines) + "\n"
    sys.stdout.write(report)
    if args.report:
        with open(args.report, "w") as f:
            f.write(report)
    if args.header:
        command = " ".join(["scripts/wdl_fit.py"] + sys.argv[1:2] + [os.path.basename(args.positions)] +
                           sys.argv[3:])
        played, source = recorded_lines(args.positions)
        text = HEADER.format(command=command, games=games, positions=len(rows), played=played, source=source,
                             a=", ".join("%.4f" % x for x in a), b=", ".join("%.4f" % x for x in b))
        with open(args.header, "w") as f:
            f.write(text)
    if args.plot:
        draw_plot(test + train, a, b, args.plot)


def sample_command(args):
    a = [float(x) for x in args.a.split(",")]
    b = [float(x) for x in args.b.split(",")]
    rng = random.Random(args.seed)
    with open(args.out, "w") as out:
        out.write("# synthetic sample, seed %d, a %s, b %s\n" % (args.seed, args.a, args.b))
        for g in range(args.games):
            for ply in range(args.plies):
                material = rng.randint(0, MAX_MATERIAL)
                score = int(round(rng.gauss(0, 300)))
                w, d, l = probabilities(score, material, a, b)
                u = rng.random()
                result = 1 if u < w else (-1 if u < w + l else 0)
                out.write("%d\t%d\t%d\t%d\t%d\n" % (g, ply, score, material, result))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("play")
    p.add_argument("--engine", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--games", type=int, default=2000)
    p.add_argument("--nodes", type=int, default=20000)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--openings", default=os.path.join(os.path.dirname(__file__), "..", "..", "shared",
                                                      "openings", "book8.epd"))
    p.add_argument("--concurrency", type=int, default=4)
    f = sub.add_parser("fit")
    f.add_argument("positions")
    f.add_argument("--header")
    f.add_argument("--plot")
    f.add_argument("--report")
    f.add_argument("--seed", type=int, default=1)
    s = sub.add_parser("sample")
    s.add_argument("--out", required=True)
    s.add_argument("--games", type=int, default=400)
    s.add_argument("--plies", type=int, default=50)
    s.add_argument("--seed", type=int, default=1)
    s.add_argument("--a", default="100,50,80,-20")
    s.add_argument("--b", default="60,20,30,0")
    args = parser.parse_args()
    if args.command == "play":
        if args.concurrency > 4:
            parser.error("at most 4 games at once")
        play(args)
    elif args.command == "fit":
        fit_command(args)
    else:
        sample_command(args)


if __name__ == "__main__":
    main()
