#!/usr/bin/env bash
# How long many search threads on few processors take to answer a short
# go: each engine is pinned with taskset to the first CPUS processors
# (default 4, at most nproc), set to THREADS search threads (default 64)
# and given TRIES (default 20) searches of each of go movetime 5, go
# movetime 20 and go wtime 200 btime 200 over UCI, each on a position of
# a short opening after ucinewgame and isready. Prints, per engine and go,
# the median and the largest time from the go line to its bestmove, in
# milliseconds. Figures only, no pass or fail.
#   scripts/threads_latency.sh [NAME=ENGINE ...]
# Default engines: this tree's build-test/vendolino and, when installed,
# Debian's stockfish. THREADS, TRIES and CPUS come from the environment.
set -eu
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  set -- "vendolino=$(pwd)/build-test/vendolino"
  [ -x /usr/games/stockfish ] && set -- "$@" "stockfish=/usr/games/stockfish"
fi
cpus=${CPUS:-4}
[ "$cpus" -gt "$(nproc)" ] && cpus=$(nproc)
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); pinned to CPUs 0-$((cpus - 1))," \
     "Threads ${THREADS:-64}, ${TRIES:-20} tries"
exec python3 - "$cpus" "${THREADS:-64}" "${TRIES:-20}" "$@" <<'EOF'
import os, select, shutil, statistics, subprocess, sys, tempfile, time

cpus, threads, tries = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
engines = [(n, os.path.abspath(p)) for n, p in (a.split("=", 1) for a in sys.argv[4:])]
goes = ["go movetime 5", "go movetime 20", "go wtime 200 btime 200"]
openings = ["", "e2e4", "d2d4 d7d5", "e2e4 c7c5 g1f3", "g1f3 g8f6 c2c4", "e2e4 e7e5 g1f3 b8c6"]


class Engine:
    def __init__(self, path, folder):
        self.p = subprocess.Popen(["taskset", "-c", "0-%d" % (cpus - 1), path], cwd=folder,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.buf = ""

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix, seconds=60):
        deadline = time.monotonic() + seconds
        fd = self.p.stdout.fileno()
        while True:
            while "\n" in self.buf:
                line, self.buf = self.buf.split("\n", 1)
                if line.startswith(prefix):
                    return line
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError("no '%s' within %d s" % (prefix, seconds))
            data = os.read(fd, 65536).decode()
            if not data:
                raise RuntimeError("the engine ended")
            self.buf += data

    def close(self):
        try:
            self.send("quit")
            self.p.wait(10)
        except Exception:
            self.p.kill()


print("%-12s %-24s %8s %8s" % ("engine", "go", "median", "max"))
for name, path in engines:
    folder = tempfile.mkdtemp()
    try:
        with open(os.path.join(folder, "vendolino.ini"), "w") as f:
            f.write("[ENGINE]\nHashSize=16\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n")
        e = Engine(path, folder)
        e.send("uci")
        e.until("uciok")
        e.send("setoption name Hash value 16")
        e.send("setoption name Threads value %d" % threads)
        e.send("isready")
        e.until("readyok")
        for go in goes:
            times = []
            for i in range(tries):
                moves = openings[i % len(openings)]
                e.send("ucinewgame")
                e.send("position startpos" + (" moves " + moves if moves else ""))
                e.send("isready")
                e.until("readyok")
                start = time.monotonic()
                e.send(go)
                e.until("bestmove")
                times.append((time.monotonic() - start) * 1000)
            print("%-12s %-24s %8.0f %8.0f" % (name, go, statistics.median(times), max(times)), flush=True)
        e.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
EOF
