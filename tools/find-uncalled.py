#!/usr/bin/env python3
"""Lists the product's functions that nothing calls, from the object files of a build.

    tools/find-uncalled.py [build folder]      (default: build)

A function is called when some relocation in some object file names it: a call, a vtable entry,
a moc table, a pointer taken. Functions no object names are printed as "uncalled"; those only
the tests, benchmarks and fuzz targets name are printed as "tests only" (alive when they are a
seam the tests need). The app is built position-independent, so calls inside one file go through
the symbol too. Inline functions that nothing uses are never emitted and so are not seen here;
static functions are the compiler's to report (-Wunused-function).
"""
import collections
import concurrent.futures
import os
import re
import subprocess
import sys

# Object folders of the product's targets (CMake names them <target>.dir).
PRODUCT = re.compile(r"/(KivroCore|KivroAppLib|Kivro|kivro-app|kivro-mcp|kivro-nowplaying|tuk-render|"
                     r"tuk-clip|kivro-turnstile|kivro-[a-z]+(-code)?)\.dir/")
# Entered from outside: the programs, the plugins' entry points, the app library's one export.
ENTRIES = re.compile(r"^(main|qt_plugin_instance|qt_plugin_query_metadata.*|kivro_app_.*|_GLOBAL__.*)$")
# Constructors, destructors and assignments belong to what a type is, whether or not one is used;
# library templates instantiated for our types are the library's.
SPECIAL = re.compile(r"::(~?)(\w+)::\1?\2\(|::~\w+\(|::operator=\(")


def scan(path):
    functions, named = [], set()
    symbols = subprocess.run(["readelf", "-sW", path], capture_output=True, text=True).stdout
    for line in symbols.splitlines():
        f = line.split()
        if len(f) >= 8 and f[3] == "FUNC" and f[4] in ("GLOBAL", "WEAK") and f[6].isdigit():
            functions.append((f[7], (f[6], f[1])))
    relocations = subprocess.run(["readelf", "-rW", path], capture_output=True, text=True).stdout
    for line in relocations.splitlines():
        f = line.split()
        if len(f) >= 5 and re.fullmatch(r"[0-9a-f]{8,16}", f[0]):
            named.add(f[4])
    return path, functions, named


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    objects = [os.path.join(d, f) for d, _, files in os.walk(build) for f in files if f.endswith(".o")]
    if not objects:
        sys.exit(f"no object files under {build}: build it first")
    defined = set()
    aliases = collections.defaultdict(set)  # a constructor's or destructor's variants share an address
    by_product, by_tests = set(), set()
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for path, functions, named in pool.map(scan, objects):
            product = bool(PRODUCT.search(path)) and "/tests/" not in path and "/bench/" not in path
            at = collections.defaultdict(set)
            for name, place in functions:
                at[place].add(name)
            if product:
                for name, place in functions:
                    defined.add(name)
                    aliases[name] |= at[place]
            (by_product if product else by_tests).update(named)
    uncalled, tests_only = [], []
    for name in defined:
        if ENTRIES.match(name):
            continue
        names = aliases[name] | {name}
        if names & by_product:
            continue
        (tests_only if names & by_tests else uncalled).append(name)
    for label, names in (("uncalled", uncalled), ("tests only", tests_only)):
        readable = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout
        for name in sorted(set(readable.split("\n")) - {""}):
            if name.startswith("kivro::") and not SPECIAL.search(name):
                print(f"{label}\t{name}")
    return 1 if uncalled else 0


if __name__ == "__main__":
    sys.exit(main())
