#!/usr/bin/env python3
"""scripts/wdl_fit.py: the fit recovers the curves of seeded synthetic samples
drawn from known coefficients (and writes them as a header that compiles),
reports calibration against the material-blind baseline, draws its plot, and
its board keeps the material through captures, en passant, castling and
promotions. The fit needs numpy and matplotlib (Debian's python3-numpy and
python3-matplotlib): the test looks for an interpreter that has them, and
skips without one (fails under CI=true).

Usage: wdl_fit_test.py PATH_TO_WDL_FIT_PY [PATH_TO_ENGINE]
"""

import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
ENGINE = None
# Two openings, one with each side to move.
OPENINGS = ("r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq -\n"
            "rnbqkb1r/pppp1ppp/5n2/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR b KQkq -\n")


def interpreter():
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and os.path.exists(candidate):
            ok = subprocess.run([candidate, "-c", "import numpy, matplotlib"], capture_output=True)
            if ok.returncode == 0:
                return candidate
    return None


def load():
    found = importlib.util.spec_from_file_location("wdl_fit", SCRIPT)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def poly(c, t):
    return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]


class Fit(unittest.TestCase):
    def setUp(self):
        self.python = interpreter()
        if self.python is None:
            if os.environ.get("CI") == "true":
                self.fail("no python3 with numpy and matplotlib (scripts/deps.sh test installs them)")
            self.skipTest("no python3 with numpy and matplotlib")
        self.dir = tempfile.mkdtemp(prefix="wdl-fit-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_script(self, *args):
        done = subprocess.run([self.python, SCRIPT] + list(args), capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def header_coefficients(self, path):
        with open(path) as f:
            text = f.read()
        found = {}
        for name in ("WDL_A", "WDL_B"):
            m = re.search(name + r"\[4\] = \{([^}]*)\};", text)
            self.assertIsNotNone(m, text)
            found[name] = [float(x) for x in m.group(1).split(",")]
        return found["WDL_A"], found["WDL_B"], text

    # Known models: centre and width rising with the material, as real games
    # have them; a material-blind one; and one whose centre falls.
    MODELS = [
        ("rising", [100, 50, 80, -20], [60, 20, 30, 0], True),
        ("blind", [150, 0, 0, 0], [80, 0, 0, 0], False),
        ("falling", [250, -120, 0, 0], [90, -30, 0, 0], True),
    ]

    def test_recovers_known_curves(self):
        for name, a, b, material_matters in self.MODELS:
            with self.subTest(model=name):
                sample = os.path.join(self.dir, name + ".tsv")
                header = os.path.join(self.dir, name + ".h")
                self.run_script("sample", "--out", sample, "--games", "1000", "--plies", "100", "--seed", "35",
                                "--a", ",".join(map(str, a)), "--b", ",".join(map(str, b)))
                report = self.run_script("fit", sample, "--seed", "35", "--header", header)
                fa, fb, text = self.header_coefficients(header)
                # The cubic's coefficients trade off against each other; the
                # curves they make are what must come back.
                for m in (4, 16, 30, 45, 60, 78):
                    t = m / 78.0
                    self.assertAlmostEqual(poly(fa, t), poly(a, t), delta=0.06 * poly(a, t), msg=(m, fa, report))
                    self.assertAlmostEqual(poly(fb, t), poly(b, t), delta=0.08 * poly(b, t), msg=(m, fb, report))
                self.assertIn("scripts/wdl_fit.py fit " + name + ".tsv", text)
                self.assertIn("1000 games (100000 positions", text)
                # Held out: the true model is calibrated; with material in
                # the data the blind baseline does worse.
                scores = dict((k, (float(br), float(ece))) for k, br, ece in
                              re.findall(r"held out, (\S+)\s+Brier ([0-9.]+)\s+ECE ([0-9.]+)", report))
                self.assertEqual(set(scores), {"model", "material-blind"}, report)
                self.assertLess(scores["model"][1], 0.02, report)
                if material_matters:
                    self.assertLess(scores["model"][0], scores["material-blind"][0] - 0.002, report)
                else:
                    self.assertAlmostEqual(scores["model"][0], scores["material-blind"][0], delta=0.002)
                self.compiles(header)

    def compiles(self, header):
        compiler = shutil.which("g++")
        if compiler is None:
            return
        source = os.path.join(self.dir, "use.cpp")
        with open(source, "w") as f:
            f.write('#include "%s"\nint main() { return vendolino::WDL_A[0] > 0 && vendolino::WDL_B[0] > 0 ? 0 : 1; }\n'
                    % header)
        done = subprocess.run([compiler, "-std=c++20", "-Wall", "-Werror", "-fsyntax-only", source],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_plot_is_a_png(self):
        sample = os.path.join(self.dir, "s.tsv")
        plot = os.path.join(self.dir, "fit.png")
        self.run_script("sample", "--out", sample, "--games", "200", "--plies", "100", "--seed", "7")
        self.run_script("fit", sample, "--plot", plot)
        with open(plot, "rb") as f:
            data = f.read()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        self.assertGreater(len(data), 20000)

    def test_decided_scores_and_comments_are_left_out(self):
        path = os.path.join(self.dir, "rows.tsv")
        with open(path, "w") as f:
            f.write("# a comment\n0\t0\t35\t78\t1\n0\t1\t10000\t20\t1\n0\t2\t-12000\t20\t-1\n1\t0\t-40\t90\t0\n\n")
        rows = load().read_positions(path)
        self.assertEqual(rows, [(0, 35, 78, 1), (1, -40, 78, 0)])


class Play(unittest.TestCase):
    """A few short games of the built engine against itself (given as the
    second argument; skipped without it)."""

    def setUp(self):
        if ENGINE is None or not os.path.exists(ENGINE):
            self.skipTest("no engine binary given")
        self.dir = tempfile.mkdtemp(prefix="wdl-play-")
        self.openings = os.path.join(self.dir, "openings.epd")
        with open(self.openings, "w") as f:
            f.write(OPENINGS)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def play(self, name, seed):
        out = os.path.join(self.dir, name)
        done = subprocess.run([sys.executable, SCRIPT, "play", "--engine", ENGINE, "--out", out, "--games", "6",
                               "--nodes", "1500", "--seed", str(seed), "--concurrency", "3",
                               "--openings", self.openings], capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out) as f:
            text = f.read()
        return text, [tuple(int(x) for x in l.split()) for l in text.splitlines() if l and not l.startswith("#")]

    def test_rows_of_real_games_and_the_same_games_from_the_same_seed(self):
        text, rows = self.play("a.tsv", 5)
        self.assertIn("# seed 5, 6 games, go nodes 1500", text)
        self.assertEqual({r[0] for r in rows}, set(range(6)))
        by_game = {}
        for game, ply, score, material, result in rows:
            self.assertLess(abs(score), 10000)
            self.assertTrue(0 <= material <= 78, material)
            self.assertIn(result, (-1, 0, 1))
            by_game.setdefault(game, []).append((ply, material, result))
        for game, plies in by_game.items():
            plies.sort()
            # Consecutive plies belong to opposite sides: their results are
            # opposite; material falls but for a promotion (at most +8).
            for (p0, m0, r0), (p1, m1, r1) in zip(plies, plies[1:]):
                if p1 == p0 + 1:
                    self.assertEqual(r1, -r0, (game, p0))
                self.assertLessEqual(m1, m0 + 8 * (p1 - p0), (game, p0))
        _, again = self.play("b.tsv", 5)
        self.assertEqual(sorted(again), sorted(rows))

    def test_an_engine_that_cannot_start_fails_the_run(self):
        done = subprocess.run([sys.executable, SCRIPT, "play", "--engine", os.path.join(self.dir, "none"), "--out",
                               os.path.join(self.dir, "c.tsv"), "--games", "2", "--concurrency", "1",
                               "--openings", self.openings], capture_output=True, text=True, timeout=60)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("cannot start", done.stderr)


class BoardMaterial(unittest.TestCase):
    # UCI moves from a FEN, the material after each.
    CASES = [
        ("start, a knight taken", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         ["e2e4", "g8f6", "b1c3", "f6e4", "c3e4"], [78, 78, 78, 77, 74]),
        ("en passant", "4k3/8/8/8/1p6/8/P7/4K3 w - - 0 1", ["a2a4", "b4a3"], [2, 1]),
        ("castling moves the rook, which is then taken", "r3k3/8/8/8/8/8/8/4K2R w K - 0 1",
         ["e1g1", "a8a1", "f1a1"], [10, 10, 5]),
        ("promotion taking a rook, then the new queen taken", "1r2k3/P7/8/8/8/8/1r6/4K3 w - - 0 1",
         ["a7b8q", "b2b8"], [14, 5]),
        ("under-promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", ["a7a8n"], [3]),
    ]

    def test_material_through_the_moves(self):
        wf = load()
        for name, fen, moves, expected in self.CASES:
            with self.subTest(name):
                board = wf.Board(fen)
                got = []
                for move in moves:
                    board.play(move)
                    got.append(board.material())
                self.assertEqual(got, expected)

    def test_repetition_fifty_moves_and_dead_material(self):
        wf = load()
        board = wf.Board("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1")
        self.assertTrue(board.insufficient())
        times = [board.play(m) for m in ["g1f3", "e8d8", "f3g1", "d8e8", "g1f3", "e8d8", "f3g1", "d8e8"]]
        self.assertEqual(times, [1, 1, 1, 2, 2, 2, 2, 3])
        board = wf.Board("4k3/8/8/8/8/8/4P3/4K2R w - - 98 70")
        board.play("h1h2")
        self.assertEqual(board.halfmove, 99)
        self.assertFalse(board.insufficient())
        board.play("e8d8")
        self.assertEqual(board.halfmove, 100)
        board.play("e2e4")
        self.assertEqual(board.halfmove, 0)


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    ENGINE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else None
    unittest.main()
