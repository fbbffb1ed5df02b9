#!/usr/bin/env python3
"""The unity batches of each target.

Usage: unity_batches.py <list> [size]   The list holds a line "<target> <source>" for every
source, in the target's order; prints "<target> <source> <batch>" for each source compiled in a
batch (the others compile alone).

A unity batch is one translation unit: file-scope `using namespace` and macros of one file
reach the files after it, and file-local names (in an anonymous namespace, or static) of two
files meet. Two files defining the same file-local name go to different batches, a file whose
file-local name another file of the target or a header it includes defines for all compiles
alone, a file follows
another's using-directives only when it makes the same ones itself, and a file with macros is
the last of its batch.
"""
import os
import re
import sys
from collections import defaultdict

KEYWORDS = {"if", "for", "while", "return", "switch", "namespace", "operator", "sizeof", "default",
            "case", "else", "do", "extern", "static_assert", "TEST", "TEST_F", "TEST_P",
            "INSTANTIATE_TEST_SUITE_P", "typedef"}


def file_names(lines):
    """Names a file defines at file scope: those only it sees, and those other files may see."""
    local, shared = set(), set()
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
        is_local = any(namespaces) or text.startswith(("static ", "constexpr ", "const "))
        m = re.match(r"^(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)", text)
        if not m:
            m = re.match(r"^using\s+(\w+)\s*=", text)
        if not m:
            m = re.match(r"^namespace\s+(\w+)\s*=", text)
            if m:
                continue  # an alias may be repeated
        if not m:
            m = re.match(r"^[^(=]*?(?<!::)\b(\w+)\s*(?:\(|=|\[|\{|;)", text)
        if m and m.group(1) not in KEYWORDS and text[m.start(1) - 2:m.start(1)] != "::":
            (local if is_local else shared).add(m.group(1))
    return local, shared


def included_headers(paths, roots):
    """The headers of the tree the given sources include, directly or through other headers."""
    found, todo = set(), list(paths)
    while todo:
        path = todo.pop()
        try:
            with open(path, errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for name in re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.M):
            for base in [os.path.dirname(path)] + roots:
                header = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(header):
                    if header not in found:
                        found.add(header)
                        todo.append(header)
                    break
    return found


def directives(lines, pattern):
    return {m.group(1) for m in (re.match(pattern, l) for l in lines) if m}


def batches(paths, size, roots=()):
    """Batches of at most `size` sources, in the target's order: no two sources of a batch define
    the same file-local name, a file's using-directives reach only later files that make the
    same ones, and a file with macros ends its batch. Sources left on their own are not listed."""
    texts = {}
    for path in paths:
        if path.endswith((".cpp", ".c")):
            try:
                with open(path, errors="replace") as f:
                    texts[path] = f.read().split("\n")
            except OSError:
                pass
    names = {path: file_names(lines) for path, lines in texts.items()}
    seen = defaultdict(set)  # a name other files may see, and the files defining it
    for path, (_, shared) in names.items():
        for name in shared:
            seen[name].add(path)
    for header in included_headers(list(texts), list(roots)):
        with open(header, errors="replace") as f:
            for name in set().union(*file_names(f.read().split("\n"))):
                seen[name].add(header)
    result = []
    batch, taken, leaked = [], set(), set()
    for path, lines in texts.items():
        own = names[path][0]
        # A file-local name that another file of the target or an included header defines for
        # all meets that definition in a batch: the file compiles alone.
        if any(seen[name] - {path} for name in own):
            continue
        makes = directives(lines, r"^using\s+namespace\s+([\w:]+)\s*;")
        if batch and (own & taken or not leaked <= makes or len(batch) == size
                      or path[-2:] != batch[0][-2:]):
            result.append(batch)
            batch, taken, leaked = [], set(), set()
        batch.append(path)
        taken |= own
        leaked |= directives(lines, r"^\s*using\s+namespace\s+([\w:]+)")
        if any(re.match(r"^\s*#\s*(define|undef)\b", l) for l in lines):
            result.append(batch)
            batch, taken, leaked = [], set(), set()
    if batch:
        result.append(batch)
    return [b for b in result if len(b) > 1]


def main(listing, size):
    # Quoted includes are found beside the including file, or from the tree's root or tests/.
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    roots = [root, os.path.join(root, "tests")]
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
        for number, batch in enumerate(batches(own, size, roots)):
            for path in batch:
                print(target, path, f"{target}_{number}")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 8)
