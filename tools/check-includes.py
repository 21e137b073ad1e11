#!/usr/bin/python3
"""Checks the app's layers by its includes.

Kivro/Platform is the bottom; Kivro/Base (settings, the notch's interfaces, without widgets) sits on it,
and Kivro/Kit (the widget kit) on Base; every other folder of Kivro/ is a feature, which may include those three and
itself; Kivro/App, the composition root, may include anything and nothing includes it. The core
(KivroCore/) includes no Kivro/ folder, and neither do kivro-mcp (mcp-command/) and kivro-nowplaying
(nowplaying-command/). The human check's web view (turnstile-view/) is the AI feature's module and
keeps that feature's layer. The fakes of Kivro/Platform/fake are for tests alone: no product code
includes them, and they themselves include only the platform's interfaces, each other and the core.
The core and kivro-mcp include no Qt header. A file at the top of Kivro/ other than main.cpp belongs to
no layer and is refused. Headers of every spelling (.h, .hh, .hpp, .inl, .ipp) count as sources.

Every include is resolved to the file it names, whatever its spelling ("Kivro/Pet/PetModel.h",
"../Pet/PetModel.h", <Kivro/Pet/PetModel.h>), the way the compiler finds it: a quoted name beside the
including file first, then from the repository root (the one include folder of the product's targets).
Names that resolve to no file in the tree (system and generated headers) are left alone.

Usage: check-includes.py [repository root]   (exit 1 with one line per fault)
"""

import os
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
BOTTOM = {"Platform": set(), "Base": {"Platform"}, "Kit": {"Platform", "Base"}}
ROOT = "App"
CORE = "(core)"
MCP = "(kivro-mcp)"
NOWPLAYING = "(kivro-nowplaying)"
FAKES = "Platform/fake"
SOURCES = {"Kivro": None, "KivroCore": CORE, "mcp-command": MCP, "nowplaying-command": NOWPLAYING,
           "turnstile-view": "AI"}
SUFFIXES = (".h", ".hh", ".hpp", ".inl", ".ipp", ".cpp", ".cc", ".cxx")
PROGRAM = "Kivro/main.cpp"  # the one top-level file of Kivro/: the program, part of the root
STRAY = "(top of Kivro/)"
NO_QT = (CORE, MCP)
QT_HEADER = re.compile(r"^Q[A-Za-z0-9_]*(/|$)")


def allowed(source, target):
    if source == FAKES:
        return target in (FAKES, CORE, "Platform")
    if target == FAKES:
        return False
    if target == CORE or source == target:
        return True
    if source in (CORE, MCP, NOWPLAYING):
        return False
    if source == ROOT:
        return True
    if source in BOTTOM:
        return target in BOTTOM[source]
    return target in BOTTOM


def layer_of(path, repo):
    """The layer a file of the tree belongs to, or None outside the checked folders."""
    try:
        parts = path.relative_to(repo).parts
    except ValueError:
        return None
    if not parts or parts[0] not in SOURCES:
        return None
    if SOURCES[parts[0]] is not None:
        return SOURCES[parts[0]]
    if len(parts) == 2:
        return ROOT if "/".join(parts) == PROGRAM else STRAY
    if parts[1:3] == ("Platform", "fake") and len(parts) > 3:
        return FAKES
    return parts[1]


def resolve(name, kind, including, repo):
    candidates = [including.parent / name] if kind == '"' else []
    candidates.append(repo / name)
    for candidate in candidates:
        real = pathlib.Path(os.path.normpath(candidate))
        if real.is_file():
            return real
    return None


def main():
    repo = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    repo = pathlib.Path(os.path.normpath(repo.absolute()))
    found = {}
    stray = []
    for top in SOURCES:
        for path in sorted((repo / top).rglob("*")):
            if path.suffix not in SUFFIXES:
                continue
            source = layer_of(path, repo)
            if source == STRAY:
                stray.append(f"{path.relative_to(repo)}:1: {STRAY} is no layer: only main.cpp stands there")
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                where = f"{path.relative_to(repo)}:{number}"
                target_file = resolve(match.group(2), match.group(1), path, repo)
                target = layer_of(target_file, repo) if target_file else None
                if target is None:
                    if source in NO_QT and QT_HEADER.match(match.group(2)):
                        found.setdefault((source, "Qt"), where)
                    continue
                if not allowed(source, target):
                    found.setdefault((source, target), where)

    faults = stray + [f"{where}: {s} includes {t}" for (s, t), where in sorted(found.items())]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
