#!/usr/bin/python3
"""Fixed-point trial: a library as several taggers leave it (artist and album trees, a dump
folder, names that begin with digits, an over-long title, a track "A1", ID3v1-only files,
covers, relative and absolute playlists) is fixed by `sonarium-cli` in each naming mode, then
fixed again. The second fix must change no byte, no name and no time and record nothing; every
playlist line must name a file after the fix, and after Undo every playlist must hold the bytes
it held before.

    /usr/bin/python3 fixed_point_trial.py SONARIUM_CLI"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

from mutagen.id3 import APIC, COMM, ID3, TALB, TIT2, TPE1, TRCK, TYER

from fidelity_cases import own_folders, sine_audio


def naming_modes(cli):
    """The naming modes sonarium-cli offers, as its help lists them."""
    text = subprocess.run([cli, "--help"], capture_output=True, text=True, check=True).stdout
    return re.search(r"--mode (\S+)", text).group(1).split("|")


LONG_TITLE = "An Extraordinarily Long Title " * 12  # about 360 characters


def run(command, env=None, check=True):
    result = subprocess.run(command, capture_output=True, env=env)
    if check and result.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (" ".join(command[:2]), result.returncode,
                                                 result.stderr.decode(errors="replace")))
    return result


def v1block(title, artist, album, year, track, genre):
    def field(text, width):
        return text.encode("latin-1")[:width].ljust(width, b"\0")
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) +
            field("", 28) + b"\0" + bytes([track, genre]))


def by_mutagen(version, artist, title, album="", track="", year="", cover=False, comment=""):
    def make(path, audio):
        with open(path, "wb") as f:
            f.write(audio)
        tag = ID3()
        tag.add(TPE1(encoding=3 if version == 4 else 1, text=[artist]))
        tag.add(TIT2(encoding=3 if version == 4 else 1, text=[title]))
        if album:
            tag.add(TALB(encoding=0, text=[album]))
        if track:
            tag.add(TRCK(encoding=0, text=[track]))
        if year:
            tag.add(TYER(encoding=0, text=[year]))
        if comment:
            tag.add(COMM(encoding=0, lang="eng", desc="", text=[comment]))
        if cover:
            tag.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=b"\xff\xd8jpeg"))
        tag.save(path, v2_version=version)
    return make


def by_ffmpeg(artist, title, album="", track=""):
    def make(path, audio):
        source = path + ".src.mp3"
        with open(source, "wb") as f:
            f.write(audio)
        command = ["ffmpeg", "-v", "error", "-y", "-i", source, "-c", "copy", "-map_metadata",
                   "-1", "-id3v2_version", "3", "-write_xing", "0",
                   "-metadata", "artist=" + artist, "-metadata", "title=" + title]
        if album:
            command += ["-metadata", "album=" + album]
        if track:
            command += ["-metadata", "track=" + track]
        run(command + [path])
        os.remove(source)
    return make


def by_v1_only(artist, title, album="", track=0):
    def make(path, audio):
        with open(path, "wb") as f:
            f.write(audio + v1block(title, artist, album, "1999", track, 17))
    return make


# (relative path, maker): the library before any fix.
LIBRARY = [
    ("Prince - 1999/1999.mp3", by_mutagen(3, "Prince", "1999", "1999", year="1982")),
    ("Prince - 1999/Little Red Corvette.mp3",
     by_mutagen(4, "Prince", "Little Red Corvette", "1999", "2")),
    ("50 Cent/Get Rich/50 Cent - Get Rich - In da Club.mp3",
     by_ffmpeg("50 Cent", "In da Club", "Get Rich")),
    ("10cc/10cc - The Things We Do for Love.mp3", by_mutagen(3, "10cc", "The Things We Do for Love")),
    ("3 Doors Down - Away/Kryptonite.mp3", by_mutagen(3, "3 Doors Down", "Kryptonite", "Away")),
    ("dump/12 Bars.mp3", by_mutagen(3, "Band", "12 Bars")),
    ("dump/05 - numbered.mp3", by_v1_only("Old Tagger", "Numbered", "Oldies", 5)),
    ("dump/v1only.mp3", by_v1_only("Björk", "Jóga", "Homogenic")),
    ("dump/vinyl side.mp3", by_mutagen(3, "DJ", "Side A Opener", "Vinyl", "A1")),
    ("dump/long.mp3", by_mutagen(4, "Long Winded", LONG_TITLE, "Epic")),
    ("dump/covered.mp3", by_mutagen(3, "Covered", "Picture", "Art", "3", cover=True,
                                    comment="a comment")),
    ("Queen/Greatest Hits/track01.mp3", by_ffmpeg("Queen", "Bohemian Rhapsody", "Greatest Hits", "1")),
    # Two files whose names collide: the second keeps its own.
    ("dump/clash one.mp3", by_mutagen(3, "Twins", "Same")),
    ("dump/clash two.mp3", by_mutagen(3, "Twins", "Same")),
]
COVERS = ["Queen/Greatest Hits/Cover.jpg", "Prince - 1999/Folder.jpg"]


def make_library(root, audio):
    for relative, make in LIBRARY:
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        make(path, audio)
    for relative in COVERS:
        with open(os.path.join(root, relative), "wb") as f:
            f.write(b"\xff\xd8\xff\xe0cover")
    songs = [relative for relative, _ in LIBRARY]
    # Relative, CR LF, extended, at the top; absolute, LF, in a subfolder; one beside its songs.
    lines = ["#EXTM3U"]
    for song in songs:
        lines += ["#EXTINF:1,x - y", song]
    write(os.path.join(root, "all.m3u"), "\r\n".join(lines) + "\r\n")
    write(os.path.join(root, "lists", "absolute.m3u8"),
          "\n".join(os.path.join(root, song) for song in songs) + "\n")
    write(os.path.join(root, "dump", "dump.m3u"),
          "".join("./" + os.path.basename(s) + "\r\n" for s in songs if s.startswith("dump/")))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode("utf-8"))


def snapshot(root):
    """Every file below root: its digest and modification time, by relative name."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                digest = hashlib.sha1(f.read()).hexdigest()
            files[os.path.relpath(path, root)] = (digest, os.stat(path).st_mtime_ns)
    return files


