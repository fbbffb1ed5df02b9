#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own, or declares a class
that a layer above its own defines.

The libraries form one chain (platform <- support <- targets <- core <- document <- ...);
a lower layer reaches a higher one only through an interface its caller hands it. Each
folder may include the folders listed for it below. Window code lives in ui/ subfolders:
only window code (and the application) includes a ui/ header. A forward declaration
("class X;") names the class of a layer as an include of its header would.
"""
import os
import re
import sys

BASE = {"platform"}
SUPPORT = BASE | {"support"}
FRAMEWORK = SUPPORT | {"controls/framework"}
TARGETS = SUPPORT | {"targets"}
CORE = TARGETS | {"engine", "model"}
DOCUMENT = CORE | FRAMEWORK | {"document", "components/host"}
VIEWS = DOCUMENT | {"editor", "explorer"}

ALLOWED = {
    "platform": BASE,
    "support": SUPPORT,
    "controls/framework": FRAMEWORK,
    "targets": TARGETS,
    "engine": CORE,
    "model": CORE,
    "document": DOCUMENT,
    "components/host": DOCUMENT,
    "editor": DOCUMENT | {"editor"},
    "explorer": DOCUMENT | {"explorer"},
    "vnet": TARGETS | {"vnet"},
    "programmer": SUPPORT | {"programmer"},
    "tools": DOCUMENT | {"tools"},
    "documenter": VIEWS | {"documenter"},
    "app": VIEWS | {"app", "vnet", "documenter"},
}
# Folders whose code may include anything: tests, fuzz targets, benchmarks.
FREE = {"tests", "fuzz", "bench", "cmake"}
SOURCE_EXT = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FORWARD = re.compile(r'^\s*(?:class|struct)\s+(\w+)\s*;')
DEFINITION = re.compile(r'^\s*(?:class|struct)\s+(?:\w+_API\s+)?(\w+)\s*(?:final\s*)?(?::[^;{]*)?\{')


def layer_of(path):
    """The layer a source path or include path belongs to, and whether it is window code."""
    parts = path.replace("\\", "/").split("/")
    ui = "ui" in parts[:-1]
    if parts[0] in ("controls", "components") and len(parts) > 2:
        name = parts[0] + "/" + parts[1]
        if parts[0] == "controls" and parts[1] != "framework":
            name = "controls/" + parts[1]
        return name, ui
    return parts[0], ui


def allowed_for(layer):
    if layer.startswith("controls/") and layer != "controls/framework":
        return FRAMEWORK | {layer}
    return ALLOWED.get(layer)


def sources(root):
    """The checked source files, as paths relative to root, with their layer."""
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if not d.startswith(".") and not d.startswith("build")]
            continue
        for name in sorted(filenames):
            if not name.endswith(SOURCE_EXT):
                continue
            rel = os.path.join(rel_dir, name).replace(os.sep, "/")
            layer, is_ui = layer_of(rel)
            if layer in FREE or layer == "resources":
                continue
            yield rel, layer, is_ui


def read_lines(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def class_layers(root):
    """Each class defined at file level in a header: the layers (and window code or not) that
    define a class of that name."""
    defined = {}
    for rel, layer, is_ui in sources(root):
        if not rel.endswith((".h", ".hpp")):
            continue
        for line in read_lines(root, rel):
            m = DEFINITION.match(line)
            if m and not line.startswith((" ", "\t")):
                defined.setdefault(m.group(1), set()).add((layer, is_ui))
    return defined


def main(root):
    faults = []
    defined = class_layers(root)
    for rel, layer, is_ui in sources(root):
        allowed = allowed_for(layer)
        if allowed is None:
            faults.append(f"{rel}: folder {layer} has no place in the layer table")
            continue
        for number, line in enumerate(read_lines(root, rel), 1):
            d = FORWARD.match(line)
            if d and d.group(1) in defined:
                owners = defined[d.group(1)]
                # A name that a reachable layer defines (too) is not a fault.
                if not any(o in allowed or o == layer for o, _ in owners):
                    owner = sorted(o for o, _ in owners)[0]
                    faults.append(f"{rel}:{number}: {layer} may not declare class {d.group(1)} of {owner}")
                elif not is_ui and layer != "app" and all(u for _, u in owners):
                    faults.append(f"{rel}:{number}: logic code may not declare window class {d.group(1)}")
                continue
            m = INCLUDE.match(line)
            if not m or "/" not in m.group(1):
                continue
            target, target_ui = layer_of(m.group(1))
            if not os.path.exists(os.path.join(root, target)):
                continue  # a system or generated header
            if target not in allowed and target != layer:
                faults.append(f"{rel}:{number}: {layer} may not include {m.group(1)}")
            elif target_ui and not is_ui and layer != "app":
                faults.append(f"{rel}:{number}: logic code may not include window code {m.group(1)}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
