#!/usr/bin/env python3
"""The size check finds long functions and files, and lets shorter ones and tables be."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check_sizes.py")
ROOT = os.path.join(HERE, "..", "..")


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


def function(name, lines, body="  ++n;\n"):
    """A function of `lines` lines (give a multiple of the body's lines plus 3)."""
    repeat = (lines - 3) // body.count("\n")
    return f"int {name}(int n) {{\n" + body * repeat + "  return n;\n}\n"


def check_tree(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
        return run(root)


class SizeCheck(unittest.TestCase):
    def test_the_tree_keeps_its_sizes(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_long_functions_and_files_fail(self):
        cases = [
            ("src/core/A.cpp", function("Long", 81), "src/core/A.cpp:1: int Long(int n): 81 lines"),
            ("src/core/B.cpp", "namespace x {\nclass C {\n  void M() {\n" + "    f();\n" * 80 +
             "  }\n};\n}\n", "void M(): 82 lines"),
            ("tests/C.cpp", "TEST(A, B) {\n  auto f = [] {\n" + "    g();\n" * 78 + "  };\n}\n",
             "TEST(A, B): 82 lines"),
            # Braces in strings and comments are not code: counted, they would end it early.
            ("src/core/E.cpp", function("Quoted", 81).replace("++n;", "f(\"}\", '}'); /* } */ // }", 1),
             "int Quoted(int n): 81 lines"),
            ("src/core/D.cpp", "// x\n" * 701, "src/core/D.cpp: 701 lines"),
            ("scripts/e.py", "x = 1\n" * 701, "scripts/e.py: 701 lines"),
        ]
        for name, text, fault in cases:
            with self.subTest(name=name):
                result = check_tree({name: text})
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(fault, result.stdout)

    def test_shorter_code_and_tables_pass(self):
        files = {
            "src/core/A.cpp": function("Fits", 80) + "struct S {\n" + "  int a;\n" * 90 + "};\n",
            "src/core/id3/ID3Tables.cpp": "// x\n" * 900,
            "src/core/id3/Genres.inc": "{1},\n" * 900,
        }
        result = check_tree(files)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
