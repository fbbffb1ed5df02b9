#!/usr/bin/env python3
"""The unity batches of each target.

Usage: unity_batches.py <list> [size]   The list holds a line "<target> <source>" for every
source, in the target's order; prints "<target> <source> <batch>" for each source compiled in a
batch (the others compile alone).

A unity batch is one translation unit: namespace-scope `using namespace` and macros of one file
reach the files after it, and file-scope names of two files meet. A batch need not be a run of
consecutive sources: each source, in the target's order, joins the first batch it may join, so
a batch keeps the target's order. A file may not join a batch where
- a file defines a file-local name (in an anonymous namespace, or static) that it defines too,
  or defines for all a name the file keeps local (or the other way round), or where both define
  for all a name no header declares;
- a file includes a header that declares for all a name the file keeps local (or the file
  includes a header declaring a name a file of the batch keeps local);
- a file made a namespace-scope using-directive the file does not make itself;
- a file brings in a name by a using-declaration that the file defines itself, or brings in
  from elsewhere;
- the last file leaves a macro defined (or undefined) behind it, or includes the X Window
  System's headers (which define plain words).
"""
import os
import re
import sys
from collections import defaultdict

KEYWORDS = {"if", "for", "while", "return", "switch", "namespace", "operator", "sizeof", "default",
            "case", "else", "do", "extern", "static_assert", "TEST", "TEST_F", "TEST_P", "TYPED_TEST",
            "INSTANTIATE_TEST_SUITE_P", "typedef", "decltype", "alignas", "noexcept", "requires",
            "const", "constexpr", "static", "inline", "struct", "class", "enum", "union", "template",
            "typename", "using", "friend", "virtual", "explicit", "unsigned", "signed", "volatile"}


CODE_NOISE = re.compile(r"""
    (?P<number>\b\d[\w'.]*)                                 # digit separators: 1'000
  | (?<!\w)(?:u8|[uUL])?R"(?P<delim>[^(\s]{0,16})\((?:.|\n)*?\)(?P=delim)"
  | //[^\n]*
  | /\*(?:.|\n)*?\*/
  | "(?:\\.|[^"\\\n])*"
  | '(?:\\.|[^'\\\n])*'
  | ^[ \t]*\#(?:\\\n|[^\n])*                               # a preprocessor line
""", re.M | re.X)


def strip_code(text):
    """The text without comments, literals and preprocessor lines."""
    return CODE_NOISE.sub(lambda m: m.group(0) if m.group("number") else " ", text)


def strip_template_heads(head):
    """The declaration without its leading `template <...>` clauses."""
    while True:
        m = re.match(r"\s*template\s*<", head)
        if not m:
            return head
        depth, i = 1, m.end()
        while i < len(head) and depth:
            depth += {"<": 1, ">": -1}.get(head[i], 0)
            i += 1
        head = head[i:]


MACRO_USE = re.compile(r"^\s*(?:wx)?[A-Z][A-Z0-9_]*\s*\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\)\s*")


def strip_macro_uses(head):
    """The statement without the macro uses before it ("QV_IMPLEMENT_SERIAL(...)" ends with no
    semicolon, so the next declaration follows it in one statement)."""
    while True:
        m = MACRO_USE.match(head)
        if not m or not head[m.end():].strip():
            return head
        head = head[m.end():]


def declared_name(head):
    """The name a namespace-scope declaration or definition introduces, or None."""
    head = " ".join(strip_template_heads(head).split())
    head = re.sub(r"\[\[[^\]]*\]\]\s*", "", head)
    if not head or head.startswith(("using namespace", "namespace ", "extern template", "friend ")):
        return None
    if head.startswith("typedef"):
        m = re.search(r"\(\s*\*\s*(\w+)\s*\)", head) or re.search(r"(\w+)\s*(?:\[[^\]]*\]\s*)*$", head)
        return m.group(1) if m else None
    m = re.match(r"^(?:struct|class|enum(?:\s+class|\s+struct)?|union)\s+(?:alignas\([^)]*\)\s*)?(\w+)"
                 r"\s*(?:final\s*)?(?::|\{|;|$)", head)
    if not m:
        m = re.match(r"^using\s+(\w+)\s*=", head)
    if not m:
        m = re.match(r"^[^(=]*?(?<!::)\b(\w+)\s*(?:\(|=|\[|\{|$)", head)
    if m and m.group(1) not in KEYWORDS and head[m.start(1) - 2:m.start(1)] != "::":
        return m.group(1)
    return None


