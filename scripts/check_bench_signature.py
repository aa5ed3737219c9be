#!/usr/bin/env python3
"""Checks the engine's search signature against the history: the latest
commit message with a line "Bench: N" names the node count that
`vendolino bench` must print on its last line ("N nodes M nps").

Usage: check_bench_signature.py ENGINE SOURCE_DIR

Exit status 0 when they agree, 1 when they differ (or the engine fails),
77 (a skip) when SOURCE_DIR has no git history to read, as in a tarball,
or no commit names a signature.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
BENCH_LINE = re.compile(r"^Bench: (\d+)\s*$", re.MULTILINE)


def latest_signature(source):
    """The N of the newest "Bench: N" line, or None without history."""
    if shutil.which("git") is None:
        print("check_bench_signature: git is not installed: skipped")
        return None
    inside = subprocess.run(["git", "-C", source, "rev-parse", "--is-inside-work-tree"],
                            capture_output=True, text=True)
    if inside.returncode != 0 or inside.stdout.strip() != "true":
        print(f"check_bench_signature: {source} has no git history: skipped")
        return None
    log = subprocess.run(["git", "-C", source, "log", "--format=%B%x00"],
                         capture_output=True, text=True)
    if log.returncode != 0:
        print(f"check_bench_signature: git log failed in {source}: skipped")
        return None
    for message in log.stdout.split("\0"):
        found = BENCH_LINE.findall(message)
        if found:
            return int(found[-1])
    print("check_bench_signature: no commit names a Bench signature: skipped")
    return None


def engine_signature(engine):
    """The node count of `engine bench`, run in a scratch folder."""
    scratch = tempfile.mkdtemp(prefix="vendolino-bench-")
    try:
        run = subprocess.run([engine, "bench"], cwd=scratch, capture_output=True, text=True,
                             timeout=600)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    lines = run.stdout.strip().splitlines()
    match = re.match(r"^(\d+) nodes \d+ nps$", lines[-1]) if lines else None
    if run.returncode != 0 or not match:
        print(f"check_bench_signature: {engine} bench failed (status {run.returncode}):")
        print(run.stdout + run.stderr)
        return None
    return int(match.group(1))


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    engine, source = argv[1], argv[2]
    expected = latest_signature(source)
    if expected is None:
        return SKIP
    got = engine_signature(engine)
    if got is None:
        return 1
    if got != expected:
        print(f"check_bench_signature: vendolino bench gives {got} nodes, "
              f"the latest Bench line in the history says {expected}")
        return 1
    print(f"check_bench_signature: {got} nodes, as the history says")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
