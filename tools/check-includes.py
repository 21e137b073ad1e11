#!/usr/bin/python3
"""Checks the app's layers by its includes.

Kivro/Platform is the bottom; Kivro/Base (settings, the notch's interfaces) and Kivro/Kit (the widget
kit) sit side by side on it; every other folder of Kivro/ is a feature, which may include those three and
itself; Kivro/App, the composition root, may include anything and nothing includes it. The core
(KivroCore/) includes no Kivro/ folder.

Usage: check-includes.py [repository root]   (exit 1 with one line per fault)
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"Kivro/([A-Za-z0-9_]+)/')
BOTTOM = {"Platform": set(), "Base": {"Platform", "Kit"}, "Kit": {"Platform", "Base"}}
ROOT = "App"


def allowed(source, target):
    if source == target or source == ROOT:
        return True
    if source in BOTTOM:
        return target in BOTTOM[source]
    if source == "(core)":
        return False
    return target in BOTTOM


def folder_of(path, kivro):
    rel = path.relative_to(kivro)
    return rel.parts[0] if len(rel.parts) > 1 else ROOT  # main.cpp belongs to the root


def main():
    repo = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    kivro = repo / "Kivro"
    found = {}
    sources = [(p, folder_of(p, kivro)) for p in kivro.rglob("*") if p.suffix in (".h", ".cpp")]
    sources += [(p, "(core)") for p in (repo / "KivroCore").rglob("*") if p.suffix in (".h", ".cpp")]
    for path, source in sources:
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and not allowed(source, match.group(1)):
                found.setdefault((source, match.group(1)), f"{path.relative_to(repo)}:{number}")

    faults = [f"{where}: {s} includes {t}" for (s, t), where in sorted(found.items())]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
