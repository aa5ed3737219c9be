#!/usr/bin/env python3
"""Whole games under gnome-chess, headless: the engine is its computer
player, and this script is the human, clicking random legal moves on the
board under Xvfb with xdotool. gnome-chess never sends protover, so it
speaks protocol version 1: `xboard`, its level's option lines, then bare
moves and `go`. Checked in each game: every move the engine is sent is
answered by a legal move of the engine's, until mate or stalemate (or the
ply cap, where this script adjudicates); the moves arrive bare; the engine
answers no error, stays alive, and gnome-chess never calls it confused.
usage: gnome_chess_game.py ENGINE SHARED [COLOUR:LEVEL ...]
COLOUR is the engine's (white, black), LEVEL gnome-chess's difficulty
(easy, normal, hard; hard sends `hard`, which asks for pondering)."""
import os
import random
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clientlib
from moves import game_from_exchange

PLY_CAP = 200
REPLY_SECONDS = 60
LIGHT, DARK = (238, 238, 236), (186, 189, 182)

# The levels of the README's stanza: three calibrated strengths, pondering
# only at hard. gnome-chess sends no clock and gives a move 30 s at the most
# ("Engine did not move for 30 seconds!"); a weaker level's node budget
# ends its search long before.
ENGINES_CONF = """[Vendolino]
protocol=cecp
binary=%s
delay-before-move=0
option-easy-0=easy
option-easy-1=option UCI_LimitStrength=1
option-easy-2=option UCI_Elo=1000
option-normal-0=easy
option-normal-1=option UCI_LimitStrength=1
option-normal-2=option UCI_Elo=1400
option-hard-0=hard
option-hard-1=option UCI_LimitStrength=1
option-hard-2=option UCI_Elo=1850
"""


def screenshot(display, path=None):
    """The screen as (width, height, rgb bytes), written to path as well."""
    ppm = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "ppm:-"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    if path:
        subprocess.run(["convert", "ppm:-", path], input=ppm, check=True)
    fields, pos = [], 0
    while len(fields) < 4:  # P6, width, height, maxval
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    return int(fields[1]), int(fields[2]), ppm[pos + 1:]


def find_board(display):
    """(left, top, square) of the board: the dark squares reach all four of
    its edges, so their bounding box is the board."""
    width, height, rgb = screenshot(display)
    dark = bytes(DARK)
    xs, ys = [], []
    for y in range(0, height, 2):
        for x in range(0, width, 2):
            i = (y * width + x) * 3
            if rgb[i:i + 3] == dark:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    left, right, top, bottom = min(xs), max(xs) + 2, min(ys), max(ys) + 2
    return left, top, (right - left) / 8.0, (bottom - top) / 8.0