def scan(text):
    """File-scope facts of one source or header: (local names, names for all, those of them it
    defines, namespace-scope using-directives as "<namespace>:<directive>", whether it leaves a
    macro defined or undefined, the names its using-declarations bring in with what they name)."""
    code = strip_code(text)
    local, shared, directives, defines = set(), set(), set(), set()
    brought = {}
    stack = []  # one entry a brace: "anon", "extern", a namespace's name or "block"

    def record(statement, body):
        name = declared_name(statement)
        if not name:
            return
        text = " ".join(strip_template_heads(statement).split())
        at = re.search(r"\b" + name + r"\b", text)
        before, after = (text[:at.start()], text[at.end():].lstrip()) if at else (text, "")
        if not before.strip() and re.match(r"^(?:wx)?[A-Z][A-Z0-9_]+$", name) and after.startswith("("):
            return  # a macro's use
        # Internal linkage: an anonymous namespace, static, or a const variable (a function
        # returning a const value is not).
        is_local = "anon" in stack or re.search(r"\bstatic\b", before) is not None \
            or (re.search(r"\b(?:constexpr|const)\b", before) is not None and not after.startswith("(")
                and "extern" not in before and not before.lstrip().startswith("inline"))
        found = [name]
        if not after.startswith("(") and not re.match(r"^(?:typedef\s+)?(?:struct|class|enum|union|using)\b", text):
            # The further declarators of a variable declaration: "int a = 1, b = 2;".
            depth = 0
            for i, c in enumerate(after):
                depth += 1 if c in "([<{" else -1 if c in ")]>}" else 0
                if c == "," and depth == 0:
                    m = re.match(r"\s*[*&\s]*(\w+)", after[i + 1:])
                    if m:
                        found.append(m.group(1))
        for name in found:
            (local if is_local else shared).add(name)
            if not is_local and (body or "=" in after):
                defines.add(name)

    blocks = 0  # entries of the stack that are no namespace
    start = 0  # where the statement being read began
    skip_to = 0
    for mark in re.finditer(r"[{};]", code):
        i, c = mark.start(), mark.group()
        if i < skip_to:
            continue
        if blocks:
            # Inside a function, class or initialiser: only its braces count.
            if c == "{":
                stack.append("block")
                blocks += 1
            elif c == "}":
                stack.pop()
                blocks -= 1
                start = i + 1
            continue
        statement = strip_macro_uses(code[start:i])
        start = i + 1
        s = " ".join(statement.split())
        if c == "}":
            if stack:
                stack.pop()
            continue
        if c == ";":
            m = re.match(r"^using\s+namespace\s+([\w:]+)$", s)
            if m:
                path = "::".join(k for k in stack if k not in ("anon", "extern"))
                directives.add(f"{path}:{m.group(1)}")
            elif m := re.match(r"^using\s+((?:\w+)?(?:::\w+)+)$", s):
                brought[m.group(1).rsplit("::", 1)[1]] = m.group(1).lstrip(":")
            elif s:
                record(statement, False)
            continue
        if re.match(r"^(?:inline\s+)?namespace$", s):
            stack.append("anon")
            continue
        m = re.match(r"^(?:inline\s+)?namespace\s+([\w:]+)$", s)
        if m:
            stack.append(m.group(1))
            continue
        if re.match(r'^extern\s*""$', s):
            stack.append("extern")
            continue
        record(statement, True)
        if re.match(r"^(?:typedef\s+)?enum\b(?!\s+(?:class|struct)\b)", s):
            # An unscoped enumeration: its enumerators are names of the enclosing scope.
            depth, j = 1, i + 1
            while j < len(code) and depth:
                depth += {"{": 1, "}": -1}.get(code[j], 0)
                j += 1
            for item in code[i + 1:j - 1].split(","):
                m = re.match(r"\s*(\w+)", item)
                if m:
                    (local if "anon" in stack else shared).add(m.group(1))
            skip_to = j
            start = j
            continue
        stack.append("block")
        blocks += 1
    defined = set(re.findall(r"^\s*#\s*define\s+(\w+)", text, re.M))
    undefined = set(re.findall(r"^\s*#\s*undef\s+(\w+)", text, re.M))
    # A macro the file defines and undefines again, or none at all, reaches no other file.
    return local, shared, defines, directives, bool(defined ^ undefined), brought


