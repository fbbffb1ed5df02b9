#!/usr/bin/env python3
"""The unity batches: files defining the same file-local name never share a batch, nor a file
keeping local a name another file of the batch or a header it includes defines for all, a
namespace-scope using-directive reaches only files that make it themselves, a file leaving a
macro defined or including the X headers ends its batch, a source of two targets and a lone
source compile alone, a name a using-declaration brings in meets no other definition of it,
batches keep to their size, and a file kept out of one batch joins an earlier batch it fits."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", ".."))
script = os.path.join(root, "scripts", "unity_batches.py")


def batches(targets, size=8):
    """targets: {target: [(name, text)...]} in source order; returns {target: [[name...]...]}."""
    tree = tempfile.mkdtemp()
    listing = os.path.join(tree, "sources.txt")
    with open(listing, "w") as out:
        for target, files in targets.items():
            for name, text in files:
                path = os.path.join(tree, name)
                if not os.path.exists(path):
                    with open(path, "w") as f:
                        f.write(text)
                out.write(f"{target} {path}\n")
    result = subprocess.run([sys.executable, script, listing, str(size)], capture_output=True, text=True,
                            check=True)
    found = {}
    for line in result.stdout.splitlines():
        target, path, group = line.split(" ")
        found.setdefault(target, {}).setdefault(group, []).append(os.path.basename(path))
    return {t: sorted(groups.values()) for t, groups in found.items()}


plain = "int Shared();\n"
helper = "namespace {\nint Helper() { return 1; }\n}\n"
uses_a = "using namespace a;\nint F();\n"
cases = [
    # (targets, size, expected batches)
    ({"t": [("1.cpp", plain), ("2.cpp", plain), ("3.cpp", plain)]}, 8, {"t": [["1.cpp", "2.cpp", "3.cpp"]]}),
    ({"t": [(f"{n}.cpp", plain) for n in range(5)]}, 2, {"t": [["0.cpp", "1.cpp"], ["2.cpp", "3.cpp"]]}),
    # Two anonymous helpers of one name, or two static ones, go to different batches; the files
    # after them join the first batch they fit.
    ({"t": [("1.cpp", helper), ("2.cpp", plain), ("3.cpp", helper), ("4.cpp", plain)]}, 8,
     {"t": [["1.cpp", "2.cpp", "4.cpp"]]}),
    ({"t": [("1.cpp", helper), ("2.cpp", helper), ("3.cpp", plain), ("4.cpp", helper), ("5.cpp", plain)]}, 2,
     {"t": [["1.cpp", "3.cpp"], ["2.cpp", "5.cpp"]]}),
    ({"t": [("1.cpp", "namespace n {\nnamespace {\nstruct Row {};\n}  // namespace\n}\n"),
            ("2.cpp", "namespace m {\nstatic const int\n    Row = 2;\n}\n")]}, 8, {}),
    ({"t": [("1.cpp", "static int Count = 0;\n"), ("2.cpp", "static int Count = 1;\n")]}, 8, {}),
    # Names of a class's members, a function's body or a literal are no file-scope names; a
    # function returning a const value is not local.
    ({"t": [("1.cpp", helper), ("2.cpp", 'struct S {\n  int Helper();\n};\nvoid F() { int Helper = 0; }\n'
                                          'const char* t = "namespace {\\nint Helper;";\n')]}, 8,
     {"t": [["1.cpp", "2.cpp"]]}),
    ({"t": [("1.cpp", "const wchar_t kSep = L'\\\\';\n" + helper), ("2.cpp", helper), ("3.cpp", plain)]}, 8,
     {"t": [["1.cpp", "3.cpp"]]}),
    # A macro's use without a semicolon before an anonymous namespace; a function named in
    # capitals is no macro's use.
    ({"t": [("1.cpp", "QV_IMPLEMENT_SERIAL(A, B, 1)\n\n" + helper), ("2.cpp", helper),
            ("3.cpp", "namespace {\nint L32(int v) { return v; }\n}\n"), ("4.cpp", "static int L32(int v);\n")]}, 8,
     {"t": [["1.cpp", "3.cpp"], ["2.cpp", "4.cpp"]]}),
    ({"t": [("1.cpp", "const int& Table() { static int t; return t; }\n"),
            ("2.cpp", "const int& Table();\nint U() { return Table(); }\n")]}, 8, {"t": [["1.cpp", "2.cpp"]]}),
    # A file-local name that another file defines for all (its header declares it) meets that
    # declaration in any batch: the file compiles alone.
    ({"t": [("1.cpp", "int Helper() { return 0; }\n"), ("2.cpp", helper), ("3.cpp", plain)]}, 8,
     {"t": [["1.cpp", "3.cpp"]]}),
    ({"t": [("1.cpp", "int Unit::Helper() { return 0; }\n"), ("2.cpp", helper)]}, 8, {"t": [["1.cpp", "2.cpp"]]}),
    ({"t": [("1.cpp", helper), ("2.cpp", '#include "h.h"\nusing namespace n;\n'), ("3.cpp", '#include "h.h"\nusing namespace n;\nint K();\n')],
      "headers": [("h.h", "namespace n {\ninline int Helper() { return 2; }\n}\n")]}, 8, {"t": [["2.cpp", "3.cpp"]]}),
    # A header declaring a name that a file keeps local keeps apart only the files including it.
    ({"t": [("1.cpp", '#include "g.h"\n' + helper), ("2.cpp", '#include "g.h"\n'), ("3.cpp", plain)],
      "headers": [("g.h", "int Helper(int);\n")]}, 8, {"t": [["1.cpp", "3.cpp"]]}),
    # A using-directive is followed only by files making the same one, one in a namespace too;
    # one in a function reaches no other file.
    ({"t": [("1.cpp", uses_a), ("2.cpp", uses_a), ("3.cpp", plain), ("4.cpp", plain)]}, 8,
     {"t": [["1.cpp", "2.cpp"], ["3.cpp", "4.cpp"]]}),
    ({"t": [("1.cpp", "namespace n {\nusing namespace a;\n}\n"), ("2.cpp", plain), ("3.cpp", plain)]}, 8,
     {"t": [["2.cpp", "3.cpp"]]}),
    ({"t": [("1.cpp", plain), ("2.cpp", "void G() {\n    using namespace a;\n}\n"), ("3.cpp", plain),
            ("4.cpp", plain)]}, 8, {"t": [["1.cpp", "2.cpp", "3.cpp", "4.cpp"]]}),
    # A macro ends its batch; C and C++ sources never share one.
    ({"t": [("1.cpp", plain), ("2.cpp", "#define LIMIT 3\n"), ("3.cpp", plain), ("4.cpp", plain)]}, 8,
     {"t": [["1.cpp", "2.cpp"], ["3.cpp", "4.cpp"]]}),
    ({"t": [("1.cpp", "#undef min\n"), ("2.cpp", plain), ("3.cpp", plain)]}, 8, {"t": [["2.cpp", "3.cpp"]]}),
    ({"t": [("1.cpp", "#include <X11/Xlib.h>\n"), ("2.cpp", plain), ("3.cpp", plain)]}, 8, {"t": [["2.cpp", "3.cpp"]]}),
    ({"t": [("1.cpp", "#define LIMIT 3\nint L = LIMIT;\n#undef LIMIT\n"), ("2.cpp", plain)]}, 8,
     {"t": [["1.cpp", "2.cpp"]]}),
    ({"t": [("1.c", plain), ("2.cpp", plain), ("3.cpp", plain)]}, 8, {"t": [["2.cpp", "3.cpp"]]}),
    # A name brought in by a using-declaration meets neither a file defining it nor one
    # bringing in another thing of that name.
    ({"t": [("1.cpp", "namespace {\nusing h::Frame;\n}\n"), ("2.cpp", "namespace {\nint Frame() { return 1; }\n}\n"),
            ("3.cpp", "namespace {\nusing h::Frame;\n}\n"), ("4.cpp", "using g::Frame;\n")]}, 8,
     {"t": [["1.cpp", "3.cpp"]]}),
    # A source of two targets compiles alone in both.
    ({"t": [("s.cpp", plain), ("1.cpp", plain), ("2.cpp", plain)], "u": [("s.cpp", plain), ("3.cpp", plain)]}, 8,
     {"t": [["1.cpp", "2.cpp"]]}),
]
failed = False
for targets, size, expected in cases:
    got = batches(targets, size)
    if got != expected:
        print(f"case {targets}: got {got}, expected {expected}")
        failed = True
sys.exit(1 if failed else 0)