def playlists(root):
    return {name: open(os.path.join(root, name), "rb").read()
            for name in snapshot(root) if name.endswith((".m3u", ".m3u8"))}


def dead_lines(root):
    dead = []
    for name, data in playlists(root).items():
        folder = os.path.dirname(os.path.join(root, name))
        for line in data.decode("utf-8").splitlines():
            if line and not line.startswith("#") and not os.path.isfile(os.path.join(folder, line)):
                dead.append("%s: %s" % (name, line))
    return dead


def commands(cli, env):
    return run([cli, "undo", "--list"], env).stdout.decode().splitlines()


def differences(before, after):
    names = sorted(set(before) | set(after))
    return ["%s: %s -> %s" % (n, before.get(n), after.get(n)) for n in names
            if before.get(n) != after.get(n)]


def trial(cli, env, work, audio, mode):
    """The breakages of one naming mode, as (check, details)."""
    root = os.path.join(work, mode)
    make_library(root, audio)
    lists_before = playlists(root)
    breakages = []
    fix = [cli, "fix", "--mode", mode, root]
    run(fix, env, check=False)
    dead = dead_lines(root)
    if dead:
        breakages.append(("playlists-resolve", dead))
    # Undo right after the fix: a second fix that recorded a command would be the one undone.
    run([cli, "undo"], env, check=False)
    restored = playlists(root)
    if restored != lists_before:
        breakages.append(("undo-gives-playlists-back",
                          [n for n in lists_before if restored.get(n) != lists_before[n]]))
    first = run(fix, env, check=False)
    fixed = snapshot(root)
    recorded = commands(cli, env)
    second = run(fix, env, check=False)
    changed = differences(fixed, snapshot(root))
    if changed:
        breakages.append(("second-fix-changes-nothing", changed))
    if commands(cli, env) != recorded:
        breakages.append(("second-fix-records-nothing", commands(cli, env)[:1]))
    if second.returncode != first.returncode:
        breakages.append(("second-fix-same-status", [second.stderr.decode(errors="replace")]))
    return breakages


def main():
    cli = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="fixed-point-") as work:
        env = own_folders(work)
        audio = sine_audio(work, "0.3")
        failed = False
        for mode in naming_modes(cli):
            for check, details in trial(cli, env, work, audio, mode):
                failed = True
                print("BROKEN: %s/%s" % (mode, check))
                for line in details[:12]:
                    print("    " + line)
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