def header_includes(path, roots, cache):
    """The headers of the tree a file includes, directly or through other headers."""
    if path in cache:
        return cache[path]
    cache[path] = set()
    found = set()
    try:
        with open(path, errors="replace") as f:
            text = f.read()
    except OSError:
        return found
    for name in re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.M):
        for base in [os.path.dirname(path)] + roots:
            header = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(header):
                found.add(header)
                found |= header_includes(header, roots, cache)
                break
    cache[path] = found
    return found


INCLUDES = {}  # a file's headers of the tree, for every target
HEADER_NAMES = {}  # the names a header declares

X11_HEADERS = re.compile(r"^\s*#\s*include\s*<(?:X11/|gdk/gdkx\.h)", re.M)


def uses_x11(path, known={}):
    if path not in known:
        try:
            with open(path, errors="replace") as f:
                known[path] = X11_HEADERS.search(f.read()) is not None
        except OSError:
            known[path] = False
    return known[path]


class Source:
    def __init__(self, path, text, roots, cache, header_names):
        self.path = path
        self.local, self.shared, self.defines, self.directives, self.macros, self.brought = scan(text)
        self.headers = header_includes(path, roots, cache)
        # The X Window System's headers define plain words (None, Status, Bool...) as macros.
        self.macros = self.macros or any(uses_x11(f) for f in [path, *self.headers])
        # The names the headers it includes declare.
        self.visible = set().union(*(header_names(h) for h in self.headers))
        self.kind = path.rsplit(".", 1)[-1]


def batches(paths, size, roots=()):
    """Batches of at most `size` sources, each in the target's order, under the rules above.
    Sources left on their own are not listed."""
    roots = list(roots)
    cache, names_of = INCLUDES, HEADER_NAMES

    def header_names(header):
        if header not in names_of:
            try:
                with open(header, errors="replace") as f:
                    local, shared, _, _, _, _ = scan(f.read())
                names_of[header] = local | shared
            except OSError:
                names_of[header] = set()
        return names_of[header]

    sources = []
    for path in paths:
        if path.endswith((".cpp", ".c")):
            try:
                with open(path, errors="replace") as f:
                    sources.append(Source(path, f.read(), roots, cache, header_names))
            except OSError:
                pass
    declared = set()
    for s in sources:
        for h in s.headers:
            declared |= header_names(h)

    def may_join(s, batch):
        if len(batch["files"]) == size or batch["closed"] or batch["kind"] != s.kind:
            return False
        if not batch["leaks"] <= s.directives:
            return False
        for other in batch["files"]:
            if s.local & (other.local | other.shared) or other.local & s.shared:
                return False
            if (s.defines & other.defines) - declared:
                return False
            # A header declaring a name one of the two keeps local: no other file of the batch
            # may include it.
            if s.local & other.visible or other.local & s.visible:
                return False
            for a, b in ((s, other), (other, s)):
                for name, target in a.brought.items():
                    if b.brought.get(name, target) != target or (name not in b.brought and name in b.local | b.shared):
                        return False
        return True

    open_batches = []
    for s in sources:
        for batch in open_batches:
            if may_join(s, batch):
                break
        else:
            batch = {"files": [], "leaks": set(), "closed": False, "kind": s.kind}
            open_batches.append(batch)
        batch["files"].append(s)
        batch["leaks"] |= s.directives
        if s.macros:
            batch["closed"] = True
    return [[s.path for s in b["files"]] for b in open_batches if len(b["files"]) > 1]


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
