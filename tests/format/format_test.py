#!/usr/bin/env python3
"""The format check: a misformatted source in a fixture tree fails, a code file under a control's
code/ folder is left alone, and the real tree passes."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", ".."))
script = os.path.join(root, "scripts", "check_format.py")


def check(tree):
    return subprocess.run([sys.executable, script, tree], capture_output=True, text=True)


def fixture(files):
    tree = tempfile.mkdtemp()
    shutil.copy(os.path.join(root, ".clang-format"), tree)
    for path, text in files.items():
        full = os.path.join(tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return tree


failures = []
cases = [
    ({"engine/a.cpp": "int f() {\n    return 1;\n}\n"}, 0, ""),
    ({"engine/a.cpp": "int  f( ){return 1;}\n"}, 1, "engine/a.cpp: differs"),
    ({"engine/b.h": "#pragma once\nstruct S{int a;};\n"}, 1, "engine/b.h: differs"),
    ({"controls/led/code/QV5_AVR_LED.c": "void  %a_On( ){PORT%c|=1;}\n"}, 0, ""),
    ({"tests/controls/plugin/QV5_AVR_Test.c": "KT_UINT8 total_%a;\n"}, 0, ""),
]
for files, code, text in cases:
    tree = fixture(files)
    run = check(tree)
    shutil.rmtree(tree)
    if run.returncode != code or text not in run.stdout:
        failures.append(f"{sorted(files)}: exit {run.returncode}, output {run.stdout!r}")

real = check(root)
if real.returncode != 0:
    failures.append("the source tree:\n" + real.stdout)

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
