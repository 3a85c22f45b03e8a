#!/usr/bin/python3
"""Reads a library that lies on a slow share: sonarium-cli scan, TagLib's reader and the plain
single-threaded loop, each over bench/slowfs.py (every request waits DELAY ms).

    /usr/bin/python3 bench/share_bench.py BUILD_DIR [FILES] [DELAY_MS] [RUNS]

BUILD_DIR holds src/app/sonarium-cli, bench/taglib-scan and bench/plain-tag-loop. Prints, for
each reader, the median seconds for the whole tree and the file system requests per file (by
kind), as counted by the pass-through."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fix_bench  # noqa: E402  (its corpus: plain 2.3 tags with padding)


def wait_mounted(mountpoint, process):
    for _ in range(200):
        if os.path.ismount(mountpoint):
            return
        if process.poll() is not None:
            raise RuntimeError("slowfs did not start")
        time.sleep(0.05)
    raise RuntimeError("slowfs did not mount")


def counts_now(mountpoint):
    with open(os.path.join(mountpoint, ".slowfs-counts"), "rb") as f:
        return json.loads(f.read().rstrip(b"\0"))


def main():
    build = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    delay = sys.argv[3] if len(sys.argv) > 3 else "2"
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    here = os.path.dirname(os.path.abspath(__file__))
    readers = (
        ("sonarium-cli scan", [os.path.join(build, "src/app/sonarium-cli"), "scan"]),
        ("TagLib reader", [os.path.join(build, "bench/taglib-scan")]),
        ("plain loop", [os.path.join(build, "bench/plain-tag-loop")]),
    )
    with tempfile.TemporaryDirectory() as work:
        source, mountpoint = os.path.join(work, "source"), os.path.join(work, "share")
        os.makedirs(mountpoint)
        fix_bench.make_corpus(source, count)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_STATE_HOME=os.path.join(work, "state"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"))
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(here, "slowfs.py"), source,
                                   mountpoint, delay])
        try:
            wait_mounted(mountpoint, server)
            print("files: %d, delay: %s ms a request, runs: %d (medians)" % (count, delay, runs))
            for name, command in readers:
                seconds, requests = [], {}
                for _ in range(runs):
                    before = counts_now(mountpoint)
                    start = time.perf_counter()
                    subprocess.run(command + [mountpoint], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, check=False)
                    seconds.append(time.perf_counter() - start)
                    after = counts_now(mountpoint)
                    requests = {k: after.get(k, 0) - before.get(k, 0) for k in after}
                total = sum(requests.values())
                detail = ", ".join("%s %.1f" % (k, v / count)
                                   for k, v in sorted(requests.items(), key=lambda kv: -kv[1]) if v)
                print("%-18s %7.2f s  %5.1f requests a file (%s)" %
                      (name + ":", statistics.median(seconds), total / count, detail))
        finally:
            subprocess.run(["fusermount", "-u", mountpoint], check=False)
            server.wait(timeout=30)


if __name__ == "__main__":
    main()