def window_title(display):
    r = subprocess.run(["xdotool", "search", "--name", "."], env=dict(os.environ, DISPLAY=display),
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    titles = []
    for w in r.stdout.split():
        t = subprocess.run(["xdotool", "getwindowname", w], env=dict(os.environ, DISPLAY=display),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        titles.append(t.strip())
    return " | ".join(t for t in titles if t and t != "Chess") or " | ".join(titles)


class Game:
    def __init__(self, run, engine, colour, level, seed):
        self.run, self.colour, self.level = run, colour, level
        self.tag = "engine as %s at %s" % (colour.capitalize(), level)
        name = "gc-%s-%s" % (colour, level)
        self.command, self.log = run.logged_engine(engine, name)
        self.home = os.path.join(run.dir, name + "-home")
        self.shots = os.path.join(run.dir, name)
        conf = os.path.join(self.home, ".config", "gnome-chess")
        os.makedirs(conf)
        with open(os.path.join(conf, "engines.conf"), "w") as f:
            f.write(ENGINES_CONF % self.command)
        settings = os.path.join(self.home, ".config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write("[org/gnome/Chess]\nopponent='Vendolino'\ndifficulty='%s'\nplay-as='%s'\n"
                    "board-side='white'\nshow-move-hints=false\nduration=0\n" %
                    (level, "black" if colour == "white" else "white"))
        self.random = random.Random(seed)

    def xdo(self, *args):
        subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.run.display),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def click(self, square):
        left, top, w, h = self.board
        f, r = "abcdefgh".index(square[0]), int(square[1]) - 1
        self.xdo("mousemove", str(int(left + (f + 0.5) * w)), str(int(top + (7.5 - r) * h)))
        time.sleep(0.05)
        self.xdo("click", "1")
        time.sleep(0.1)

    def exchange(self):
        return clientlib.read_exchange(self.log)

    def wait(self, test, seconds):
        end = time.time() + seconds
        while time.time() < end and self.gui.poll() is None:
            found = test(self.exchange())
            if found:
                return found
            time.sleep(0.05)
        return None

    def engine_moves(self, exchange):
        return [t for _, d, t in exchange if d == "<" and t.startswith("move ")]

    def play(self, referee):
        run = self.run
        env = run.env(HOME=self.home, GSETTINGS_BACKEND="keyfile", GSK_RENDERER="cairo",
                      GTK_A11Y="none", NO_AT_BRIDGE="1")
        out = open(self.shots + ".gui.log", "w")
        self.gui = subprocess.Popen(["/usr/games/gnome-chess"], env=env, stdout=out,
                                    stderr=subprocess.STDOUT, cwd=run.dir)
        run.procs.append(self.gui)
        try:
            verdict = self.moves(referee)
        finally:
            time.sleep(1.5)  # the GUI's last move and its verdict reach the screen
            try:
                screenshot(run.display, self.shots + ".png")
            except subprocess.CalledProcessError:
                pass
            title = window_title(run.display)
            self.gui.terminate()
            try:
                self.gui.wait(10)
            except subprocess.TimeoutExpired:
                self.gui.kill()
            out.close()
            self.wait_exit()
        self.judge(referee, verdict, title)

    def wait_exit(self):
        """The wrapper notes the engine's exit once gnome-chess has gone."""
        end = time.time() + 10
        while time.time() < end and clientlib.exit_code(self.exchange()) is None:
            time.sleep(0.1)

    def moves(self, referee):
        """Plays the human's side; returns how the game ended."""
        end = time.time() + 30
        self.board = None
        while time.time() < end and not self.board:
            time.sleep(0.5)
            board = find_board(self.run.display)
            if board and board[2] > 10 and abs(board[2] - board[3]) < 1:
                self.board = board
        if not self.board:  # before the engine could matter
            clientlib.skip("gnome-chess showed no board under Xvfb within 30 s")
        human = 0 if self.colour == "black" else 1  # parity of the human's plies
        while True:
            _, played = game_from_exchange(self.exchange())
            if len(played) >= PLY_CAP:
                return "adjudicated at %d plies" % len(played)
            if "Oops" in window_title(self.run.display):
                return "gnome-chess gave up after ply %d" % len(played)
            legal = referee.legal_moves(played)
            if not legal:
                return ("mate" if referee.in_check(played) else "stalemate") + \
                    " after ply %d" % len(played)
            if len(played) % 2 != human:
                if not self.wait(lambda ex: len(game_from_exchange(ex)[1]) > len(played),
                                 REPLY_SECONDS):
                    return "no engine move after ply %d" % len(played)
                time.sleep(0.4)  # the GUI shows the move before it takes a click
                continue
            plain = [m for m in legal if len(m) == 4]
            if not plain:
                return "adjudicated at %d plies: only promotions to play" % len(played)
            move = self.random.choice(plain)
            sent = lambda ex: game_from_exchange(ex)[1][len(played):len(played) + 1] == [move]
            for _ in range(3):
                self.click(move[:2])
                self.click(move[2:])
                if self.wait(sent, 3):
                    break
            else:
                return "gnome-chess took no click for %s after ply %d" % (move, len(played))

    def judge(self, referee, verdict, title):
        run, tag = self.run, self.tag
        exchange = self.exchange()
        print("%s: %s; the window's title: %s" % (tag, verdict, title), flush=True)
        errors = clientlib.report_exchange("gnome-chess, " + tag, exchange)
        _, played = game_from_exchange(exchange)
        engine = len(self.engine_moves(exchange))
        run.check(verdict.startswith(("mate", "stalemate", "adjudicated")),
                  "%s: the game went to its end (%d plies, %d engine moves)" %
                  (tag, len(played), engine))
        run.check(engine >= 5, tag + ": several engine moves")
        if verdict.startswith("mate"):
            winner = "White" if len(played) % 2 else "Black"
            run.check(winner + " Wins" in title, tag + ": gnome-chess shows the mate")
        bad = referee.first_illegal(played)
        run.check(bad is None, tag + ": every move legal" +
                  ("" if bad is None else " (ply %d, %s, is not)" % (bad + 1, played[bad])))
        sent = [t for _, d, t in exchange if d == ">"]
        run.check(not any(t.startswith("usermove") for t in sent) and
                  any(clientlib.MOVE.match(t) for t in sent), tag + ": moves sent bare")
        if self.level == "hard":
            # gnome-chess sends no clock, and without one the engine's time
            # allocation turns pondering off before its first search; it
            # would end at the GUI's `force` before every move anyway.
            run.check(any(t == "#DEBUG Pondering ON" for _, d, t in exchange if d == "<"),
                      tag + ": the engine took `hard`")
        # The level's option lines reached the engine and it took them.
        elo = {"easy": 1000, "normal": 1400, "hard": 1850}[self.level]
        took = [t for _, d, t in exchange if d == "<" and t.startswith("#DEBUG option")]
        run.check(took == ["#DEBUG option UCI_LimitStrength:1", "#DEBUG option UCI_Elo:%d" % elo],
                  tag + ": the engine took the level's options (%s)" % took)
        run.check(all(clientlib.harmless_error(e) for e in errors),
                  tag + ": no error answers but to courtesy lines")
        gui_log = open(self.shots + ".gui.log", errors="replace").read()
        # It tells the user "The computer player is confused" under the title
        # "Oops!", and logs why.
        confused = "Oops" in title or re.search(r"confused|illegal|desync", gui_log)
        run.check(not confused, tag + ": gnome-chess never called the engine confused")
        for line in gui_log.splitlines():
            print("gnome-chess said: " + line)
        rc = clientlib.exit_code(exchange)
        run.check(rc in (0, -15), tag + ": the engine ended when gnome-chess closed (exit %s)" % rc)


def main():
    engine, shared = sys.argv[1], sys.argv[2]
    games = sys.argv[3:] or ["white:normal", "black:hard"]
    tee = os.path.join(shared, "clients", "pychess", "tee_engine.py")
    if not os.path.exists(tee):
        clientlib.skip("no " + tee, shared=True)
    clientlib.need_packages(["gnome-chess", "xvfb", "xdotool", "imagemagick", "stockfish"])
    with clientlib.Run("gnome-chess", shared) as run:
        run.start_xvfb()
        referee = clientlib.Referee()
        for seed, game in enumerate(games):
            colour, level = game.split(":")
            Game(run, engine, colour, level, seed).play(referee)
        referee.close()
        return run.status()


if __name__ == "__main__":
    sys.exit(main())
