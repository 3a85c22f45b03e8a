#!/usr/bin/python3
"""Times `sonarium-cli fix` over 10,000 mismatching files (rename and in-place tag rewrite)
against mutagen saving the same values in place on a copy of the same corpus.

    /usr/bin/python3 bench/fix_bench.py build/src/app/sonarium-cli [FILES] [RUNS]

Prints files per second (wall clock and per CPU second of the child) for both and the ratio,
as medians of RUNS runs, each on a fresh copy of the corpus."""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def syncsafe(v):
    return bytes([(v >> 21) & 0x7F, (v >> 14) & 0x7F, (v >> 7) & 0x7F, v & 0x7F])


def frame(fid, text):
    body = b"\0" + text
    return fid + len(body).to_bytes(4, "big") + b"\0\0" + body


AUDIO = (b"\xff\xfb\x90\x00" + b"\0" * 413) * 60


def make_corpus(root, count):
    for n in range(count):
        folder = os.path.join(root, "Artist %d" % (n // 100), "Album %d" % (n // 10))
        os.makedirs(folder, exist_ok=True)
        frames = (frame(b"TPE1", b"Artist %d" % (n // 100)) + frame(b"TIT2", b"title number %d" % n) +
                  frame(b"TALB", b"Album %d" % (n // 10)) + frame(b"TRCK", b"%d/10" % (n % 10 + 1)) +
                  frame(b"TYER", b"2001") + frame(b"TCON", b"(17)"))
        body = frames + b"\0" * 1024  # room for the rewrite in place
        with open(os.path.join(folder, "file %d.mp3" % n), "wb") as f:
            f.write(b"ID3\x03\0\0" + syncsafe(len(body)) + body + AUDIO)


MUTAGEN = r'''
import os, sys
from mutagen.id3 import ID3, TIT2
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        path = os.path.join(folder, name)
        tag = ID3(path)
        tag["TIT2"] = TIT2(encoding=0, text=str(tag["TIT2"].text[0]).title())
        tag.save(path, v2_version=3, padding=lambda info: info.padding)
'''


def timed(command, env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def compare(ours_command, label, mutagen_script):
    """Runs ours_command + [copy] and mutagen_script on fresh copies of the corpus, RUNS times
    each, and prints files per second of both and the ratio."""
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
                    ("ours", [cli] + ours_command, ours),
                    ("mutagen", ["/usr/bin/python3", "-c", mutagen_script], theirs)):
                copy = os.path.join(work, name)
                shutil.rmtree(copy, ignore_errors=True)
                shutil.copytree(corpus, copy)
                results.append(timed(command + [copy], env))
        width = len(label) + 1
        for name, results in ((label, ours), ("mutagen save", theirs)):
            wall = statistics.median(count / w for w, _ in results)
            cpu = statistics.median(count / c for _, c in results)
            print("%-*s %8.0f files/s  %8.0f files/CPU-s" % (width, name + ":", wall, cpu))
        ratio_wall = statistics.median(count / w for w, _ in ours) / statistics.median(count / w for w, _ in theirs)
        ratio_cpu = statistics.median(count / c for _, c in ours) / statistics.median(count / c for _, c in theirs)
        print("files: %d, runs: %d (medians); ratio sonarium/mutagen: %.2f wall, %.2f CPU" %
              (count, runs, ratio_wall, ratio_cpu))


def main():
    compare(["fix", "--mode", "expanded", "--format-title"], "sonarium-cli fix", MUTAGEN)


if __name__ == "__main__":
    main()
