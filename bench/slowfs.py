#!/usr/bin/python3
"""A pass-through file system that makes every request wait, as a network share does.

    /usr/bin/python3 bench/slowfs.py SOURCE MOUNTPOINT [DELAY_MS]

Serves SOURCE read-only at MOUNTPOINT. Every request (lookup, getattr, open, read, readdir, ...)
sleeps DELAY_MS (2 by default) before it is answered; requests that arrive together are served
on several threads and so wait together, as on a share. Reading MOUNTPOINT/.slowfs-counts
(neither counted nor delayed) gives the counts of requests by kind so far as JSON. Unmount with
fusermount -u."""
import collections
import errno
import json
import os
import stat
import sys
import threading
import time

import fusepy

COUNTS_PATH = "/.slowfs-counts"


class SlowPassThrough(fusepy.Operations):
    def __init__(self, root, delay):
        self.root = os.path.realpath(root)
        self.delay = delay
        self.counts = collections.Counter()
        self._lock = threading.Lock()

    def __call__(self, op, *args):
        if args and args[0] == COUNTS_PATH:
            return self._counts_request(op, *args)
        with self._lock:
            self.counts[op] += 1
        time.sleep(self.delay)
        return super().__call__(op, *args)

    def _counts_json(self):
        with self._lock:
            return json.dumps(dict(self.counts)).encode()

    def _counts_request(self, op, path, *args):
        if op == "getattr":
            return {"st_mode": stat.S_IFREG | 0o444, "st_nlink": 1, "st_size": 1 << 20}
        if op == "open":
            return 0
        if op == "read":
            size, offset = args[0], args[1]
            return self._counts_json()[offset:offset + size]
        return 0

    def _full(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def access(self, path, mode):
        if not os.access(self._full(path), mode):
            raise fusepy.FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        st = os.lstat(self._full(path)) if fh is None else os.fstat(fh)
        keys = ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime",
                "st_ctime", "st_ino")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        # NFS and SMB listings carry each entry's type, so a client can tell folders from files
        # without asking about each entry; so does this one.
        entries = [(".", {"st_mode": stat.S_IFDIR}, 0), ("..", {"st_mode": stat.S_IFDIR}, 0)]
        with os.scandir(self._full(path)) as listing:
            for item in listing:
                kind = (stat.S_IFDIR if item.is_dir(follow_symlinks=False) else
                        stat.S_IFLNK if item.is_symlink() else stat.S_IFREG)
                entries.append((item.name, {"st_mode": kind}, 0))
        return entries

    def readlink(self, path):
        return os.readlink(self._full(path))

    def statfs(self, path):
        sv = os.statvfs(self._full(path))
        return {key: getattr(sv, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise fusepy.FuseOSError(errno.EROFS)
        return os.open(self._full(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    delay = float(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 0.002
    ops = SlowPassThrough(sys.argv[1], delay)
    # Names and attributes are cached for a second, as an NFS client caches them; file data
    # is not, so every read is a request as on a share.
    fusepy.FUSE(ops, sys.argv[2], foreground=True, nothreads=False, ro=True, attr_timeout=1,
                entry_timeout=1, negative_timeout=1, direct_io=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
