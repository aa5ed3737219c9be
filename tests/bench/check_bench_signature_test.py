#!/usr/bin/env python3
"""The signature check on planted histories and engines: it passes when the
engine prints the latest Bench line's count, fails when it prints another
or fails, and skips without a history or without a Bench line.

Usage: check_bench_signature_test.py PATH_TO_CHECK_BENCH_SIGNATURE_PY
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = None
SKIP = 77


def fake_engine(folder, output, status=0):
    path = os.path.join(folder, "engine")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n[ \"$1\" = bench ] || exit 9\n")
        f.write("printf '%s' '" + output + "'\nexit " + str(status) + "\n")
    os.chmod(path, 0o755)
    return path


class CheckBenchSignature(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vendolino-sigtest-")
        self.repo = os.path.join(self.dir, "repo")
        os.mkdir(self.repo)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def commit(self, message):
        env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t",
                   GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@t")
        with open(os.path.join(self.repo, "f"), "a") as f:
            f.write("x")
        for cmd in (["git", "add", "f"], ["git", "commit", "-q", "-m", message]):
            subprocess.run(cmd, cwd=self.repo, env=env, check=True, capture_output=True)

    def check(self, engine):
        return subprocess.run([sys.executable, CHECKER, engine, self.repo],
                              capture_output=True, text=True).returncode

    def git_repo(self, *messages):
        subprocess.run(["git", "init", "-q", self.repo], check=True, capture_output=True)
        for m in messages:
            self.commit(m)

    def test_cases(self):
        cases = [
            # history messages (oldest first), engine output, status, expected
            (["a\n\nBench: 5", "b"], "depth 1\n5 nodes 10 nps\n", 0, 0),
            (["a\n\nBench: 5", "b\n\nBench: 6"], "6 nodes 10 nps\n", 0, 0),
            (["a\n\nBench: 5", "b\n\nBench: 6"], "5 nodes 10 nps\n", 0, 1),
            (["a\n\nBench: 5"], "5 nodes 10 nps\n", 3, 1),
            (["a\n\nBench: 5"], "no count\n", 0, 1),
            (["a", "b"], "5 nodes 10 nps\n", 0, SKIP),
        ]
        for messages, output, status, expected in cases:
            with self.subTest(messages=messages, output=output, status=status):
                shutil.rmtree(self.repo)
                os.mkdir(self.repo)
                self.git_repo(*messages)
                self.assertEqual(self.check(fake_engine(self.dir, output, status)), expected)

    def test_no_history_skips(self):
        self.assertEqual(self.check(fake_engine(self.dir, "5 nodes 10 nps\n")), SKIP)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    CHECKER = sys.argv.pop(1)
    unittest.main()
