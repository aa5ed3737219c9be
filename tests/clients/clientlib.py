"""What the real-client runs share: packages, a scratch folder, a private
Xvfb display, the engine behind a logging wrapper, and a referee that
tells legal moves (Stockfish's perft of depth 1).

A run that cannot be had on this machine skips (exit status 77, which CTest
reports as skipped) with the reason, except under CI=true, where every
client is installed and a skip is a failure."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
GAMES = "/usr/games"
# PyChess and its GObject bindings are installed for the system's Python,
# whatever python3 comes first on PATH.
SYSTEM_PYTHON = "/usr/bin/python3"


def skip(reason, shared=False):
    """Skips; fails instead under CI=true, and for a missing shared file also
    under VENDOLINO_REQUIRE_SHARED=1, which the test command sets when the
    shared folder is expected."""
    if os.environ.get("CI") == "true" or \
            (shared and os.environ.get("VENDOLINO_REQUIRE_SHARED") == "1"):
        print("FAIL (this run needs it): " + reason, flush=True)
        sys.exit(1)
    print("SKIP: " + reason, flush=True)
    sys.exit(SKIP)


def installed(package):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return r.returncode == 0 and r.stdout.endswith(" installed")


def need_packages(packages):
    """Installs the missing Debian packages when we may, else skips."""
    missing = [p for p in packages if not installed(p)]
    if not missing:
        return
    if os.geteuid() != 0 or not shutil.which("apt-get"):
        skip("missing Debian packages: " + " ".join(missing))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    for attempt in range(12):
        r = subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        if r.returncode == 0:
            return
        if "lock" not in r.stdout:  # another install holds dpkg's lock: wait for it
            break
        time.sleep(10)
    skip("could not install " + " ".join(missing) + ":\n" + r.stdout[-2000:])


def need_pychess():
    r = subprocess.run([SYSTEM_PYTHON, "-c", "import gi; gi.require_version('Gtk', '3.0'); "
                        "from gi.repository import Gtk; import pychess"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        skip("PyChess's library does not load in %s:\n%s" % (SYSTEM_PYTHON, r.stdout[-1000:]))


class Run:
    """A scratch folder with an Xvfb display; the folder is removed when the
    run passes and kept (its path printed) when it fails."""

    def __init__(self, name, shared):
        self.shared = shared
        self.dir = tempfile.mkdtemp(prefix="vendolino-%s-" % name)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.failures = []
        self.procs = []
        self.display = None

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if kind is None and not self.failures:
            shutil.rmtree(self.dir, ignore_errors=True)
        else:
            print("scratch folder kept: " + self.dir, flush=True)
        return False

    def check(self, ok, what):
        print(("ok    " if ok else "FAIL  ") + what, flush=True)
        if not ok:
            self.failures.append(what)
        return ok

    def status(self):
        if self.failures:
            print("%d check(s) failed" % len(self.failures), flush=True)
            return 1
        return 0

    def start_xvfb(self):
        """A display of our own: Xvfb picks a free number and tells it."""
        if not shutil.which("Xvfb"):
            skip("Xvfb is not installed")
        rd, wr = os.pipe()
        p = subprocess.Popen(["Xvfb", "-displayfd", str(wr), "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp"], pass_fds=(wr,),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wr)
        self.procs.append(p)
        with os.fdopen(rd, "rb") as f:
            number = f.readline().strip()
        if not number:
            skip("Xvfb did not start")
        self.display = ":" + number.decode()
        return self.display

    def env(self, **extra):
        # The engine reads its settings from its working folder only (an
        # installed package's /etc/vendolino is no part of the run), and
        # takes no fallback book.
        e = dict(os.environ, HOME=self.home, DISPLAY=self.display, LC_ALL="C.UTF-8",
                 VENDOLINO_CONFIG_DIRS="", VENDOLINO_FALLBACK_BOOK="")
        e["PATH"] = e.get("PATH", "") + ":" + GAMES
        e.update(extra)
        return e

    def engine_folder(self, name="engine"):
        """The engine's working folder with its settings: no book, no
        tablebases, small tables."""
        folder = os.path.join(self.dir, name)
        os.makedirs(folder)
        with open(os.path.join(folder, "vendolino.ini"), "w") as f:
            f.write("[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n"
                    "[TABLEBASE]\nSyzygy=0\n")
        return folder

    def logged_engine(self, binary, name):
        """A one-word command that runs the engine in its own folder behind
        the wrapper that logs every line both ways; returns (command, log)."""
        folder = self.engine_folder(name)
        log = os.path.join(self.dir, name + ".log")
        tee = os.path.join(self.shared, "clients", "pychess", "tee_engine.py")
        script = os.path.join(self.dir, name + ".sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nexec %s %s %s %s %s\n" %
                    (SYSTEM_PYTHON, tee, log, folder, os.path.abspath(binary)))
        os.chmod(script, 0o755)
        return script, log


def read_exchange(log):
    """The wrapper's log as (seconds, direction, text): '>' to the engine,
    '<' from it, 'E' its standard error, '#' the wrapper's own notes."""
    lines = []
    try:
        with open(log, errors="replace") as f:
            for raw in f:
                m = re.match(r"\s*([\d.]+) (\S) ?(.*)$", raw.rstrip("\n"))
                if m:
                    lines.append((float(m.group(1)), m.group(2), m.group(3)))
    except FileNotFoundError:
        pass
    return lines


