#!/usr/bin/env python3
"""The layering check: a fixture tree with upward includes or upward forward declarations
fails, the real tree passes."""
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
    # A forward declaration names the class of the layer that defines it.
    ({"engine/core.h": "class CBrevantoDoc;\nclass Variable;\nstruct Missing;\n",
      "document/doc.h": "class QV_DOC_API CBrevantoDoc final : public BVProject {\n};\n",
      "model/var.h": "class Variable {\n};\n"},
     ["engine/core.h:1: engine may not declare class CBrevantoDoc of document"]),
    ({"targets/chip.h": "class Calculation;\n", "model/calc.h": "class Calculation : public KTE_Expr {};\n"},
     ["targets/chip.h:1: targets may not declare class Calculation of model"]),
    # Downward, inside the layer, or a name a reachable layer also defines: no fault.
    ({"document/a.h": "class Variable;\nclass CBrevantoDoc;\nclass Shared;\n", "model/var.h": "class Variable {\n};\n",
      "document/doc.h": "class CBrevantoDoc {\n};\n", "app/s.h": "struct Shared {\n};\n", "support/s.h": "struct Shared {\n};\n"},
     []),
    # A nested class of a higher layer's header is not a file-level definition.
    ({"support/a.h": "class Node;\n", "document/d.h": "class Doc {\n    class Node {\n    };\n};\n"}, []),
    # Logic code may not name a window class; window code may.
    ({"document/a.h": "class CPanelWnd;\n", "document/ui/w.h": "class CPanelWnd : public wxWindow {\n};\n",
      "document/ui/b.h": "class CPanelWnd;\n"},
     ["document/a.h:1: logic code may not declare window class CPanelWnd"]),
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
