#!/usr/bin/env python3
"""Fails when a C or C++ source of the tree differs from the tree's .clang-format.

Usage: check_format.py [root] [--fix]
Component code files (a control's code/ folder, QV5_AVR_*.c fixtures, the program folder's C files) and fuzz
corpora are data read by the program, not sources, and are left as they are.
"""
import os
import re
import shutil
import subprocess
import sys

EXTENSIONS = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl")
SKIP_DIRS = {".git", "node_modules"}
DIAGNOSTIC = re.compile(r"^(\S+?):\d+:\d+: (?:warning|error):")


def is_data(rel):
    parts = rel.split("/")
    if parts[0] in ("resources",) or rel.startswith("fuzz/corpus/"):
        return True
    # A component code file (controls/<name>/code/…, QV5_AVR_<Name>.c fixtures) holds placeholders
    # such as total_%a that are no C until the host substitutes them.
    return ("code" in parts[:-1] and parts[0] in ("controls", "tests")) or \
        (parts[-1].startswith("QV5_AVR_") and parts[-1].endswith(".c"))


def sources(root):
    listed = None
    if os.path.isdir(os.path.join(root, ".git")):
        run = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard"], capture_output=True,
                             text=True)
        if run.returncode == 0:
            listed = run.stdout.split("\n")
    if listed is None:
        listed = []
        for top, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith("build")]
            for f in files:
                listed.append(os.path.relpath(os.path.join(top, f), root))
    for rel in sorted(listed):
        rel = rel.replace(os.sep, "/")
        if rel.endswith(EXTENSIONS) and not rel.startswith("build") and not is_data(rel) \
                and os.path.isfile(os.path.join(root, rel)):
            yield rel


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    fix = "--fix" in sys.argv
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    tool = shutil.which("clang-format")
    if tool is None:
        print("check_format: clang-format is not installed (scripts/bootstrap installs it)")
        return 2
    files = list(sources(root))
    bad = []
    for start in range(0, len(files), 200):
        chunk = files[start:start + 200]
        if fix:
            subprocess.run([tool, "-i", "--style=file"] + chunk, cwd=root, check=True)
            continue
        run = subprocess.run([tool, "--dry-run", "--style=file"] + chunk, cwd=root, capture_output=True, text=True)
        for line in run.stderr.splitlines():
            found = DIAGNOSTIC.match(line)
            if found and found.group(1) not in bad:
                bad.append(found.group(1))
    for name in bad:
        print(f"{name}: differs from .clang-format (scripts/check_format.py --fix formats it)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
