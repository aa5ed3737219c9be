#!/usr/bin/env python3
"""The calibration of the strength levels, from the match results.

Usage: scripts/strength_plot.py [--table] [RESULTS [PNG]]
  RESULTS  the results table (default scripts/strength_results.tsv)
  PNG      the plot to write (default strength.png beside README.md); needs
           gnuplot (scripts/deps.sh test installs it)
  --table  print the README's table of the same figures instead of plotting

Each row of the results is one match of our level `setting` (a UCI_Elo, or
"full" for full strength, which plays above the top UCI_Elo and is drawn at
the right end of the plot) against an opponent: the anchor at its own UCI_Elo
("anchor 1400") or one of our own levels ("level 1100"). A level's measured
Elo is the opponent's Elo plus the difference its score gives, with a 95 %
interval from the spread of the game results (wins, draws and losses); an own
level as the opponent brings its measured Elo and interval along. A setting
measured in more than one match takes the mean of its estimates weighted by
their precision; against the anchor, when two of its levels bracket the
setting (one scored at least 50 %, another less), only the closest such pair
counts, since the anchor's scale is not linear over a wide range. The rows
left out of a setting's estimate are marked in the table.
"""

import math
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
Z95 = 1.959964
FULL = "full"
FULL_GAP = 100  # how far right of the top UCI_Elo the plot puts full strength


def elo_of(score):
    score = min(max(score, 1e-4), 1 - 1e-4)
    return -400.0 * math.log10(1.0 / score - 1.0)


def read_rows(path):
    rows = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            setting, kind, opp, wins, draws, losses, ms = line.split()
            rows.append(dict(setting=setting, kind=kind, opponent=int(opp), wins=int(wins),
                             draws=int(draws), losses=int(losses), ms=float(ms)))
    return rows


def match_estimate(row):
    """Elo difference of one match and its standard error."""
    w, d, l = row["wins"], row["draws"], row["losses"]
    n = w + d + l
    s = (w + 0.5 * d) / n
    var = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n
    se_score = math.sqrt(var / n)
    diff = elo_of(s)
    lo, hi = elo_of(s - Z95 * se_score), elo_of(s + Z95 * se_score)
    return s, diff, (hi - lo) / (2 * Z95)


def bracketing(rows):
    """Of several anchor matches of one setting, the closest pair on both
    sides of 50 %; all of them when there is no such pair."""
    above = [r for r in rows if match_estimate(r)[0] >= 0.5]
    below = [r for r in rows if match_estimate(r)[0] < 0.5]
    if not above or not below:
        return rows
    return [max(above, key=lambda r: r["opponent"]), min(below, key=lambda r: r["opponent"])]


def order(key):
    """The settings in their order, full strength last."""
    return (key == FULL, 0 if key == FULL else key)


def measure(rows):
    """Measured Elo and standard error of every setting, the anchors first."""
    for setting in {r["setting"] for r in rows}:
        anchors = [r for r in rows if r["setting"] == setting and r["kind"] == "anchor"]
        kept = bracketing(anchors) if len(anchors) > 2 else anchors
        for r in anchors:
            r["joined"] = r in kept
    known = {}
    pending = list(rows)
    while pending:
        progress = False
        for row in list(pending):
            if row["kind"] == "level" and row["opponent"] not in known:
                continue
            s, diff, se = match_estimate(row)
            if row["kind"] == "anchor":
                base, base_se = row["opponent"], 0.0
            else:
                base, base_se = known[row["opponent"]][0], known[row["opponent"]][1]
            row.update(score=s, diff=diff, elo=base + diff, se=math.hypot(se, base_se))
            key = FULL if row["setting"] == FULL else int(row["setting"])
            pending.remove(row)
            progress = True
            if not row.get("joined", True):
                continue
            if key in known:
                e0, s0 = known[key]
                w0, w1 = 1 / s0 ** 2, 1 / row["se"] ** 2
                known[key] = ((e0 * w0 + row["elo"] * w1) / (w0 + w1), math.sqrt(1 / (w0 + w1)))
            else:
                known[key] = (row["elo"], row["se"])
        if not progress:
            raise SystemExit("a row's opponent level is measured by no other row")
    return known


