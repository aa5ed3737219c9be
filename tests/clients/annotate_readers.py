"""vendolino annotate's output through independent readers: Debian's
pgn-extract reads back the same main line and tags with no complaint,
PyChess's own PGN reader imports every game with its moves, tags and
evaluations, and headless Chromium shows the evaluation graph (a
screenshot has the curve and the blunder dots where the game puts them).

Usage: annotate_readers.py ENGINE SHARED"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clientlib  # noqa: E402

PGN_EXTRACT = "/usr/games/pgn-extract"
INI = "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n"
# A hanging queen left and not taken, a missed mate in one, and a game of
# the engine's own with castling, promotions' absence and checks.
GAMES = """[Event "Hanging queen"]
[White "Ann"]
[Black "Bob"]

1. e4 e5 2. Nf3 Qh4 3. d3 Qe7 4. Nc3 c6 *

[Event "Missed mate"]
[White "Cid"]
[Black "Dee"]
[SetUp "1"]
[FEN "4rrk1/p4pp1/8/6NQ/8/8/P4PPP/6K1 w - - 0 1"]

1. a3 Re1# 0-1

[Event "Promotion"]
[White "Eve"]
[Black "Fay"]
[SetUp "1"]
[FEN "8/1P4k1/8/8/8/8/5Kp1/8 w - - 0 1"]

