#!/usr/bin/python3
"""Times `sonarium-cli edit --set-genre` over 10,000 files (read the list, then one genre
written into each tag in place) against mutagen setting the same genre on a copy of the same
corpus.

    /usr/bin/python3 bench/edit_bench.py build/src/app/sonarium-cli [FILES] [RUNS]

Prints files per second (wall clock and per CPU second of the child) for both and the ratio,
as medians of RUNS runs, each on a fresh copy of the corpus."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fix_bench import compare  # noqa: E402

MUTAGEN = r'''
import os, sys
from mutagen.id3 import ID3, TCON
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        path = os.path.join(folder, name)
        tag = ID3(path)
        genres = tag["TCON"].text if "TCON" in tag else []
        tag["TCON"] = TCON(encoding=0, text=["Blues"] + list(genres[1:]))
        tag.save(path, v2_version=3, padding=lambda info: info.padding)
'''


def main():
    compare(["edit", "--set-genre", "Blues"], "sonarium-cli edit", MUTAGEN)


if __name__ == "__main__":
    main()
