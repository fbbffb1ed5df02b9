#!/usr/bin/env python3
"""The layering check: a fixture tree with upward includes fails, the real tree passes."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", ".."))
script = os.path.join(root, "scripts", "check_layering.py")


def check(tree):
    return subprocess.run([sys.executable, script, tree], capture_output=True, text=True)


def fixture(files):
    tree = tempfile.mkdtemp()
    for path, text in files.items():
        full = os.path.join(tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return tree


cases = [
    # (files, expected failure lines)
    ({"engine/a.cpp": '#include "document/b.h"\n', "document/b.h": ""}, ["engine/a.cpp:1: engine may not include document/b.h"]),
    ({"targets/a.cpp": '#include "model/b.h"\n', "model/b.h": ""}, ["targets/a.cpp:1: targets may not include model/b.h"]),
    ({"document/a.cpp": '#include "model/b.h"\n#include <vector>\n', "model/b.h": ""}, []),
    ({"support/a.cpp": '#include "support/ui/w.h"\n', "support/ui/w.h": ""},
     ["support/a.cpp:1: logic code may not include window code support/ui/w.h"]),
    ({"support/ui/w.cpp": '#include "support/ui/w.h"\n#include "platform/ui/x.h"\n', "support/ui/w.h": "",
      "platform/ui/x.h": ""}, []),
    ({"controls/led/a.cpp": '#include "controls/framework/f.h"\n#include "document/d.h"\n',
      "controls/framework/f.h": "", "document/d.h": ""}, ["controls/led/a.cpp:2: controls/led may not include document/d.h"]),
    ({"programmer/a.cpp": '#include "engine/e.h"\n', "engine/e.h": ""}, ["programmer/a.cpp:1: programmer may not include engine/e.h"]),
]
failed = False
for files, expected in cases:
    result = check(fixture(files))
    lines = [l for l in result.stderr.splitlines() if l]
    if sorted(lines) != sorted(expected) or (result.returncode != 0) != bool(expected):
        print(f"case {sorted(files)}: got {lines} (exit {result.returncode}), expected {expected}")
        failed = True

real = check(root)
if real.returncode != 0:
    print("the source tree breaks the layering:\n" + real.stderr)
    failed = True
sys.exit(1 if failed else 0)