1. b8=Q g1=Q+ 2. Kxg1 Kf6 1-0
"""
# The graph's layout (frontend/evalgraph.cpp): plot corners and scale.
PLOT_LEFT, PLOT_RIGHT, PLOT_TOP, PLOT_BOTTOM, WIDTH, HEIGHT = 40, 624, 28, 228, 640, 260


def tags_of(text):
    return dict(re.findall(r'^\[(\w+) "((?:[^"\\]|\\.)*)"\]$', text, re.M))


def games_of(text):
    """The games of a PGN text as (tags text, move text)."""
    parts = re.split(r"\n\s*\n(?=\[)", text.strip())
    out = []
    for p in parts:
        head, _, body = p.partition("\n\n")
        out.append((head, body))
    return out


def bare_moves(path):
    """The main lines through pgn-extract: no comments, NAGs, variations,
    numbers or results; one list per game."""
    r = subprocess.run([PGN_EXTRACT, "-s", "-C", "-N", "-V", "--nomovenumbers", "--noresults", "--notags",
                        "-w", "10000", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return [g.split() for g in r.stdout.split("\n\n") if g.strip()], r.stderr


def read_png(path):
    """Width, height and rows of RGB(A) tuples of an 8-bit PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    i, idat, width = 8, b"", 0
    while i < len(data):
        length, kind = struct.unpack(">I4s", data[i:i + 8])
        chunk = data[i + 8:i + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        i += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


def near(rows, x, y, test, reach=2):
    """Whether a pixel within reach of (x, y) passes test."""
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            yy, xx = int(round(y)) + dy, int(round(x)) + dx
            if 0 <= yy < len(rows) and 0 <= xx < len(rows[0]) and test(rows[yy][xx]):
                return True
    return False


def is_red(p):
    return p[0] > 180 and p[1] < 90 and p[2] < 90


def is_blue(p):
    return p[2] > 150 and p[0] < 100 and p[1] < 140


def y_of(centipawns):
    c = max(-1000, min(1000, centipawns))
    return PLOT_TOP + (PLOT_BOTTOM - PLOT_TOP) * (1000 - c) / 2000.0


def eval_centipawns(comment):
    m = re.match(r"\[%eval (#?)(-?)([0-9.]+)\]", comment)
    if m.group(1):
        return -100000 if m.group(2) else 100000
    return int(round(float(m.group(2) + m.group(3)) * 100))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    engine = os.path.abspath(sys.argv[1])
    clientlib.need_packages(["pgn-extract", "chromium", "pychess"])
    clientlib.need_pychess()
    scratch = tempfile.mkdtemp(prefix="vendolino-annotate-readers-")
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        if not ok:
            failures.append(what)

    try:
        with open(os.path.join(scratch, "vendolino.ini"), "w") as f:
            f.write(INI)
        with open(os.path.join(scratch, "games.pgn"), "w") as f:
            f.write(GAMES)
        os.makedirs(os.path.join(scratch, "graphs"))
        r = subprocess.run([engine, "annotate", "--depth", "6", "--out", "annotated.pgn", "--svg-dir", "graphs",
                            "games.pgn"], cwd=scratch, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=600)
        check(r.returncode == 0, "annotate ends with status 0 (%d: %s)" % (r.returncode, r.stderr.strip()))
        check(r.stderr == "", "no progress line when standard error is not a terminal: " + r.stderr)
        annotated = os.path.join(scratch, "annotated.pgn")
        text = open(annotated).read()
        ours = games_of(text)
        check(len(ours) == 3, "three games annotated")

        # pgn-extract: the same main lines as the input's, the same tags as
        # ours, and nothing it complains about.
        before, _ = bare_moves(os.path.join(scratch, "games.pgn"))
        after, complaints = bare_moves(annotated)
        check(before == after and len(after) == 3, "pgn-extract reads the same main lines: %s / %s" % (before, after))
        check(complaints.strip() == "", "pgn-extract reads the annotated games without a complaint: " + complaints)
        r = subprocess.run([PGN_EXTRACT, "-s", annotated], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        theirs = games_of(r.stdout)
        check(len(theirs) == 3, "pgn-extract writes the three games again")
        for (our_head, our_body), (their_head, their_body) in zip(ours, theirs):
            check(tags_of(our_head) == tags_of(their_head), "pgn-extract keeps the tags of " + tags_of(our_head)["Event"])
            check(their_body.count("[%eval") == our_body.count("[%eval"),
                  "pgn-extract keeps the evaluations of " + tags_of(our_head)["Event"])
            check(their_body.count("(") == our_body.count("("),
                  "pgn-extract keeps the variations of " + tags_of(our_head)["Event"])

        # PyChess's own PGN reader: every game, its moves, tags and the
        # evaluations (PyChess keeps them from the side to move's view).
        probe = os.path.join(scratch, "pychess_probe.py")
        with open(probe, "w") as f:
            f.write(
                "import sys\n"
                "from pychess.Savers import pgn\n"
                "f = pgn.load(open(sys.argv[1]))\n"
                "f.init_tag_database()\n"
                "records, plies = f.get_records()\n"
                "print('games', len(records))\n"
                "for rec in records:\n"
                "    m = f.loadToModel(rec)\n"
                "    print('game', m.tags.get('Event'), m.tags.get('WhiteBlunders'), m.tags.get('BlackBlunders'),\n"
                "          len(m.variations))\n"
                "    print('moves', ' '.join(str(m.getMoveAtPly(i)) for i in range(m.lowply, m.ply)))\n"
                "    print('scores', ' '.join('%d:%d' % (k, v[1]) for k, v in sorted(m.scores.items())))\n")
        env = dict(os.environ, HOME=os.path.join(scratch, "home"))
        os.makedirs(env["HOME"])
        r = subprocess.run([clientlib.SYSTEM_PYTHON, probe, annotated], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, env=env, timeout=300)
        lines = r.stdout.splitlines()
        check("games 3" in lines, "PyChess reads three games: " + r.stdout[-500:] + r.stderr[-1500:])
        games = [lines[i:i + 3] for i, l in enumerate(lines) if l.startswith("game ")]
        for (head, body), g in zip(ours, games):
            tags = tags_of(head)
            name = tags["Event"]
            words = g[0].split()
            check(words[-3:-1] == [tags["WhiteBlunders"], tags["BlackBlunders"]], "PyChess reads the counts of " + name)
            evals = re.findall(r"\{(\[%eval [^]]*\])\}", re.sub(r"\([^()]*\)", "", body))
            plies = len(g[1].split()) - 1
            check(plies == len(re.findall(r"(?:^|\s)(?:[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](?:=[QRBN])?|O-O(?:-O)?)[+#]?",
                                          re.sub(r"\([^()]*\)|\{[^}]*\}", "", body))),
                  "PyChess reads every move of " + name + ": " + g[1])
            scores = dict(tuple(map(int, s.split(":"))) for s in g[2].split()[1:])
            shown = [eval_centipawns(e) for e in evals]
            # Centipawn evaluations as PyChess keeps them: the side to move's view.
            first_black = "FEN" in tags and " b " in tags["FEN"]
            mismatched = []
            for ply, cp in enumerate(shown, 1):
                if abs(cp) >= 100000:
                    continue
                black_to_move = (ply % 2 == 1) != first_black
                if scores.get(ply + (1 if first_black else 0), None) != (-cp if black_to_move else cp):
                    mismatched.append((ply, cp, scores.get(ply)))
            check(not mismatched and len(scores) >= len([c for c in shown if abs(c) < 100000]),
                  "PyChess reads the evaluations of %s (%s)" % (name, mismatched or scores))
            blunders = int(tags["WhiteBlunders"]) + int(tags["BlackBlunders"]) + int(tags["WhiteMistakes"]) + \
                int(tags["BlackMistakes"])
            check(int(words[-1]) >= 1 + (1 if blunders else 0), "PyChess reads the engine's variations of " + name)

        # On a terminal, a progress line per game on standard error.
        master, slave = os.openpty()
        p = subprocess.Popen([engine, "annotate", "--depth", "2", "--out", "again.pgn", "games.pgn"], cwd=scratch,
                             stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        p.wait(120)
        os.close(master)
        done = re.findall(r"game (\d) \([^)]*\): (\d+) plies annotated in [0-9.]+ s", shown.decode())
        check(done == [("1", "8"), ("2", "2"), ("3", "4")], "a progress line per game on a terminal: %r" % shown[-400:])

        # Chromium: the first game's graph, screenshot at its own size.
        svg_path = os.path.join(scratch, "graphs", "game-001.svg")
        svg = open(svg_path).read()
        profile = os.path.join(scratch, "chromium-profile")
        os.makedirs(profile)
        shot = os.path.join(scratch, "graph.png")
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile, "--hide-scrollbars",
                 "--force-device-scale-factor=1", "--window-size=%d,%d" % (WIDTH, HEIGHT), "--screenshot=" + shot]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        r = subprocess.run(["chromium"] + flags + ["file://" + svg_path], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=120)
        check(os.path.exists(shot), "Chromium takes a screenshot of the graph" +
              ("" if os.path.exists(shot) else ": " + r.stdout[-1000:]))
        width, height, rows = read_png(shot)
        check((width, height) == (WIDTH, HEIGHT), "the screenshot is the drawing's size: %dx%d" % (width, height))
        body = ours[0][1]
        evals = [eval_centipawns(e) for e in re.findall(r"\{(\[%eval [^]]*\])\}", re.sub(r"\([^()]*\)", "", body))]
        points = [tuple(map(float, p.split(","))) for p in
                  re.search(r'<polyline[^>]* points="([^"]*)"', svg).group(1).split()]
        check(len(points) == len(evals) + 1, "a point for the first position and each move")
        span = (PLOT_RIGHT - PLOT_LEFT) / (len(points) - 1)
        for ply, cp in enumerate(evals, 1):
            x, y = points[ply]
            check(abs(x - (PLOT_LEFT + span * ply)) < 0.6 and abs(y - y_of(cp)) < 0.6,
                  "point %d stands at its move and evaluation" % ply)
        dots = [(float(a), float(b)) for a, b in re.findall(r'class="nag4" cx="([0-9.]+)" cy="([0-9.]+)"', svg)]
        blunder_plies = [i + 1 for i, nags in enumerate(re.findall(r"(?:^|\s)(?:[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8]"
                                                                     r"(?:=[QRBN])?|O-O(?:-O)?)[+#]?((?: \$\d+)*)",
                                                                     re.sub(r"\([^()]*\)|\{[^}]*\}", "", body)))
                         if "$4" in nags.split()]
        check(len(dots) == len(blunder_plies) == 2, "two blunder dots, at plies %s" % blunder_plies)
        for (x, y), ply in zip(dots, blunder_plies):
            check(abs(x - points[ply][0]) < 0.6 and abs(y - points[ply][1]) < 0.6,
                  "the dot of ply %d sits on the curve" % ply)
            check(near(rows, x, y, is_red, 1), "the screenshot shows ply %d's dot red: %s" % (ply, rows[int(y)][int(x)]))
        unmarked = [p for i, p in enumerate(points) if i not in blunder_plies and 0 < i < len(points) - 1]
        check(all(near(rows, x, y, is_blue) for x, y in unmarked),
              "the screenshot shows the curve through every unmarked point")
        check(rows[PLOT_TOP + 4][PLOT_LEFT + 4] == (255, 255, 255) and
              rows[PLOT_BOTTOM - 4][PLOT_LEFT + 4] == (228, 228, 228),
              "White's half white and Black's half shaded: %s %s" % (rows[PLOT_TOP + 4][PLOT_LEFT + 4],
                                                                      rows[PLOT_BOTTOM - 4][PLOT_LEFT + 4]))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("%d checks failed" % len(failures))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
