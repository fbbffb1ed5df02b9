#!/usr/bin/env python3
"""The sources of each target that a unity build must compile on their own.

Usage: unity_exclusions.py <list>   The list holds a line "<target> <source>" for every source;
prints the same kind of line for each source to keep out of the batches.

A unity batch is one translation unit: file-scope `using namespace` and macros of one file
reach the files after it, and file-local names (in an anonymous namespace, or static) of two
files meet. A file that does either is kept out of the batches; the rest are batched.
"""
import re
import sys
from collections import defaultdict

KEYWORDS = {"if", "for", "while", "return", "switch", "namespace", "operator", "sizeof", "default",
            "case", "else", "do", "extern", "static_assert", "TEST", "TEST_F", "TEST_P",
            "INSTANTIATE_TEST_SUITE_P", "typedef"}


def local_names(lines):
    """Names a file defines at file scope that only it sees."""
    names = set()
    namespaces = []
    for line in lines:
        text = line.rstrip()
        if re.match(r"^(inline\s+)?namespace\s*\{", text):
            namespaces.append(True)
            continue
        if re.match(r"^(inline\s+)?namespace\s+[\w:]+\s*\{", text):
            namespaces.append(False)
            continue
        if re.match(r"^\}", text) and "namespace" in text and namespaces:
            namespaces.pop()
            continue
        if not text or text[0].isspace() or text.startswith(("#", "//", "}", "{", "*", "/*", "template")):
            continue
        in_anonymous = any(namespaces)
        if not in_anonymous and not text.startswith(("static ", "constexpr ", "const ")):
            continue
        m = re.match(r"^(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)", text)
        if not m:
            m = re.match(r"^using\s+(\w+)\s*=", text)
        if not m:
            m = re.match(r"^namespace\s+(\w+)\s*=", text)
            if m:
                continue  # an alias may be repeated
        if not m:
            m = re.match(r"^[^(=]*?\b(\w+)\s*(?:\(|=|\[|\{|;)", text)
        if m and m.group(1) not in KEYWORDS:
            names.add(m.group(1))
    return names


def alone_sources(paths):
    alone = set()
    owners = defaultdict(set)
    for path in paths:
        if not path.endswith((".cpp", ".c")):
            continue
        try:
            with open(path, errors="replace") as f:
                lines = f.read().split("\n")
        except OSError:
            continue
        if any(re.match(r"^\s*(using\s+namespace\b|#\s*define\b|#\s*undef\b)", l) for l in lines):
            alone.add(path)
        for name in local_names(lines):
            owners[name].add(path)
    for files in owners.values():
        if len(files) > 1:
            alone.update(files)
    return alone


def main(listing):
    targets = defaultdict(list)
    with open(listing) as f:
        for line in f:
            target, _, path = line.rstrip("\n").partition(" ")
            if path:
                targets[target].append(path)
    for target, paths in targets.items():
        for path in sorted(alone_sources(paths)):
            print(target, path)


if __name__ == "__main__":
    main(sys.argv[1])
