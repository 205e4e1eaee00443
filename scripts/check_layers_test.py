#!/usr/bin/env python3
"""Tests of check-layers.py: for each rule, an include it allows and one it refuses, in tiny src trees."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # leaves no cache folder in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check-layers.py")
_spec = importlib.util.spec_from_file_location("check_layers", CHECKER)
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)

CORE_ORDER = "core folder order"
CORE_PLAIN = "no core file includes GUI or self-test code"
GUI_RANK = "GUI ranks with its folder"
GUI_KINDS = "GUI code includes only GUI and core code"
SELFTEST_GUI = "self-test code includes no GUI code"
SELFTEST_CLI = "self-test code includes nothing from cli"
CLI_TOP = "cli is the top"

# One row per rule and case: (what it shows, an allowed (file under src/, include line), a refused one,
# the rule that refuses it).
CASES = [
    ("core files include their own folder and folders below",
     ("document/Project.cpp", '#include "platform/Files.h"'),
     ("document/Project.cpp", '#include "sketch/Fillet.h"'), CORE_ORDER),
    ("app sits below canvas",
     ("app/DocumentSession.cpp", '#include "document/Project.h"'),
     ("app/DocumentSession.cpp", '#include "canvas/CanvasState.h"'), CORE_ORDER),
    ("core files include no GUI code of their own folder",
     ("canvas/CanvasState.cpp", '#include "canvas/CanvasInput.h"'),
     ("canvas/CanvasState.cpp", '#include "canvas/gui/DrawingView.h"'), CORE_PLAIN),
    ("platform/qt is GUI code, platform/headless is core",
     ("platform/Files.cpp", '#include "platform/headless/HeadlessTimers.h"'),
     ("platform/Files.cpp", '#include "platform/qt/QtTimers.h"'), CORE_PLAIN),
    ("shell is all GUI code",
     ("app/DocumentSession.cpp", '#include "app/Links.h"'),
     ("app/DocumentSession.cpp", '#include "shell/AppController.h"'), CORE_PLAIN),
    ("core files include no self-test code; a file of the same folder is not checked",
     ("document/Project.cpp", '#include "Shape.h"'),
     ("document/Project.cpp", '#include "document/selftest/RefusalCheck.h"'), CORE_PLAIN),
    ("GUI code includes core folders at or below its own",
     ("canvas/gui/DrawingView.cpp", '#include "app/DocumentSession.h"'),
     ("canvas/gui/DrawingView.cpp", '#include "workspace/TreeItem.h"'), GUI_RANK),
    ("GUI code includes GUI folders at or below its own",
     ("canvas/gui/DrawingView.cpp", '#include "platform/qt/LocTranslator.h"'),
     ("canvas/gui/DrawingView.cpp", '#include "workspace/gui/ProjectTreeView.h"'), GUI_RANK),
    ("shell ranks above workspace",
     ("shell/AppController.cpp", '#include "workspace/gui/ProjectTreeView.h"'),
     ("workspace/gui/ProjectTreeView.cpp", '#include "shell/AppController.h"'), GUI_RANK),
    ("platform/qt ranks with platform",
     ("platform/qt/QtDialogs.cpp", '#include "platform/Loc.h"'),
     ("platform/qt/QtDialogs.cpp", '#include "document/Project.h"'), GUI_RANK),
    ("GUI code includes no self-test code",
     ("canvas/gui/DraftingBar.cpp", '#include "canvas/DraftingCommands.h"'),
     ("canvas/gui/DraftingBar.cpp", '#include "canvas/selftest/CanvasSelfTests.h"'), GUI_KINDS),
    ("self-test suites include any core folder, but no GUI code",
     ("canvas/selftest/CameraSelfTest.cpp", '#include "workspace/TreeItem.h"'),
     ("canvas/selftest/CameraSelfTest.cpp", '#include "canvas/gui/DrawingView.h"'), SELFTEST_GUI),
    ("the self-test driver in cli includes no GUI code either",
     ("cli/selftest/SelfTest.cpp", '#include "cli/selftest/SelfTestBuiltIn.h"'),
     ("cli/selftest/SelfTest.cpp", '#include "shell/GuiStart.h"'), SELFTEST_GUI),
    ("self-test suites include nothing from cli; the driver in cli does",
     ("cli/selftest/SelfTestRegistry.cpp", '#include "cli/selftest/SelfTest.h"'),
     ("cam/selftest/CAMLeadSelfTest.cpp", '#include "cli/selftest/SelfTest.h"'), SELFTEST_CLI),
    ("cli includes anything, GUI code does not include cli",
     ("cli/main.cpp", '#include "shell/GuiStart.h"'),
     ("shell/GuiStart.cpp", '#include "cli/CommandLine.h"'), CLI_TOP),
    ("cli includes its self-test driver, core code does not include cli",
     ("cli/CommandLine.cpp", '#include "cli/selftest/SelfTest.h"'),
     ("scripting/ScriptAPI.cpp", '#include "cli/ScriptMode.h"'), CLI_TOP),
    ("angle brackets are read when they name one of our folders",
     ("platform/Files.cpp", "#include <nlohmann/json.hpp>"),
     ("platform/Files.cpp", "#include <document/Project.h>"), CORE_ORDER),
    ("angle brackets with spaces and no space before the name",
     ("document/Project.cpp", "#include <platform/CAMError.h>"),
     ("platform/Files.cpp", "  #  include<canvas/gui/DrawingView.h>"), CORE_PLAIN),
]


def write_tree(root, files):
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_each_rule_allows_and_refuses(self):
        for shows, (source, line), (refused_source, refused_line), rule in CASES:
            with self.subTest(shows), tempfile.TemporaryDirectory() as root:
                write_tree(root, {source: f"// A file.\n{line}\n"})
                self.assertEqual(check_layers.problems(root), [])
            with self.subTest(shows), tempfile.TemporaryDirectory() as root:
                write_tree(root, {refused_source: f"// A file.\n{refused_line}\n"})
                self.assertEqual(check_layers.problems(root),
                                 [f"{refused_source}:2: {refused_line.strip()} ({rule})"])

    def test_command_reports_every_broken_include_and_fails(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {
                "document/Project.h": '// A file.\n#include "platform/Files.h"\n',
                "document/Notes.txt": '#include "canvas/CanvasState.h"\n',
            })
            ok = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
            self.assertEqual((ok.returncode, ok.stdout), (0, "Layer check: OK\n"))

            write_tree(root, {
                "platform/Files.cpp": '#include "canvas/CanvasState.h"\n#include "cli/CommandLine.h"\n',
                "nc/selftest/PostSelfTest.cpp": '#include "canvas/gui/DrawingView.h"\n',
            })
            broken = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
            self.assertEqual(broken.returncode, 1)
            self.assertEqual(broken.stdout.splitlines(), [
                f'layer order broken: nc/selftest/PostSelfTest.cpp:1: #include "canvas/gui/DrawingView.h" ({SELFTEST_GUI})',
                f'layer order broken: platform/Files.cpp:1: #include "canvas/CanvasState.h" ({CORE_ORDER})',
                f'layer order broken: platform/Files.cpp:2: #include "cli/CommandLine.h" ({CLI_TOP})',
                "Layer check: FAILED, 3 includes",
            ])


if __name__ == "__main__":
    unittest.main()
