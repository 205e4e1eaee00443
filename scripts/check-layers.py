#!/usr/bin/env python3
"""Checks that every include under src/ keeps the folder layers.

Each file belongs to a folder (the first element of its path under src/) and is of one kind: core,
self-test (under src/<folder>/selftest/) or GUI (under src/<folder>/gui/, src/platform/qt/ and all of
src/shell/). The rules:

- core order: a core file includes only core files of its own folder or of folders below it;
- no core file includes GUI or self-test code;
- GUI ranks with its folder: a GUI file includes only core and GUI files of its own folder or of
  folders below it, never self-test code;
- a self-test file includes no GUI code and nothing from cli/;
- cli/ is the top: its files (other than its self-test driver) may include anything, and nothing
  outside cli/ includes it.

Both quoted includes with a folder ("document/Project.h") and angle-bracket includes whose first path
element is one of our folders (<document/Project.h>) are read. Prints every offending file and line with
the rule it breaks; exit 1 when there is one."""
import os
import re
import sys

ORDER = ("platform document geometry sketch constraints tools cam nc threed camsetup interchange "
         "generators scripting app canvas workspace shell cli").split()
RANK = {name: i for i, name in enumerate(ORDER)}
TOP = "cli"
INCLUDE = re.compile(r'\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def layer(path):
    """(folder, kind) of a path relative to src/: kind is 'core', 'selftest' or 'gui'."""
    parts = path.split("/")
    kind = "core"
    if "selftest" in parts[1:-1]:
        kind = "selftest"
    elif "gui" in parts[1:-1] or parts[:2] == ["platform", "qt"] or parts[0] == "shell":
        kind = "gui"
    return parts[0], kind


def refusal(source, target):
    """Why a file of layer source may not include a file of layer target; None when it may."""
    (sfolder, skind), (tfolder, tkind) = source, target
    if sfolder == TOP and skind != "selftest":
        return None
    if skind == "selftest":
        if tkind == "gui":
            return "self-test code includes no GUI code"
        if tfolder == TOP and sfolder != TOP:
            return "self-test code includes nothing from cli"
        return None
    if tfolder == TOP:
        return "cli is the top"
    if skind == "core" and tkind != "core":
        return "no core file includes GUI or self-test code"
    if skind == "gui" and tkind == "selftest":
        return "GUI code includes only GUI and core code"
    if RANK[tfolder] > RANK[sfolder]:
        return "GUI ranks with its folder" if skind == "gui" else "core folder order"
    return None


def included(line):
    """The project path an include line names, or None for a system header or a file of the same folder."""
    match = INCLUDE.match(line)
    if not match:
        return None
    quoted, angled = match.groups()
    path = quoted or angled
    if "/" not in path or path.split("/")[0] not in RANK:
        return None
    return path


def problems(root):
    """Every broken include under root, as 'path:line: include (rule)', sorted."""
    found = []
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            source = layer(relative)
            if source[0] not in RANK:
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    target = included(line)
                    rule = target and refusal(source, layer(target))
                    if rule:
                        found.append(f"{relative}:{number}: {line.strip()} ({rule})")
    return sorted(found)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    found = problems(root)
    for problem in found:
        print("layer order broken:", problem)
    print(f"Layer check: {'FAILED, ' + str(len(found)) + ' includes' if found else 'OK'}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
