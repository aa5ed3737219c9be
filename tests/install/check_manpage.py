#!/usr/bin/env python3
"""The manual page in the source tree is in step with the built engine.
Usage: check_manpage.py ENGINE MANPAGE"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manpage  # noqa: E402

failures = []
manpage.check(sys.argv[1], open(sys.argv[2]).read(), failures.append)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
