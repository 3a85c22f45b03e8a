#!/usr/bin/env python3
"""Fails when a function runs over 80 lines or a source file over 700.

Data tables (the .inc files, the fixed ID3 tables) may be longer: a table split in two reads
worse than one. A function is measured from the first line of its signature to its closing
brace; lambdas count towards the function that holds them.
"""
import bisect
import os
import re
import sys

MAX_FUNCTION = 80
MAX_FILE = 700
TABLES = {"src/core/id3/ID3Tables.cpp"}
SOURCES = (".cpp", ".h", ".py")
FOLDERS = ("src", "tests", "bench", "fuzz", "scripts")

CONTAINER = re.compile(r"\b(namespace|class|struct|union|enum)\b[^()]*$")
CONTROL = re.compile(r"^(if|for|while|switch|catch|do|else|try)\b")


def code_only(text):
    """The text with comments, strings and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            open_paren = text.find("(", i)
            delimiter = text[i + 2:open_paren]
            j = text.find(")" + delimiter + '"', open_paren)
            j = n if j < 0 else j + len(delimiter) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def long_functions(text):
    """(first line, lines, signature) of every function longer than the limit."""
    code = code_only(text)
    newlines = [i for i, c in enumerate(code) if c == "\n"]

    def line_at(position):
        return bisect.bisect_left(newlines, position) + 1

    found = []
    stack = []  # per open brace: "container", "function" or "block"
    statement_start = 0  # where the text before the next brace begins
    start, signature = 0, ""
    for i, c in enumerate(code):
        if c not in ";{}":
            continue
        in_function = "function" in stack
        if c == "{":
            lead = code[statement_start:i]
            before = " ".join(lead.split())
            if in_function:
                kind = "block"
            elif CONTAINER.search(before) or before.startswith("extern"):
                kind = "container"
            elif ")" in before and not before.endswith("=") and not CONTROL.match(before):
                kind = "function"
                start = line_at(statement_start + len(lead) - len(lead.lstrip()))
                signature = before[:100]
            else:
                kind = "block"
            stack.append(kind)
        elif c == "}":
            kind = stack.pop() if stack else "block"
            if kind == "function":
                length = line_at(i) - start + 1
                if length > MAX_FUNCTION:
                    found.append((start, length, signature))
        if not in_function or c == "}":
            statement_start = i + 1
    return found


def check(root):
    faults = []
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                relative = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as source:
                    text = source.read()
                lines = text.count("\n")
                if lines > MAX_FILE and relative not in TABLES:
                    faults.append(f"{relative}: {lines} lines (at most {MAX_FILE})")
                if name.endswith(".py"):
                    continue
                for first, length, signature in long_functions(text):
                    faults.append(f"{relative}:{first}: {signature}: {length} lines "
                                  f"(at most {MAX_FUNCTION})")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
