#!/usr/bin/env python3
"""scripts/strength_plot.py on small result tables: the Elo of a match, a
level measured through another level, two matches of one setting joined,
the README table, and the plot as a PNG (with gnuplot; skipped without it,
failed without it under CI=true).

Usage: strength_plot_test.py PATH_TO_STRENGTH_PLOT_PY
"""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None


def load():
    found = importlib.util.spec_from_file_location("strength_plot", SCRIPT)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class StrengthPlot(unittest.TestCase):
    def setUp(self):
        self.sp = load()
        self.dir = tempfile.mkdtemp(prefix="strength-plot-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, text):
        path = os.path.join(self.dir, "results.tsv")
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_elo_of_scores(self):
        for score, elo in [(0.5, 0.0), (0.76, 200.0), (0.24, -200.0), (0.9, 382.0)]:
            self.assertAlmostEqual(self.sp.elo_of(score), elo, delta=2.0)

    def test_levels_chain_and_join(self):
        rows = self.sp.read_rows(self.write(
            "# setting kind opponent wins draws losses ms\n"
            "1400 anchor 1400 40 20 40 20\n"
            "1200 level 1400 20 8 72 10   # 24 % of the points\n"
            "full anchor 1850 60 20 20 300\n"
            "full anchor 2000 30 20 50 300\n"
            "1850 anchor 1850 45 10 45 150   # the top setting, apart from full strength\n"))
        known = self.sp.measure(rows)
        self.assertAlmostEqual(known[1850][0], 1850.0, delta=0.5)
        self.assertAlmostEqual(known[1400][0], 1400.0, delta=0.5)
        self.assertAlmostEqual(known[1200][0], 1400 - 200, delta=3)
        # The level below carries the interval of the one above along.
        self.assertGreater(known[1200][1], rows[1]["se"] * 0.99)
        self.assertGreater(known[1200][1], known[1400][1])
        # Two matches of full strength: between their two estimates.
        full = known["full"][0]
        self.assertTrue(rows[3]["elo"] < full < rows[2]["elo"], (rows[3]["elo"], full, rows[2]["elo"]))

    def test_only_the_closest_bracket_counts(self):
        table = ("full anchor 1800 80 0 20 300\nfull anchor 1850 60 20 20 300\n"
                 "full anchor 2000 30 20 50 300\nfull anchor 2200 5 0 95 300\n")
        rows = self.sp.read_rows(self.write(table))
        known = self.sp.measure(rows)
        self.assertEqual([r["joined"] for r in rows], [False, True, True, False])
        pair = self.sp.measure(self.sp.read_rows(self.write(
            "full anchor 1850 60 20 20 300\nfull anchor 2000 30 20 50 300\n")))
        self.assertAlmostEqual(known["full"][0], pair["full"][0], delta=0.01)
        out = subprocess.run([sys.executable, SCRIPT, "--table", self.write(table)], check=True,
                             capture_output=True, text=True).stdout
        self.assertEqual(out.count("(not joined)"), 2)

    def test_a_level_without_its_opponent_is_an_error(self):
        rows = self.sp.read_rows(self.write("1000 level 1200 10 0 10 5\n"))
        with self.assertRaises(SystemExit):
            self.sp.measure(rows)

    def test_table_and_png(self):
        results = self.write("1400 anchor 1400 45 10 45 20\n1200 level 1400 24 0 76 10\n"
                             "full anchor 1850 58 8 34 250\n")
        table = subprocess.run([sys.executable, SCRIPT, "--table", results], check=True,
                               capture_output=True, text=True).stdout
        self.assertIn("| `UCI_Elo` 1200 | our `UCI_Elo` 1400 | 100 | +24 =0 -76 (24.0 %) |", table)
        self.assertIn("| full strength | anchor `UCI_Elo` 1850 | 100 |", table)
        if shutil.which("gnuplot") is None:
            if os.environ.get("CI") == "true":
                self.fail("gnuplot is not installed (scripts/deps.sh test installs it)")
            self.skipTest("gnuplot is not installed")
        png = os.path.join(self.dir, "plot.png")
        subprocess.run([sys.executable, SCRIPT, results, png], check=True)
        with open(png, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