MOVE = re.compile(r"^[a-h][1-8][a-h][1-8][nbrq]?$")


def command_word(text):
    """How a line sent to the engine is counted: bare moves as one kind,
    other lines by their first word."""
    text = text.strip()
    if MOVE.match(text):
        return "<bare move>"
    return text.split()[0] if text else "<empty line>"


def exit_code(exchange):
    for _, d, text in exchange:
        m = re.match(r"engine exited rc=(-?\d+)", text)
        if d == "#" and m:
            return int(m.group(1))
    return None


def report_exchange(title, exchange):
    """Prints the distinct commands the client sent and every error line
    the engine answered, for the record of what each client speaks."""
    words = []
    for _, d, text in exchange:
        if d == ">" and command_word(text) not in words:
            words.append(command_word(text))
    print("%s: commands sent: %s" % (title, " ".join(words)), flush=True)
    errors = [text for _, d, text in exchange if d in "<E" and text.startswith("Error")]
    for e in sorted(set(errors)):
        print("%s: engine answered: %s (x%d)" % (title, e, errors.count(e)), flush=True)
    return errors


def harmless_error(line):
    """Errors the engine rightly gives for lines clients send as courtesy:
    acknowledgements of its features and a request for a random mode."""
    return re.match(r"Error \(unknown command\): (accepted|rejected) \w+$", line) or \
        line == "Error (unknown command): random"


class Referee:
    """Stockfish as judge of legality: the legal moves of the position
    after the start position and a list of moves."""

    def __init__(self):
        path = shutil.which("stockfish") or os.path.join(GAMES, "stockfish")
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.until("uciok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, word):
        """The lines read up to the first that begins with word, that one included."""
        out = []
        for line in self.p.stdout:
            out.append(line.strip())
            if out[-1].startswith(word):
                return out
        raise RuntimeError("the referee ended")

    def legal_moves(self, moves, fen=None):
        start = "fen " + fen if fen else "startpos"
        self.send("position %s moves %s" % (start, " ".join(moves)))
        self.send("go perft 1")
        return [line.split(":")[0] for line in self.until("Nodes searched")
                if re.match(r"^[a-h][1-8][a-h][1-8][nbrq]?: \d+$", line)]

    def in_check(self, moves, fen=None):
        start = "fen " + fen if fen else "startpos"
        self.send("position %s moves %s" % (start, " ".join(moves)))
        self.send("d")
        return self.until("Checkers:")[-1] != "Checkers:"

    def first_illegal(self, moves, fen=None):
        """Index of the first move not legal where it was played, or None."""
        for i, m in enumerate(moves):
            if m not in self.legal_moves(moves[:i], fen):
                return i
        return None

    def close(self):
        self.send("quit")
        self.p.wait(5)



def pychess_analyzer(shared):
    """The path of PyChess's analysis driver; skips when it or the packages
    it needs are missing."""
    analyze = os.path.join(shared, "clients", "pychess", "pyc_analyze.py")
    if not os.path.exists(analyze):
        skip("no " + analyze, shared=True)
    need_packages(["pychess", "xvfb", "stockfish"])
    need_pychess()
    return analyze


def run_analysis(run, analyze, engine, **env):
    """The analysis driver on the engine (behind the logging wrapper) under
    the run's own display, with env added: (its output, the engine's log)."""
    run.start_xvfb()
    command, log = run.logged_engine(engine, "vendolino")
    try:
        r = subprocess.run([SYSTEM_PYTHON, analyze, command, run.dir,
                            os.path.join(run.dir, "driver.log")],
                           env=run.env(**env), cwd=run.dir, timeout=120,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return r.stdout, log
    except subprocess.TimeoutExpired as e:
        return (e.stdout or b"").decode(errors="replace") + "\n(the session did not end)", log
