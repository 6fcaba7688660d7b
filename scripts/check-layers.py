#!/usr/bin/env python3
"""Fails on an #include "..." of the project's own files that goes where
the layering does not allow.

Every folder of the tree has a row in ALLOWED: the folders it may include
besides its own. A folder's unit tests and fuzz targets (X/tests/...,
X/fuzz/...) may include X, what X may include, and tests/support. The
black-box suites and the benchmarks take test support from tests/support
only, never from another suite. A folder missing from the table fails too,
so that a new folder gets its place in the layers when it is made.

    scripts/check-layers.py [SOURCE_DIR]
"""
import os
import re
import sys

# The layers top to bottom, as the README draws them.
ENGINE_SIDE = "run sale component/proxy component/api dbase qr com afip platform"
ALLOWED = {
    # vandrel
    "entry": "commands/afip_runs commands/table_edits commands/certificate_request "
             "commands/diagnosis commands/caea " + ENGINE_SIDE + " key_pair",
    "commands/certificate_request": "run sale key_pair platform",
    "commands/afip_runs": ENGINE_SIDE,
    "commands/diagnosis": ENGINE_SIDE + " key_pair",
    "commands/caea": "commands/afip_runs " + ENGINE_SIDE,
    "commands/table_edits": ENGINE_SIDE,
    "run": "sale component/proxy component/api dbase qr com platform",
    "sale": "dbase platform",
    "component/proxy": "component/api com platform",
    "component/api": "com platform",
    "com": "platform",
    "dbase": "platform",
    "qr": "platform",
    "key_pair": "der platform",
    "afip": "",
    "der": "",
    "platform": "",
    # the component
    "qorbix/front": "qorbix component/api com platform",
    "qorbix": "component/server component/api com afip der platform",
    "component/server": "component/api com platform",
    # programs of their own
    "registrar": "component/api com platform",
    "regsvr": "com platform",
    "sandbox": "",
    # tests and benchmarks
    "tests/support": "com platform",
    "tests/entry": "tests/support",
    "tests/table_edits": "tests/support",
    "tests/certificate_request": "tests/support",
    "tests/afip_runs": "tests/support",
    "tests/killed": "tests/support",
    "tests/windows": "tests/support",
    "tests/e2e": "tests/support component/api",
    "tests/registrar": "tests/support registrar com platform",
    "tests/testcomponent":
        "tests/support component/server component/proxy component/api com platform",
    "bench/support": "tests/support dbase platform",
    "bench/startup": "bench/support tests/support",
    "bench/tables": "bench/support tests/support dbase",
    "bench/e2e": "bench/support tests/support",
    "bench/voucher_run": "bench/support tests/support dbase",
}
SOURCES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
BESIDE = ("tests", "fuzz")  # unit tests and fuzz targets beside their code


def unit_of(folder):
    """The row of ALLOWED a folder belongs to, and the allowed set."""
    parts = folder.split("/") if folder else []
    for i in range(len(parts), 0, -1):
        row = "/".join(parts[:i])
        if row in ALLOWED:
            return row, set(ALLOWED[row].split()) | {row}
        if i >= 2 and parts[i - 1] in BESIDE:
            owner = "/".join(parts[:i - 1])
            if owner in ALLOWED:
                allowed = set(ALLOWED[owner].split()) | {owner, "tests/support"}
                return row, allowed | {row}
    return None, set()


def resolve(root, folder, name):
    """The included file's path from the root: the including file's folder
    first, then each folder above it (the sandbox's include path is its own
    folder), up to the root."""
    parts = folder.split("/") if folder else []
    for i in range(len(parts), -1, -1):
        candidate = os.path.normpath(os.path.join(*parts[:i], name)) if i else name
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def sources(root):
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if (top.startswith(".") or top == "third_party" or not os.path.isdir(path)
                or os.path.exists(os.path.join(path, "CMakeCache.txt"))):
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for f in sorted(files):
                if f.endswith(SOURCES):
                    yield os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    checked = 0
    for path in sources(root):
        folder = os.path.dirname(path)
        unit, allowed = unit_of(folder)
        if unit is None:
            faults.append(f"{path}: folder {folder} has no row in scripts/check-layers.py")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                checked += 1
                target = resolve(root, folder, m.group(1))
                if target is None:
                    faults.append(f"{path}:{n}: \"{m.group(1)}\" is no file of the tree")
                    continue
                to, _ = unit_of(os.path.dirname(target))
                if to not in allowed:
                    faults.append(f"{path}:{n}: includes {target}: {unit} -> {to} "
                                  "is not an allowed edge")
    for fault in faults:
        print(fault)
    print(f"check-layers: {checked} includes, {len(faults)} not allowed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
