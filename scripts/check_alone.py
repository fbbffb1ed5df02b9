#!/usr/bin/env python3
"""Sources that compile only beside their unity-batch neighbours.

Usage: check_alone.py <build folder> [--all] [--sample N] [--jobs J]

In a unity batch a source sees what the sources before it included; compiled alone
(-DQV_UNITY=OFF) it sees only its own includes. Each source chosen is compiled alone, syntax
only, with its batch's own command (flags, definitions, compiled header), and the sources that
fail are listed with the compiler's first lines. The sources chosen: those changed against the
main line (the merge base with `main` or `origin/main`, and what is not committed yet), and a
sample of N of the others (24 unless given) that moves with the commit checked, so that
successive commits cover the whole tree; --all compiles every batched source. A batch's first
source compiles as alone in the batch and is not checked. Exits 1 when a source failed.
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

LAUNCHERS = {"ccache", "sccache"}
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def batched_sources(build):
    """(source, command words) for every source of a batch but its first."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    out = []
    for entry in entries:
        unity = entry["file"]
        if "/Unity/unity_" not in unity:
            continue
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        while words and os.path.basename(words[0]) in LAUNCHERS:
            words = words[1:]
        try:
            with open(unity) as f:
                sources = INCLUDE.findall(f.read())
        except OSError:
            continue
        base = []
        skip = False
        for w in words:
            if skip:
                skip = False
                continue
            if w in ("-o", "-c", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if w in ("-MD", "-MMD") or w == unity:
                continue
            base.append(w)
        for src in sources[1:]:
            out.append((src, base + ["-fsyntax-only", src], entry.get("directory", build)))
    return out


def git(source_dir, *args):
    try:
        return subprocess.run(["git", "-C", source_dir, *args], capture_output=True, text=True,
                              check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None


def changed_sources(source_dir):
    """The absolute paths changed against the main line, and the commit checked."""
    head = (git(source_dir, "rev-parse", "HEAD") or "").strip()
    base = None
    for ref in ("main", "origin/main"):
        found = git(source_dir, "merge-base", "HEAD", ref)
        if found:
            base = found.strip()
            break
    names = set()
    if base:
        names.update((git(source_dir, "diff", "--name-only", base) or "").split())
    names.update((git(source_dir, "diff", "--name-only", "HEAD") or "").split())
    names.update((git(source_dir, "ls-files", "--others", "--exclude-standard") or "").split())
    return {os.path.realpath(os.path.join(source_dir, n)) for n in names}, head


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(args[0])
    options = dict(a[2:].split("=", 1) if "=" in a else (a[2:], "1") for a in argv[1:] if a.startswith("--"))
    sample = int(options.get("sample", "24"))
    jobs = int(options.get("jobs", "2"))
    entries = batched_sources(build)
    if not entries:
        print("check_alone: no unity batches in " + build + " (configured with -DQV_UNITY=OFF?)")
        return 0
    source_dir = os.path.commonpath([os.path.realpath(s) for s, _, _ in entries])
    while source_dir != "/" and not os.path.isdir(os.path.join(source_dir, ".git")) and \
            not os.path.isfile(os.path.join(source_dir, ".git")):
        source_dir = os.path.dirname(source_dir)
    if "all" in options:
        chosen = entries
        why = "every batched source"
    else:
        changed, head = changed_sources(source_dir)
        picked = [e for e in entries if os.path.realpath(e[0]) in changed]
        rest = sorted((e for e in entries if os.path.realpath(e[0]) not in changed), key=lambda e: e[0])
        # A sample that moves with the commit: each source ranked by a hash of its path and the
        # commit, the first N taken.
        rest.sort(key=lambda e: hashlib.sha1((head + e[0]).encode()).hexdigest())
        chosen = picked + rest[:sample]
        why = "%d changed against the main line, %d of the %d others" % (len(picked), min(sample, len(rest)),
                                                                         len(rest))

    def compile_alone(entry):
        src, words, directory = entry
        run = subprocess.run(words, cwd=directory, capture_output=True, text=True)
        return src, run.returncode, run.stderr

    failed = []
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for src, code, err in pool.map(compile_alone, chosen):
            if code != 0:
                failed.append((src, err))
    print("check_alone: %d sources compiled alone (%s)" % (len(chosen), why))
    for src, err in failed:
        print("check_alone: %s compiles only beside its batch neighbours:" % os.path.relpath(src, source_dir))
        lines = [l for l in err.splitlines() if "error" in l][:5]
        for line in lines or err.splitlines()[:5]:
            print("    " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
