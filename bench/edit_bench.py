#!/usr/bin/python3
"""Times `sonarium-cli edit --set-genre` over 10,000 files (read the list, then one genre
written into each tag in place) against mutagen setting the same genre on a copy of the same
corpus.

    /usr/bin/python3 bench/edit_bench.py build/src/app/sonarium-cli [FILES] [RUNS]

Prints files per second (wall clock and per CPU second of the child) for both and the ratio,
as medians of RUNS runs, each on a fresh copy of the corpus."""
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fix_bench import make_corpus, timed  # noqa: E402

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
    cli = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    with tempfile.TemporaryDirectory() as work:
        corpus = os.path.join(work, "corpus")
        make_corpus(corpus, count)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"), XDG_STATE_HOME=os.path.join(work, "state"))
        ours, theirs = [], []
        for _ in range(runs):
            for name, command, results in (
                    ("ours", [cli, "edit", "--set-genre", "Blues"], ours),
                    ("mutagen", ["/usr/bin/python3", "-c", MUTAGEN], theirs)):
                copy = os.path.join(work, name)
                shutil.rmtree(copy, ignore_errors=True)
                shutil.copytree(corpus, copy)
                results.append(timed(command + [copy], env))
        for label, results in (("sonarium-cli edit", ours), ("mutagen save", theirs)):
            wall = statistics.median(count / w for w, _ in results)
            cpu = statistics.median(count / c for _, c in results)
            print("%-18s %8.0f files/s  %8.0f files/CPU-s" % (label + ":", wall, cpu))
        ratio_wall = statistics.median(count / w for w, _ in ours) / statistics.median(count / w for w, _ in theirs)
        ratio_cpu = statistics.median(count / c for _, c in ours) / statistics.median(count / c for _, c in theirs)
        print("files: %d, runs: %d (medians); ratio sonarium/mutagen: %.2f wall, %.2f CPU" %
              (count, runs, ratio_wall, ratio_cpu))


if __name__ == "__main__":
    main()
