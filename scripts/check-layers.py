#!/usr/bin/env python3
"""Checks that every include under src/ keeps the folder layer order.

A folder includes only itself and folders below it. The self-test suites (src/<folder>/selftest/) form
one layer above the whole core: they may include any core folder and any other suite folder, but no
core file includes them. cli/ (the command-line modes and main) sits on top of all of them. GUI code (src/<folder>/gui/ and src/platform/qt/) may include any core folder;
no core file and no suite includes it. cli/ is the top. Prints every offending file and line; exit 1
when there is one."""
import os
import re
import sys

ORDER = ("platform document geometry sketch constraints tools cam nc threed camsetup interchange "
         "generators scripting app canvas workspace shell cli").split()
RANK = {name: i for i, name in enumerate(ORDER)}
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def layer(path):
    """(folder, kind) of a path relative to src/: kind is 'core', 'selftest' or 'gui'."""
    parts = path.split("/")
    kind = "core"
    if "selftest" in parts[1:-1]:
        kind = "selftest"
    elif "gui" in parts[1:-1] or parts[:2] == ["platform", "qt"] or parts[0] == "shell":
        kind = "gui"
    return parts[0], kind


def allowed(source, target):
    (sfolder, skind), (tfolder, tkind) = source, target
    if tfolder not in RANK or sfolder not in RANK or sfolder == "cli":
        return True
    if skind == "core" and tkind != "core":
        return False
    if skind == "selftest" and tkind == "gui":
        return False
    if skind != "core" and tkind == "core":
        return tfolder != "cli" or sfolder == "cli"
    if skind != "core":
        return True
    return RANK[tfolder] <= RANK[sfolder]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    problems = []
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            source = layer(relative)
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if match and "/" in match.group(1) and not allowed(source, layer(match.group(1))):
                        problems.append(f"{relative}:{number}: {line.strip()}")
    for problem in sorted(problems):
        print("layer order broken:", problem)
    print(f"Layer check: {'FAILED, ' + str(len(problems)) + ' includes' if problems else 'OK'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
