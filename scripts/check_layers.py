#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder above it, or files include round.

The layers, lowest first. A folder may include its own headers and those of any folder in a
lower tier; folders of one tier do not include each other. The libraries follow the same
order: sonarium_core is src/core up to application/, sonarium_update is update/ on top of it,
sonarium_gui is src/gui, and the two programs in src/app sit on everything.

Within a folder, a header and its source file form one unit (Fix.h and Fix.cpp); no unit may
reach itself again through the includes of others, so that each can be read, and tested, from
the bottom up.
"""
import os
import re
import sys

TIERS = [
    ["core/prompts"],
    ["core/components"],
    ["core/fileio"],
    ["core/id3"],
    ["core/audio"],
    ["core/catalogue"],
    ["core/options"],
    ["core/editing"],
    ["core/export", "core/tools"],
    ["core/application"],
    ["core/update"],
    ["gui/prompts"],
    ["gui/dialogs"],
    ["gui/mainwindow"],
    ["app/sonarium", "app/sonarium-cli"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def tier_of(folder):
    for rank, tier in enumerate(TIERS):
        if folder in tier:
            return rank
    return None


def folder_of(src, path):
    """core/id3 for src/core/id3/ID3v2.cpp; None for files outside every layer."""
    parts = os.path.relpath(path, src).split(os.sep)
    return "/".join(parts[:2]) if len(parts) > 2 else None


def header_of(src, including, name):
    """The header an include in the file `including` (relative to src) names, relative to src
    and looked up as the compiler would; None for a generated header or one of another
    project."""
    if "/" in name:
        # The core and the window both have a prompts/ folder: the nearest library wins.
        lib = including.split("/")[0]
        candidates = [f"{root}/{name}" for root in (lib, "core", "gui", "app")]
    else:
        candidates = [f"{os.path.dirname(including)}/{name}"]
    for candidate in candidates:
        if os.path.exists(os.path.join(src, candidate)):
            return candidate
    return None


def source_files(src):
    """Every source file below src, relative to it with "/" between folders."""
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".h", ".cpp", ".inc")):
                path = os.path.join(root, name)
                yield os.path.relpath(path, src).replace(os.sep, "/"), path


def included(path):
    """(line number, name) of every quoted include of the file."""
    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def check(src):
    faults = []
    for relative, path in source_files(src):
        folder = folder_of(src, path)
        if folder is None:
            continue
        rank = tier_of(folder)
        if rank is None:
            faults.append(f"{path}: folder {folder} is in no layer")
            continue
        for number, name in included(path):
            header = header_of(src, relative, name)
            target = folder_of(src, os.path.join(src, header)) if header else None
            if target is None or target == folder:
                continue
            target_rank = tier_of(target)
            if target_rank is None or target_rank >= rank:
                faults.append(f"{path}:{number}: {folder} includes {name} "
                              f"of {target}, which is not below it")
    return faults


def includes_of(src):
    """Per unit (core/editing/Fix), the other units its files include."""
    edges = {}
    for relative, path in source_files(src):
        unit = os.path.splitext(relative)[0]
        edges.setdefault(unit, set())
        for _, name in included(path):
            header = header_of(src, relative, name)
            if header and os.path.splitext(header)[0] != unit:
                edges[unit].add(os.path.splitext(header)[0])
    return edges


def circles(edges):
    """The groups of units that include one another, each sorted (Tarjan's algorithm)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(edges.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(max(sys.getrecursionlimit(), 4 * len(edges) + 100))
    for unit in sorted(edges):
        if unit not in index:
            visit(unit)
    return found


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    faults = check(src)
    faults += ["files include one another: " + " <-> ".join(group)
               for group in circles(includes_of(src))]
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers or in a circle", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
