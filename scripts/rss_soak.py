#!/usr/bin/env python3
"""Resident memory of one engine process over a long match.

    scripts/rss_soak.py ENGINE [--games N] [--depth D] [--dir DIR]

Starts ENGINE in xboard mode and lets it play itself game after game in
the same process ("go" for every move, pondering on in every other game,
"new" between games), and samples its resident set size (VmRSS) after
each game. The tables are allocated at start-up and filled as the searches
touch them (and handed back zeroed when the table is wiped), so the figure
rises to their size and then stays there. Prints one line per tenth of the
games and a summary; the anonymous memory is judged (the resident pages of
the mapped tablebase files come and go with the kernel's cache). Exit
status 1 when the highest figure of the second half of the games is more
than --limit-kb above that of the first half, or the engine dies.
"""

import argparse
import os
import re
import select
import subprocess
import sys
import time

RESULT = re.compile(r'^(1-0|0-1|1/2-1/2) ')
MOVE = re.compile(r'^move (\S+)')


def rss_kb(pid):
    """Anonymous resident memory (the heap and the tables) and the resident
    pages of mapped files (the tablebases), in kB."""
    v = {}
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            k, _, rest = line.partition(':')
            if k in ('RssAnon', 'RssFile'):
                v[k] = int(rest.split()[0])
    return v.get('RssAnon', 0), v.get('RssFile', 0)


class Engine:
    def __init__(self, cmd, cwd):
        self.p = subprocess.Popen([cmd], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, bufsize=0)
        self.buf = b''

    def send(self, text):
        self.p.stdin.write((text + '\n').encode())
        self.p.stdin.flush()

    def line(self, timeout):
        end = time.time() + timeout
        while b'\n' not in self.buf:
            left = end - time.time()
            if left <= 0 or self.p.poll() is not None:
                return None
            r, _, _ = select.select([self.p.stdout], [], [], left)
            if r:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk:
                    return None
                self.buf += chunk
        line, self.buf = self.buf.split(b'\n', 1)
        return line.decode('latin-1')


def play_game(e, ponder, max_moves, timeout):
    """One game of the engine against itself; the number of moves played."""
    e.send('new')
    e.send('hard' if ponder else 'easy')
    e.send('force')
    moves = 0
    while moves < max_moves:
        e.send('go')
        while True:
            line = e.line(timeout)
            if line is None:
                return moves, 'no move within %ds' % timeout
            if RESULT.match(line):
                return moves, None
            if MOVE.match(line):
                moves += 1
                break
        e.send('force')
    return moves, None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('engine')
    ap.add_argument('--games', type=int, default=200)
    ap.add_argument('--depth', type=int, default=5)
    ap.add_argument('--max-moves', type=int, default=300)
    ap.add_argument('--dir', default='.', help='working folder (its vendolino.ini is read)')
    ap.add_argument('--limit-kb', type=int, default=2048)
    a = ap.parse_args()

    e = Engine(os.path.abspath(a.engine), a.dir)
    e.send('xboard')
    e.send('protover 2')
    e.send('sd %d' % a.depth)
    e.send('post')
    samples = []
    total_moves = 0
    t0 = time.time()
    failure = None
    for g in range(a.games):
        moves, failure = play_game(e, g % 2 == 1, a.max_moves, 60)
        total_moves += moves
        if failure or e.p.poll() is not None:
            failure = failure or 'engine ended with status %s' % e.p.returncode
            break
        anon, mapped = rss_kb(e.p.pid)
        samples.append(anon)
        if (g + 1) % max(1, a.games // 10) == 0:
            print('game %4d  moves %6d  anonymous rss %7d kB  mapped files %6d kB  (%.0fs)'
                  % (g + 1, total_moves, anon, mapped, time.time() - t0), flush=True)
    try:
        e.send('quit')
        status = e.p.wait(20)
    except (BrokenPipeError, subprocess.TimeoutExpired):
        e.p.kill()
        status = None
    if not samples:
        print('no game finished: %s' % failure)
        return 1
    half = len(samples) // 2
    first, second = max(samples[:half] or samples), max(samples[half:])
    growth = second - first
    print('games %d, moves %d, anonymous rss first %d kB, highest in the first half %d kB, '
          'in the second half %d kB, last %d kB, growth %d kB, exit status %s'
          % (len(samples), total_moves, samples[0], first, second, samples[-1], growth, status))
    if failure:
        print('FAILED: %s' % failure)
        return 1
    return 1 if growth > a.limit_kb or status != 0 else 0


if __name__ == '__main__':
    sys.exit(main())