def max_elo_of_engine():
    """MAX_ELO as config/params.h defines it."""
    with open(os.path.join(ROOT, "config", "params.h")) as f:
        for line in f:
            if "MAX_ELO =" in line:
                return int(line.split("=")[1].strip(" ;\n"))
    raise SystemExit("MAX_ELO not found in config/params.h")


def table(rows, known):
    print("| our setting | opponent | games | score | Elo difference (95 %) | measured Elo (95 %) | mean move time |")
    print("|---|---|---|---|---|---|---|")
    for r in rows:
        n = r["wins"] + r["draws"] + r["losses"]
        opp = (f"anchor `UCI_Elo` {r['opponent']}" if r["kind"] == "anchor"
               else f"our `UCI_Elo` {r['opponent']}")
        setting = "full strength" if r["setting"] == FULL else f"`UCI_Elo` {r['setting']}"
        half = Z95 * match_estimate(r)[2]
        left_out = "" if r.get("joined", True) else " (not joined)"
        print(f"| {setting} | {opp} | {n} | +{r['wins']} ={r['draws']} -{r['losses']} "
              f"({100 * r['score']:.1f} %) | {r['diff']:+.0f} ± {half:.0f} | "
              f"{r['elo']:.0f} ± {Z95 * r['se']:.0f}{left_out} | {r['ms']:.0f} ms |")
    print()
    print("| setting | measured Elo (95 %) |")
    print("|---|---|")
    for key in sorted(known, key=order):
        name = "full strength" if key == FULL else f"`UCI_Elo` {key}"
        print(f"| {name} | {known[key][0]:.0f} ± {Z95 * known[key][1]:.0f} |")


def plot(known, max_elo, png):
    full_x = max_elo + FULL_GAP
    def points(keys):
        return "\n".join(f"{full_x if k == FULL else k} {known[k][0]:.1f} "
                         f"{known[k][0] - Z95 * known[k][1]:.1f} {known[k][0] + Z95 * known[k][1]:.1f}"
                         for k in keys)
    levels = sorted((k for k in known if k != FULL))
    full = points([FULL]) if FULL in known else f"{full_x} NaN NaN NaN"
    low = min(min(levels, default=800), 800) - 100
    high = max(max(e + Z95 * s for e, s in known.values()), full_x) + 100
    marks = [m for m in range(800, max_elo, 200) if max_elo - m >= 100] + [max_elo]
    tics = ", ".join([f"'{m}' {m}" for m in marks] + [f"'full' {full_x}"])
    script = f"""
set terminal pngcairo size 900,650 font ',11'
set output '{png}'
set title 'vendolino strength levels against the anchor scale (10 s + 0.1 s, 95 % intervals)'
set xlabel 'our setting (UCI\\_Elo, and full strength at the right)'
set ylabel 'measured Elo on the anchor scale'
set key top left
set grid
set xrange [{low}:{high}]
set yrange [{low}:{high}]
set xtics ({tics})
$levels << EOD
{points(levels)}
EOD
$full << EOD
{full}
EOD
plot x with lines dashtype 2 lc rgb '#888888' title 'setting = measured', \\
     $levels using 1:2:3:4 with yerrorbars pt 7 ps 1.2 lc rgb '#1f5fa8' title 'UCI\\_Elo setting', \\
     $levels using 1:2 with lines lc rgb '#1f5fa8' notitle, \\
     $full using 1:2:3:4 with yerrorbars pt 5 ps 1.4 lc rgb '#b03020' title 'full strength'
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main(argv):
    want_table = "--table" in argv
    args = [a for a in argv if a != "--table"]
    results = args[0] if args else os.path.join(ROOT, "scripts", "strength_results.tsv")
    png = args[1] if len(args) > 1 else os.path.join(ROOT, "strength.png")
    max_elo = max_elo_of_engine()
    rows = read_rows(results)
    known = measure(rows)
    if want_table:
        table(rows, known)
    else:
        plot(known, max_elo, png)


if __name__ == "__main__":
    main(sys.argv[1:])
