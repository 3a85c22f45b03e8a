#!/usr/bin/env python3
"""The layer check passes on the tree and fails on a tree with one include against the layers."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check_layers.py")
SOURCE = os.path.join(HERE, "..", "..", "src")


def run(src):
    return subprocess.run([sys.executable, SCRIPT, src], capture_output=True, text=True)


def tree(files):
    root = tempfile.TemporaryDirectory()
    for name, text in files.items():
        path = os.path.join(root.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)
    return root


class LayerCheck(unittest.TestCase):
    def test_the_tree_keeps_its_layers(self):
        result = run(SOURCE)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_an_include_of_a_folder_above_fails(self):
        cases = [
            ("core/components/Match.h", '#include "editing/Fix.h"\n', "core/editing"),
            ("core/id3/Tag.cpp", '#include "catalogue/Rows.h"\n', "core/catalogue"),
            ("core/application/Core.cpp", '#include "update/Client.h"\n', "core/update"),
            ("core/export/Csv.cpp", '#include "tools/Run.h"\n', "core/tools"),
            ("gui/dialogs/Box.cpp", '#include "mainwindow/Window.h"\n', "gui/mainwindow"),
            ("core/catalogue/Rows.cpp", '#include "prompts/QtPrompt.h"\n', None),
        ]
        for including, text, above in cases:
            with self.subTest(including=including):
                files = {
                    "core/editing/Fix.h": "",
                    "core/catalogue/Rows.h": "",
                    "core/update/Client.h": "",
                    "core/tools/Run.h": "",
                    "gui/mainwindow/Window.h": "",
                    "gui/prompts/QtPrompt.h": "",
                    including: text,
                }
                with tree(files) as src:
                    result = run(src)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(including.replace("/", os.sep), result.stdout)
                if above:
                    self.assertIn("of " + above, result.stdout)

    def test_includes_of_lower_folders_and_of_its_own_pass(self):
        files = {
            "core/components/Match.h": "",
            "core/id3/Tag.h": '#include "components/Match.h"\n#include "Local.h"\n',
            "core/id3/Local.h": "",
            "core/editing/Fix.cpp": '#include "id3/Tag.h"\n#include <QString>\n',
            "app/sonarium/main.cpp": '#include "editing/Fix.h"\n#include "SonariumVersion.h"\n',
            "core/editing/Fix.h": "",
        }
        with tree(files) as src:
            result = run(src)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_files_that_include_one_another_fail(self):
        cases = [
            # Each source includes the other's header.
            ({"core/editing/Fix.h": "", "core/editing/Fix.cpp": '#include "editing/Frames.h"\n',
              "core/editing/Frames.h": "", "core/editing/Frames.cpp": '#include "Fix.h"\n'},
             "core/editing/Fix <-> core/editing/Frames"),
            # A longer way round, through headers only.
            ({"core/id3/A.h": '#include "B.h"\n', "core/id3/B.h": '#include "id3/C.h"\n',
              "core/id3/C.h": "", "core/id3/C.cpp": '#include "A.h"\n'},
             "core/id3/A <-> core/id3/B <-> core/id3/C"),
        ]
        for files, circle in cases:
            with self.subTest(circle=circle), tree(files) as src:
                result = run(src)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(circle, result.stdout)

    def test_a_unit_including_its_own_header_and_a_chain_pass(self):
        files = {
            "core/id3/Frame.h": "",
            "core/id3/Frame.cpp": '#include "id3/Frame.h"\n',
            "core/id3/Tag.h": '#include "Frame.h"\n',
            "core/id3/Tag.cpp": '#include "Tag.h"\n#include "id3/Frame.h"\n',
        }
        with tree(files) as src:
            result = run(src)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
