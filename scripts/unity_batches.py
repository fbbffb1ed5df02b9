#!/usr/bin/env python3
"""The unity batches of each target.

Usage: unity_batches.py <list> [size]   The list holds a line "<target> <source>" for every
source, in the target's order; prints "<target> <source> <batch>" for each source compiled in a
batch (the others compile alone).

A unity batch is one translation unit: file-scope `using namespace` and macros of one file
reach the files after it, and file-local names (in an anonymous namespace, or static) of two
files meet. Two files defining the same file-local name go to different batches, a file follows
another's using-directives only when it makes the same ones itself, and a file with macros is
the last of its batch.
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


def directives(lines, pattern):
    return {m.group(1) for m in (re.match(pattern, l) for l in lines) if m}


def batches(paths, size):
    """Batches of at most `size` sources, in the target's order: no two sources of a batch define
    the same file-local name, a file's using-directives reach only later files that make the
    same ones, and a file with macros ends its batch. Sources left on their own are not listed."""
    result = []
    batch, names, leaked = [], set(), set()
    for path in paths:
        if not path.endswith((".cpp", ".c")):
            continue
        try:
            with open(path, errors="replace") as f:
                lines = f.read().split("\n")
        except OSError:
            continue
        own = local_names(lines)
        makes = directives(lines, r"^using\s+namespace\s+([\w:]+)\s*;")
        if batch and (own & names or not leaked <= makes or len(batch) == size
                      or path[-2:] != batch[0][-2:]):
            result.append(batch)
            batch, names, leaked = [], set(), set()
        batch.append(path)
        names |= own
        leaked |= directives(lines, r"^\s*using\s+namespace\s+([\w:]+)")
        if any(re.match(r"^\s*#\s*(define|undef)\b", l) for l in lines):
            result.append(batch)
            batch, names, leaked = [], set(), set()
    if batch:
        result.append(batch)
    return [b for b in result if len(b) > 1]


def main(listing, size):
    targets = defaultdict(list)
    with open(listing) as f:
        for line in f:
            target, _, path = line.rstrip("\n").partition(" ")
            if path:
                targets[target].append(path)
    # A source of several targets has one set of properties for all of them: it compiles alone.
    uses = defaultdict(int)
    for paths in targets.values():
        for path in set(paths):
            uses[path] += 1
    for target, paths in targets.items():
        own = [p for p in paths if uses[p] == 1]
        for number, batch in enumerate(batches(own, size)):
            for path in batch:
                print(target, path, f"{target}_{number}")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 8)
