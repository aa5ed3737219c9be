#!/usr/bin/env python3
"""The layer check on small planted trees: each fault alone must fail it,
and a tree whose includes all point down, between the folders and between
the floors of search/, must pass.

Usage: check_layers_test.py PATH_TO_CHECK_LAYERS_PY
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = None

# A tree whose includes all point down: every case below starts from it.
CLEAN = {
    "config/params.h": "#pragma once\n",
    "board/position.h": '#pragma once\n#include "config/params.h"\n',
    "board/makemove.cpp": '#include "board/position.h"\n#include "board/values.h"\n#include <cstdint>\n',
    "board/values.h": "#pragma once\n#include <cstdint>\n",
    "eval/eval.cpp": '#include "board/position.h"\n#include "book/random64.h"\n',
    "book/random64.h": "#pragma once\n",
    "search/think.h": '#pragma once\n#include "tablebase/probe.h"\n#include "search/iteration.h"\n',
    # search/'s floors: iteration below search and quiesce, think on top
    "search/iteration.h": "#pragma once\n",
    "search/think.cpp": '#include "search/think.h"\n#include "search/search.h"\n',
    "search/search.h": '#pragma once\n#include "search/iteration.h"\n',
    "search/search.cpp": '#include "search/search.h"\n#include "search/quiesce.h"\n',
    "search/quiesce.h": "#pragma once\n",
    "search/quiesce.cpp": '#include "search/quiesce.h"\n#include "search/iteration.h"\n',
    # elsewhere only the headers must not include each other in a circle:
    # a source may include a header that includes its own
    "board/movegen.h": '#pragma once\n#include "board/position.h"\n',
    "board/position.cpp": '#include "board/position.h"\n#include "board/movegen.h"\n',
    "tablebase/probe.h": '#pragma once\n#include "board/values.h"\n',
    "frontend/input.h": '#pragma once\n#include "search/think.h"\n',
    "xboard/xboard.cpp": '#include "frontend/input.h"\n#include "xboard/xboard.h"\n',
    "xboard/xboard.h": "#pragma once\n",
    "uci/uci.cpp": '#include "frontend/input.h"\n',
    "shell/startup.cpp": '#include "uci/uci.h"\n#include "xboard/xboard.h"\n',
    "uci/uci.h": "#pragma once\n",
    "bench/main.cpp": '#include "shell/startup.h"\n#include "search/think.h"\n',
    "shell/startup.h": "#pragma once\n",
    # outside the layers: may include anything
    "tests/board/fen_test.cpp": '#include "bench/costs.h"\n#include "support/util.h"\n',
    "scripts/popcnt_check.cpp": '#include "shell/startup.h"\n',
    "build-x/gen.cpp": '#include "bench/costs.h"\n',
}

# (what is planted, files changed or added, text the report must show)
FAULTS = [
    ("board includes search", {"board/position.h": '#pragma once\n#include "search/think.h"\n'},
     "board/position.h:2"),
    ("config includes board", {"config/params.cpp": '#include "board/position.h"\n'}, "config/params.cpp:1"),
    ("eval includes tablebase", {"eval/eval.cpp": '#include "tablebase/probe.h"\n'}, "eval/eval.cpp:1"),
    ("xboard includes uci", {"xboard/xboard.cpp": '#include "uci/uci.h"\n'}, "xboard/xboard.cpp:1"),
    ("uci includes xboard", {"uci/uci.cpp": '#include "xboard/xboard.h"\n'}, "uci/uci.cpp:1"),
    ("frontend includes xboard", {"frontend/input.cpp": '#include "xboard/xboard.h"\n'}, "frontend/input.cpp:1"),
    ("xboard includes shell", {"xboard/threads.cpp": '#include "shell/startup.h"\n'}, "xboard/threads.cpp:1"),
    ("shell includes bench", {"shell/console.cpp": '#include "bench/costs.h"\n'}, "shell/console.cpp:1"),
    ("engine includes a test header", {"search/see.cpp": '#include "tests/support/util.h"\n'},
     "search/see.cpp:1"),
    ("board includes eval", {"board/makemove.cpp": '#include "eval/eval.h"\n'}, "board/makemove.cpp:1"),
    ("include not from the root", {"board/fen.cpp": '#include "position.h"\n'}, "board/fen.cpp:1"),
    ("folder outside the order", {"gui/window.cpp": '#include "board/position.h"\n'}, "gui/"),
    ("fault in a subfolder", {"search/detail/x.h": '#include "shell/startup.h"\n'}, "search/detail/x.h:1"),
    ("search header includes think.h",
     {"search/search.h": '#pragma once\n#include "search/think.h"\n'},
     "search/search.h:2 includes search/think.h"),
    ("search source includes think.h through others",
     {"search/quiesce.cpp": '#include "search/quiesce.h"\n#include "search/think.h"\n'},
     "search/quiesce.cpp:2 includes search/think.h"),
    ("search's lowest floor includes one above",
     {"search/iteration.h": '#pragma once\n#include "search/quiesce.h"\n'},
     "search/iteration.h:2 includes search/quiesce.h"),
    ("headers of a folder in a circle",
     {"board/position.h": '#pragma once\n#include "config/params.h"\n#include "board/movegen.h"\n'},
     "board/position.h:3 includes board/movegen.h"),
    ("indented include", {"board/attacks.cpp": '#if 1\n  #  include "search/think.h"\n#endif\n'},
     "board/attacks.cpp:2"),
]


def write_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def run_checker(files):
    with tempfile.TemporaryDirectory(prefix="vendolino-layers-") as root:
        write_tree(root, files)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, output = run_checker(CLEAN)
        self.assertEqual(code, 0, output)

    def test_each_planted_fault_fails(self):
        for what, changes, shown in FAULTS:
            with self.subTest(what):
                code, output = run_checker({**CLEAN, **changes})
                self.assertEqual(code, 1, output)
                self.assertIn(shown, output)


if __name__ == "__main__":
    CHECKER = sys.argv.pop(1)
    unittest.main()
