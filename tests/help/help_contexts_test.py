#!/usr/bin/env python3
"""Every help context the program asks for has its section in the shipped help book.

The contexts are found where the program names them: each numbered dialog template of the
language resources (its help is 0x20000 plus the number), the literal contexts handed to the
help calls, "0x20000 + number" and "0x20000 + kTemplate" sums, and the help-context constants.
Usage: help_contexts_test.py <source tree>
"""
import glob
import os
import re
import sys

HELP_BASE = 0x20000
CALLS = (r"ShowHelp|showHelp|AskForHelp|AskForVariableHelp|ShowVNetHelp|ShowComponentDialogHelp|"
         r"ShowDebugWindowHelp|BindComponentDialogHelp|BindDebugWindowHelp")
NUMBER = r"(0x[0-9A-Fa-f]+|\d+)"
SUM = re.compile(r"0x20000\s*\+\s*(?:" + NUMBER + r"|(?:\w+::)?(kTemplate\w*))\b")
CALL = re.compile(r"\b(?:" + CALLS + r")\s*\(\s*(?:\*this\s*,\s*)?" + NUMBER + r"\s*[,)]")
CONSTANT = re.compile(r"\b(kHelp(?:Context|Topic)\w*|k\w+HelpContext)\s*=\s*" + NUMBER + r"\b")
TEMPLATE = re.compile(r"\b(kTemplate\w*)\s*=\s*(\d+)\b")
FOLDERS = ("app", "document", "editor", "explorer", "targets", "components", "vnet", "documenter")


def templates_of(path):
    """kTemplate constants of the file and of the header beside it."""
    found = {}
    stem = os.path.splitext(path)[0]
    for candidate in (path, stem + ".h"):
        if os.path.exists(candidate):
            with open(candidate, encoding="utf-8", errors="replace") as f:
                for name, value in TEMPLATE.findall(f.read()):
                    found.setdefault(name, int(value))
    return found


def contexts_in_sources(root):
    contexts = {}
    unresolved = []
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.read().split("\n")
                local = None
                for number, line in enumerate(lines, 1):
                    where = "%s:%d" % (os.path.relpath(path, root), number)
                    for literal, constant in SUM.findall(line):
                        if literal:
                            contexts.setdefault(HELP_BASE + int(literal, 0), where)
                            continue
                        if local is None:
                            local = templates_of(path)
                        if constant in local:
                            contexts.setdefault(HELP_BASE + local[constant], where)
                        else:
                            unresolved.append(where)
                    for literal in CALL.findall(line):
                        value = int(literal, 0)
                        # Data 0 goes with the contents, index and search commands.
                        if value != 0:
                            contexts.setdefault(value, where)
                    for _, literal in CONSTANT.findall(line):
                        contexts.setdefault(int(literal, 0), where)
    return contexts, unresolved


def contexts_of_templates(root):
    contexts = {}
    for path in glob.glob(os.path.join(root, "resources", "lang", "*", "dialogs-*.xrc")):
        with open(path, encoding="utf-8") as f:
            for number in re.findall(r'<object class="wxDialog" name="(?:cmd)?(\d+)"', f.read()):
                contexts.setdefault(HELP_BASE + int(number), os.path.relpath(path, root) + " template " + number)
    return contexts


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    with open(os.path.join(root, "resources", "help", "QuorEN.html"), encoding="utf-8") as f:
        book = f.read()
    sections = {int(n) for n in re.findall(r'id="context-(\d+)"', book)}
    contexts, unresolved = contexts_in_sources(root)
    for context, where in contexts_of_templates(root).items():
        contexts.setdefault(context, where)
    failures = ["%s: a template sum whose kTemplate is not found" % w for w in unresolved]
    for context, where in sorted(contexts.items()):
        if context not in sections:
            failures.append("%s: help context %d (0x%X) has no section in the help book" % (where, context, context))
    if 'id="contents"' not in book:
        failures.append("the help book has no contents")
    if len(contexts) < 40:
        failures.append("only %d help contexts were found: the search of the sources is broken" % len(contexts))
    for line in failures:
        print(line)
    print("%d help contexts, %d sections" % (len(contexts), len(sections)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
