#!/usr/bin/python3
"""Tests check-includes.py on a scratch copy of the tree: each include below, added to a copy, must
be refused or passed as the table says, whatever its spelling."""

import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "check-includes.py"

# (file added to the copy, its include line, the fault expected or None)
CASES = [
    ("Kivro/Chat/Scratch.cpp", '#include "Kivro/Pet/PetModel.h"', "Chat includes Pet"),
    ("Kivro/Chat/Scratch.cpp", '#include "../Pet/PetModel.h"', "Chat includes Pet"),
    ("Kivro/Chat/Scratch.cpp", "#include <Kivro/Pet/PetModel.h>", "Chat includes Pet"),
    ("Kivro/Chat/Scratch.cpp", '#  include "Kivro/App/AppParts.h"', "Chat includes App"),
    ("Kivro/Chat/Scratch.cpp", '#include "Kivro/Platform/fake/FakeClock.h"', "Chat includes Platform/fake"),
    ("Kivro/Platform/linux/Scratch.cpp", '#include "../fake/FakeClock.h"', "Platform includes Platform/fake"),
    ("Kivro/App/Scratch.cpp", "#include <Kivro/Platform/fake/FakeClock.h>", "App includes Platform/fake"),
    ("Kivro/Base/Scratch.cpp", '#include "../Chat/ChatModel.h"', "Base includes Chat"),
    ("Kivro/Base/Scratch.cpp", '#include "Kivro/Kit/Palette.h"', "Base includes Kit"),
    ("Kivro/Platform/Scratch.cpp", '#include "../Base/Settings.h"', "Platform includes Base"),
    ("KivroCore/Text/Scratch.cpp", '#include "../../Kivro/Base/Settings.h"', "(core) includes Base"),
    ("mcp-command/Scratch.cpp", "#include <Kivro/Base/Settings.h>", "(kivro-mcp) includes Base"),
    ("nowplaying-command/Scratch.cpp", '#include "Kivro/Media/MediaController.h"', "(kivro-nowplaying) includes Media"),
    ("turnstile-view/Scratch.cpp", '#include "Kivro/Pet/PetModel.h"', "AI includes Pet"),
    ("Kivro/Chat/Scratch.hpp", '#include "Kivro/Pet/PetModel.h"', "Chat includes Pet"),
    ("Kivro/Chat/Scratch.inl", '#include "../App/AppParts.h"', "Chat includes App"),
    ("KivroCore/Text/Scratch.hpp", '#include "Kivro/Base/Settings.h"', "(core) includes Base"),
    ("Kivro/Chat/Scratch.hh", '#include "Kivro/Pet/PetModel.h"', "Chat includes Pet"),
    ("Kivro/Chat/Scratch.ipp", '#include "../App/AppParts.h"', "Chat includes App"),
    ("Kivro/Scratch.cpp", '#include "Kivro/App/AppParts.h"', "(top of Kivro/) is no layer"),
    ("Kivro/Scratch.h", "#include <QString>", "(top of Kivro/) is no layer"),
    ("Kivro/Platform/fake/Scratch.cpp", '#include "Kivro/Base/Settings.h"', "Platform/fake includes Base"),
    ("Kivro/Platform/fake/Scratch.h", '#include "../../Chat/ChatModel.h"', "Platform/fake includes Chat"),
    ("KivroCore/Text/Scratch.cpp", "#include <QString>", "(core) includes Qt"),
    ("KivroCore/Text/Scratch.h", "#include <QtCore/QList>", "(core) includes Qt"),
    ("mcp-command/Scratch.cpp", "#include <QJsonDocument>", "(kivro-mcp) includes Qt"),
    ("Kivro/Platform/fake/Scratch.cpp", '#include "Kivro/Platform/Clock.h"', None),
    ("Kivro/Platform/fake/Scratch.cpp", '#include "FakeClock.h"', None),
    ("nowplaying-command/Scratch.cpp", "#include <QDBusConnection>", None),
    ("KivroCore/Text/Scratch.cpp", "#include <queue>", None),
    ("Kivro/Chat/Scratch.cpp", '#include "../Base/Settings.h"', None),
    ("nowplaying-command/Scratch.cpp", '#include "KivroCore/Support/Paths.h"', None),
    ("turnstile-view/Scratch.cpp", '#include "Kivro/AI/TurnstileView.h"', None),
    ("Kivro/Kit/Scratch.cpp", '#include "Kivro/Base/Settings.h"', None),
    ("Kivro/Chat/Scratch.cpp", '#include "ChatModel.h"', None),
    ("Kivro/Chat/Scratch.cpp", "#include <KivroCore/Chat/Reminder.h>", None),
    ("Kivro/Chat/Scratch.cpp", "#include <QString>", None),
    ("Kivro/App/Scratch.cpp", '#include "../Pet/PetModel.h"', None),
    ("mcp-command/Scratch.cpp", '#include "KivroCore/MCP/MCPServer.h"', None),
]


def run_check(root):
    done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout


def main():
    repo = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parent
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        copy = pathlib.Path(scratch) / "repo"
        for top in ("Kivro", "KivroCore", "mcp-command", "nowplaying-command", "turnstile-view"):
            shutil.copytree(repo / top, copy / top)
        code, out = run_check(copy)
        if code != 0:
            failures.append(f"the unchanged tree fails: {out.strip()}")
        for where, line, expected in CASES:
            added = copy / where
            added.write_text(line + "\n")
            code, out = run_check(copy)
            added.unlink()
            if expected is None and code != 0:
                failures.append(f"{where}: {line!r} was refused: {out.strip()}")
            elif expected is not None and (code == 0 or f"{where}:1: {expected}" not in out):
                failures.append(f"{where}: {line!r} was not refused as {expected!r}: {out.strip()}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
