#!/usr/bin/env python3
"""The check of sources compiled alone: a source of a batch that uses what only an earlier
neighbour included is found, its neighbours that include what they use are not; without --all
a source changed against the main line is checked whatever the sample."""
import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", ".."))
script = os.path.join(root, "scripts", "check_alone.py")

SOURCES = {
    "first.cpp": "#include <vector>\nint First() { return static_cast<int>(std::vector<int>(2).size()); }\n",
    "leans.cpp": "int Leans() { return static_cast<int>(std::vector<int>(3).size()); }\n",
    "own.cpp": "#include <string>\nint Own() { return static_cast<int>(std::string(\"ab\").size()); }\n",
}


def tree():
    """A build folder with one batch of the three sources, and its compile command."""
    top = tempfile.mkdtemp()
    src = os.path.join(top, "src")
    unity_dir = os.path.join(top, "build", "t.dir", "Unity")
    os.makedirs(src)
    os.makedirs(unity_dir)
    for name, text in SOURCES.items():
        with open(os.path.join(src, name), "w") as f:
            f.write(text)
    unity = os.path.join(unity_dir, "unity_t_0_cxx.cxx")
    with open(unity, "w") as f:
        f.write("/* generated */\n" + "".join(f'#include "{os.path.join(src, n)}"\n\n' for n in SOURCES))
    build = os.path.join(top, "build")
    with open(os.path.join(build, "compile_commands.json"), "w") as f:
        json.dump([{"directory": build, "file": unity,
                    "command": f"ccache c++ -std=c++20 -Wall -o t.dir/u.o -c {unity}"}], f)
    return top, src, build


def run(build, *options):
    result = subprocess.run([sys.executable, script, build, *options], capture_output=True, text=True)
    return result.returncode, result.stdout


def git(where, *args):
    subprocess.run(["git", "-C", where, "-c", "user.name=t", "-c", "user.email=t@t", *args], check=True,
                   capture_output=True)


failures = []
top, src, build = tree()
code, out = run(build, "--all")
if code != 1 or "leans.cpp compiles only beside" not in out or "own.cpp compiles only" in out:
    failures.append("--all: exit %d, output:\n%s" % (code, out))

# In a repository: the source changed on a branch is checked with no sample at all.
git(top, "init", "-q", "-b", "main")
git(top, "add", "src")
git(top, "commit", "-qm", "base")
git(top, "checkout", "-q", "-b", "work")
with open(os.path.join(src, "leans.cpp"), "a") as f:
    f.write("int Later() { return 2; }\n")
git(top, "commit", "-qam", "change")
code, out = run(build, "--sample=0")
if code != 1 or "leans.cpp compiles only beside" not in out or "1 changed" not in out:
    failures.append("changed source: exit %d, output:\n%s" % (code, out))
with open(os.path.join(src, "leans.cpp"), "w") as f:
    f.write("#include <vector>\n" + SOURCES["leans.cpp"])
code, out = run(build, "--sample=0")
if code != 0:
    failures.append("mended source: exit %d, output:\n%s" % (code, out))

for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
