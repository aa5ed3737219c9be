#!/usr/bin/env python3
"""Fails when an engine source includes one of the engine's headers from a
higher layer, or from another front end.

Usage: scripts/check_layers.py [SOURCE_ROOT]   (default: this checkout)

Layers, lowest first; a folder may include its own headers and those of
any lower layer. The front ends share a layer but never include each other.
bench/ sits on top and nothing in the engine includes it. tests/ and
scripts/ stand outside the layers. A source folder the list does not know
is an error, so that a new folder is placed in the order when it is made.

Inside a folder no header includes one that, directly or through others,
includes it. In the folders of FLOORED the files stand on floors as the
folders do: a source and its header (think.cpp, think.h) are one unit, and
no unit includes a header of another that, directly or through others,
includes one of its own. A circle of such includes is an error, reported
with the include that closes it.
"""

import os
import re
import sys

LAYERS = [
    ["config"],
    ["board"],
    ["book"],
    ["eval"],
    ["tablebase"],
    ["search"],
    ["frontend"],
    ["xboard", "uci"],
    ["shell"],
    ["bench"],
]
# Folders whose units (a header with its source) stand on floors.
FLOORED = {"search"}
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}

OUTSIDE = {"tests", "scripts"}
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_folders(root):
    """Top-level folders holding C++ sources, other than those outside the layers."""
    found = []
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if not os.path.isdir(path) or name.startswith(".") or name.startswith("build"):
            continue
        if name in OUTSIDE:
            continue
        for _, _, files in os.walk(path):
            if any(f.endswith(SOURCE_SUFFIXES) for f in files):
                found.append(name)
                break
    return found


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def unit_of(source, floored):
    """The node of a folder's include graph a file stands for: in a floored
    folder its unit (the path without the suffix), elsewhere the file."""
    return os.path.splitext(source)[0] if floored else source


def circles(edges):
    """Each circle of units a depth-first walk meets, as the list of the
    units along it (the first again at the end)."""
    state = {}
    path = []
    found = []

    def walk(unit):
        state[unit] = "open"
        path.append(unit)
        for target in sorted(edges.get(unit, ())):
            if state.get(target) == "open":
                found.append(path[path.index(target):] + [target])
            elif target not in state:
                walk(target)
        path.pop()
        state[unit] = "done"

    for unit in sorted(edges):
        if unit not in state:
            walk(unit)
    return found


def check_floors(folder, within):
    """within: (source, line number, header) includes of a folder's own headers."""
    floored = folder in FLOORED
    edges = {}
    where = {}
    for source, number, header in within:
        a, b = unit_of(source, floored), unit_of(header, floored)
        if a == b:
            continue
        edges.setdefault(a, set()).add(b)
        edges.setdefault(b, set())
        where.setdefault((a, b), f"{source}:{number} includes {header}")
    return [f"a circle of includes inside {folder}/: "
            + ", then ".join(where[(a, b)] for a, b in zip(circle, circle[1:]))
            for circle in circles(edges)]


def check(root):
    errors = []
    folders = source_folders(root)
    for folder in folders:
        if folder not in RANK:
            errors.append(f"{folder}/: a source folder outside the layer order (add it to LAYERS)")
    for folder in folders:
        if folder not in RANK:
            continue
        within = []
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                source = os.path.relpath(path, root).replace(os.sep, "/")
                for number, header in includes(path):
                    where = f"{source}:{number}"
                    target = header.split("/")[0] if "/" in header else None
                    if target is None:
                        errors.append(f"{where}: {header} is not included from the root (folder/name.h)")
                        continue
                    if target not in RANK:
                        if os.path.isdir(os.path.join(root, target)):
                            errors.append(f"{where}: includes {header} from outside the engine")
                        continue
                    if target == folder:
                        within.append((source, number, header))
                        continue
                    if RANK[target] < RANK[folder]:
                        continue
                    if RANK[target] == RANK[folder]:
                        errors.append(f"{where}: includes {header}: one front end never includes another")
                    else:
                        errors.append(f"{where}: includes {header} from the higher layer {target}/ "
                                      f"into {folder}/")
        errors.extend(check_floors(folder, within))
    return errors


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    errors = check(root)
    for line in errors:
        print(line)
    if errors:
        print(f"check_layers: {len(errors)} fault(s) in the include order", file=sys.stderr)
        return 1
    print("check_layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
