#!/usr/bin/python3
"""Fidelity trial: files written by real taggers and by hand are read by three outside readers
(mutagen, TagLib, ffmpeg), then every `sonarium-cli` command that writes runs on a fresh copy
and the readers look again. A value a reader saw before must still be there afterwards unless
the command is meant to change it (MEANT_TO_CHANGE).

    /usr/bin/python3 fidelity_trial.py SONARIUM_CLI TAGLIB_PEER [--all]

Breakages listed in KNOWN_FAILURES are expected and reported; any other one fails the run, and
a listed one that no longer breaks is printed so that its entry can go. --all prints every
breakage, known or not, with its values."""
import csv
import fnmatch
import functools
import hashlib
import json
import re
import os
import shutil
import subprocess
import sys
import tempfile

from mutagen.id3 import APIC, COMM, ID3, TCON, ID3NoHeaderError
from mutagen._constants import GENRES
from mutagen.id3._id3v1 import ParseID3v1
from mutagen.mp3 import MP3

from fidelity_cases import CASES, COVER, own_folders, run, sine_audio

# What breaks on today's code, as patterns of "case@command/field" (field: a row value, cover,
# name or other), each with the number of the fidelity fault it shows. Remove an entry once
# the trial says it passes.
KNOWN_FAILURES = {
}

# Files this program reads further than the outside readers do (a frame ID to step over, 2.2
# frames under a 2.3 header), each with the number of the fidelity fault it mends: their rows show
# values no reader gave, and a write turns frames the readers could not name into ones they read.
READS_MORE = {
    "itunes-padded-short-ids": 10,
    "invalid-frame-id": 10,
    "v22-frames-in-23-header": 11,
}

# Files whose audio is not whole on purpose, with what `sonarium-cli check` must say of them;
# every other file must pass the check, before and after every command.
DAMAGED_AUDIO = {
    "damaged-tag-into-audio": "junk-before-audio",  # what an older tag left before the audio
}

LOWERED_CAPITALS = "ÂÄÀÁÃÅÆÇĆČÊŽËÉÈĘĒÎÏÍŁÑÙÔÖÓÒÕØŞŠÛÜÝ"  # and A-Z
SUFFIXES = ["(Acoustic)", "(Demo)", "(Instrumental)", "(Live)", "(Remix)"]  # checked at first start

COMMANDS = [
    ("fix", ["fix"]),
    ("clear-comments", ["edit", "--clear", "comments"]),
    ("clear-cover", ["edit", "--clear", "cover"]),
    ("clear-genre", ["edit", "--clear", "genre"]),
    ("clear-title-suffix", ["edit", "--clear", "title-suffix"]),
    ("clear-track", ["edit", "--clear", "track"]),
    ("add-suffix", ["edit", "--add-suffix", "(Live)"]),
    ("lowercase-title", ["edit", "--lowercase-title"]),
    ("brackets", ["edit", "--brackets"]),
    ("set-genre", ["edit", "--set-genre", "Jazz"]),
    ("embed-cover", ["edit", "--embed-cover"]),
]


# --- Readers ----------------------------------------------------------------------------------

def dedup(values, key):
    n, unique = 1, key
    while unique in values:
        n += 1
        unique = "%s#%d" % (key, n)
    return unique


def audio_bytes(path):
    """The bytes between the ID3v2 tag, as long as its header says, and the ID3v1 tag."""
    data = open(path, "rb").read()
    start = 0
    if data[:3] == b"ID3" and len(data) >= 10:
        size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
        start = 10 + size + (10 if data[3] == 4 and data[5] & 0x10 else 0)
    end = len(data) - 128 if data[-128:-125] == b"TAG" else len(data)
    return hashlib.sha1(data[start:end]).hexdigest()[:16]


def unsynchronise_off(data):
    return data.replace(b"\xff\x00", b"\xff")


def text_values(content):
    """The values of a text frame's body; UTF-16 values without a byte order mark take the order
    of the value before them, or little-endian."""
    encoding, data = content[0], content[1:]
    if encoding in (1, 2):
        units = [data[i:i + 2] for i in range(0, len(data) - 1, 2)]
        values, current, order = [], b"", "be" if encoding == 2 else "le"
        for unit in units + [b"\0\0"]:
            if unit == b"\0\0":
                if current[:2] in (b"\xff\xfe", b"\xfe\xff"):
                    order = "le" if current[:2] == b"\xff\xfe" else "be"
                    current = current[2:]
                values.append(current.decode("utf-16-" + order, errors="replace"))
                current = b""
            else:
                current += unit
        values = values[:-1] if len(values) > 1 and values[-1] == "" else values
        return [v for v in values] if values else [""]
    text = data.decode("latin-1" if encoding == 0 else "utf-8", errors="replace")
    values = text.split("\0")
    return values[:-1] if len(values) > 1 and values[-1] == "" else values


def raw_frames(path):
    """Every ID3v2 frame as its bytes after the header, in file order: frames of one key more
    than once are all there (mutagen merges them), and a frame a command left alone must come
    back byte for byte."""
    data = open(path, "rb").read()
    values = {}
    if data[:3] != b"ID3" or len(data) < 10:
        return values
    major, flags = data[3], data[5]
    size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
    body = data[10:10 + size]
    if flags & 0x80 and major < 4:
        body = unsynchronise_off(body)
    if flags & 0x40:  # the extended header
        ext = int.from_bytes(body[:4], "big")
        body = body[(ext if major == 4 else ext + 4):]
    header, width = (6, 3) if major == 2 else (10, 4)
    at = 0
    while at + header <= len(body) and body[at:at + 1] not in (b"\0", b""):
        fid = body[at:at + width]
        raw = body[at + width:at + header - (0 if major == 2 else 2)]
        length = int.from_bytes(raw, "big")
        if major == 4:
            length = (raw[0] << 21) | (raw[1] << 14) | (raw[2] << 7) | raw[3]
        content = body[at + header:at + header + length]
        name = fid.rstrip(b"\0").decode("latin-1")
        if name in ("COMM", "COM", "USLT", "ULT") and len(content) >= 4:
            lang = content[1:4]
            desc = content[4:].split(b"\0")[0] if content[0] in (0, 3) else b"?"
            name = "%s:%s:%s" % (name, desc.decode("latin-1"), lang.decode("latin-1"))
        if name.startswith("T") and name not in ("TXXX", "TXX") and content:
            # A text frame may come back in another encoding: its values are what stays.
            content = "\0".join(text_values(content)).encode("utf-8")
        values[dedup(values, "raw " + name)] = [hashlib.sha1(content).hexdigest()[:16]]
        at += header + length
    return values


def mutagen_values(path):
    values = {}
    try:
        t = ID3(path, translate=False, load_v1=False)
        values["version"] = "2.%d" % t.version[1]
        for key, f in t.items():
            if isinstance(f, COMM):  # a language of NULs may well become "eng"
                values[dedup(values, "COMM:" + f.desc)] = [str(x) for x in f.text]
            elif hasattr(f, "text"):
                values[key] = [str(x) for x in f.text]
            elif isinstance(f, APIC):
                values[key] = [f.mime, str(int(f.type)), hashlib.sha1(f.data).hexdigest()[:16]]
            else:
                values[key] = [repr(f)]
            if isinstance(f, TCON):
                values["TCON genres"] = list(f.genres)
        for raw in t.unknown_frames:
            values["unknown " + raw[:4].decode("latin-1")] = [hashlib.sha1(raw[10:]).hexdigest()[:16]]
    except ID3NoHeaderError:
        pass
    with open(path, "rb") as f:
        f.seek(0, 2)
        if f.tell() >= 128:
            f.seek(-128, 2)
            v1 = ParseID3v1(f.read(128))
            for key, f1 in (v1 or {}).items():
                values["v1 " + key] = [str(x) for x in f1.text]
    info = MP3(path).info
    values["audio"] = ["%.3f s" % info.length, str(info.bitrate), str(info.sample_rate)]
    return values


def taglib_values(peer, paths):
    lines = run([peer, "dump"] + paths).decode().splitlines()
    result = []
    for line in lines:
        d = json.loads(line)
        values = {"valid": [str(d["valid"])], "audio": [json.dumps(d["audio"], sort_keys=True)]}
        for k, v in d["v2"].items():
            values["v2 " + k] = v if isinstance(v, list) else [v]
        for k, v in d["v1"].items():
            values["v1 " + k] = [v]
        for k, v in d["properties"].items():
            values["property " + k] = v
        result.append(values)
    return result


def unescape_ffmetadata(text):
    out, escaped = [], False
    for c in text:
        if escaped or c != "\\":
            out.append(c)
            escaped = False
        else:
            escaped = True
    return "".join(out)


def ffmpeg_values(paths, work):
    """Format tags and the MD5 of the decoded audio of every file, from one ffmpeg run."""
    command = ["ffmpeg", "-v", "error", "-y"]
    for p in paths:
        command += ["-i", p]
    outputs = []
    for i in range(len(paths)):
        md5 = os.path.join(work, "ff%d.md5" % i)
        meta = os.path.join(work, "ff%d.meta" % i)
        command += ["-map", "%d:a" % i, "-f", "md5", md5,
                    "-map_metadata", str(i), "-f", "ffmetadata", meta]
        outputs.append((md5, meta))
    run(command)
    result = []
    for md5, meta in outputs:
        values = {"audio md5": [open(md5).read().strip()]}
        lines = open(meta, encoding="utf-8").read().split("\n")
        joined = []
        for line in lines[1:]:  # the ;FFMETADATA1 line
            if joined and joined[-1].endswith("\\") and not joined[-1].endswith("\\\\"):
                joined[-1] = joined[-1][:-1] + "\n" + line
            elif line:
                joined.append(line)
        for line in joined:
            key, _, value = line.partition("=")
            if key != "encoder":  # the md5 muxer's own
                values["tag " + unescape_ffmetadata(key)] = [unescape_ffmetadata(value)]
        result.append(values)
    return result


def read_all(peer, paths, work):
    """{path: {"oracle key": [values]}} for the three readers."""
    taglib = taglib_values(peer, paths)
    ff = ffmpeg_values(paths, work)
    result = {}
    for i, p in enumerate(paths):
        values = {"name": [os.path.basename(p)], "file audio bytes": [audio_bytes(p)]}
        for k, v in mutagen_values(p).items():
            values["mutagen " + k] = v
        values.update(raw_frames(p))
        for k, v in taglib[i].items():
            values["taglib " + k] = v
        for k, v in ff[i].items():
            values["ffmpeg " + k] = v
        result[p] = values
    return result


# --- What a command is meant to change --------------------------------------------------------

def field_of(key, descriptions=()):
    """The value of a row a reader's key belongs to, or None for everything else. descriptions
    are those of the file's described comments, which ffmpeg gives as tags of that name."""
    if key == "name":
        return "name"
    oracle, _, rest = key.partition(" ")
    if oracle == "row":
        return rest
    for prefix in ("v2 ", "property "):
        if rest.startswith(prefix):
            rest = rest[len(prefix):]
    frame_id = rest.split(":")[0].split("#")[0]
    if frame_id in ("COMM", "COMMENT"):  # TagLib's property of a described one: COMMENT:DESC
        desc = rest.split(":")[1] if ":" in rest else ""
        if desc.startswith("iTun"):
            return None
        return "comment" if desc == "" else "described comment"
    if frame_id == "APIC":
        return "cover"
    if oracle == "ffmpeg" and rest[4:] in descriptions:
        return "described comment"
    for field, names in FIELDS.items():
        if frame_id in names:
            return field
    return None


ROW_FIELDS = ["title", "artist", "album", "year", "track", "genre", "comment",
              "described comment", "cover", "name", "other"]

FIELDS = {
    "title": {"TIT2", "TITLE", "v1 title", "v1 TIT2", "tag title"},
    "artist": {"TPE1", "ARTIST", "v1 artist", "v1 TPE1", "tag artist"},
    "album": {"TALB", "ALBUM", "v1 album", "v1 TALB", "tag album"},
    "year": {"TYER", "TDRC", "DATE", "v1 year", "v1 TDRC", "tag date"},
    "track": {"TRCK", "TRACKNUMBER", "v1 track", "v1 TRCK", "tag track"},
    "genre": {"TCON", "TCON genres", "GENRE", "v1 genre", "v1 TCON", "tag genre"},
    "comment": {"COMMENT", "v1 comment", "v1 COMM", "tag comment"},
}


def unseen(values):
    """A reader that gave no value, or only empty ones, saw nothing a write could lose."""
    return values is None or all(v == "" for v in values)


def is_v1(key):
    return " v1 " in " " + key + " "


# Each rule gets a reader's key, its values before and after the command (None: absent), and
# the file: the row the program showed for it and everything the readers saw before.

def each_title(change):
    def rule(key, before, after, file):
        if is_v1(key):  # cut to 30 characters, so worked out from the full title
            cut = [x.rstrip() for x in after or []]
            return cut in ([change(file["row"].get("title", ""))[:30].rstrip()],
                           [change(x)[:30].rstrip() for x in before or []])
        if unseen(before):  # a frame the readers could not read: the row's title, changed
            return after == [change(file["row"].get("title", ""))]
        return after == [change(x) for x in before]
    return rule


def without_suffixes(title):
    for suffix in SUFFIXES:
        at = title.find(" " + suffix)
        if at >= 0:
            title = title[:at]
    return title


def cleared(key, before, after, file):
    if is_v1(key):  # the fields stay, empty; 0 is no track, 255 no genre
        return after in (None, [""], ["0"], ["255"])
    return after in (None, [])


def genre_values(file):
    """How many genres the file holds: its TCON's values as stored."""
    return len(file["before"].get("mutagen TCON") or [])


def first_dropped(key, before, after, file):
    if is_v1(key):
        return cleared(key, before, after, file)
    if genre_values(file) <= 1:
        return after in (None, [])
    if key.startswith("ffmpeg"):  # it shows the first value only
        return after != before
    return after == before[1:]


def genre_names(values):
    """The genres values give, by name: "(4)(9)" is two, "17" one of the table."""
    names = []
    for v in values or []:
        references = re.fullmatch(r"(\(\d{1,3}\))+", v)
        if references:
            names += [GENRES[int(n)] for n in re.findall(r"\d+", v) if int(n) < len(GENRES)]
        elif v.isdigit() and int(v) < len(GENRES):
            names.append(GENRES[int(v)])
        else:
            names.append(v)
    return names


def first_set_to(genre):
    def rule(key, before, after, file):
        if is_v1(key):
            return after in ([genre], [v1_genre(genre)])
        # The further genres the file holds as stored, each by name, stay behind the new one.
        rest = genre_names(file["before"].get("mutagen TCON"))[1:]
        if key.startswith("ffmpeg"):  # it shows the first value only
            rest = []
        return (bool(after) and after[0] in (genre, "(%s)" % v1_genre(genre)) and
                genre_names(after)[1:] == rest)
    return rule


def front_cover_gone(key, before, after, file):
    return after is None and before is not None and before[1] == "3"


def picture_added(key, before, after, file):
    """A front cover where there was none, or the folder's picture in place of the old one."""
    return before is None or (after is not None and after[1] == "3" and
                              after[2] in (COVER_SHA1, COVER_FNV))


def v1_genre(name):
    return str(GENRES.index(name)) if name in GENRES else "255"


def track_number(text):
    number = text.split("/")[0].strip()
    return str(int(number)) if number.isdigit() else number


def normalised(key, before, after, file):
    """What a fix is meant to write: the value the row showed before it, in the field's form.
    A list keeps its further values; an artist, its further "/" pieces; a track, its total."""
    field = field_of(key)
    shown = file["row"].get(field)
    if shown is None:
        return False
    found = shown_candidates(field, file["before"])
    # The row was misread (writing it loses data), unless this program reads what no reader did.
    if (shown or found) and shown not in found and not (file["reads_more"] and not found):
        return False
    if not after:  # nothing is written for an empty value
        return shown == ""
    if is_v1(key):
        if field == "track":
            return after == [track_number(shown or "0")]
        if field == "genre":
            return after in ([shown], [v1_genre(shown)])
        return after[0].rstrip() == shown[:30].rstrip()
    rest = (before or [])[1:]
    if field == "track":
        total = lambda v: v[0].split("/")[1:] if v else []
        return (track_number(after[0]) == track_number(shown) and after[1:] == rest and
                (total(after) == total(before) or before is None))
    if field == "year":
        return after[0][:4] == shown and after[1:] == rest
    if field == "artist" and before:
        first_piece = before[0].split("/")[0]
        return after == [shown + before[0][len(first_piece):]] + rest
    # TagLib's property map lists a new COMM beside a TXXX of the same name.
    if " property " in key and sorted(after) == sorted((before or []) + [shown]):
        return True
    return after[0] == shown and after[1:] == rest


def renamed(key, before, after, file):
    return after is not None


MEANT_TO_CHANGE = {
    "fix": {f: normalised for f in ("title", "artist", "album", "year", "track", "genre", "comment")} |
           {"name": renamed},
    "clear-comments": {"comment": cleared, "described comment": cleared},
    "clear-cover": {"cover": front_cover_gone},
    "clear-genre": {"genre": first_dropped},
    "clear-title-suffix": {"title": each_title(without_suffixes)},
    "clear-track": {"track": cleared},
    "add-suffix": {"title": each_title(lambda t: t + " (Live)")},
    "lowercase-title": {"title": each_title(lambda t: "".join(
        c.lower() if "A" <= c <= "Z" or c in LOWERED_CAPITALS else c for c in t))},
    "brackets": {"title": each_title(lambda t: t.replace("[", "(").replace("]", ")"))},
    "set-genre": {"genre": first_set_to("Jazz")},
    "embed-cover": {"cover": picture_added},
}


# Commands that do their work again on every run: a second suffix, or the next genre of a list
# cleared, is what the user asks for.
APPLIES_AGAIN = {"add-suffix", "clear-genre"}


def snapshot(root):
    """Every file below root: its bytes and its modification time to the nanosecond."""
    files = {}
    for folder, _, names in os.walk(root):
        for n in names:
            path = os.path.join(folder, n)
            files[os.path.relpath(path, root)] = (
                hashlib.sha1(open(path, "rb").read()).hexdigest()[:16], os.stat(path).st_mtime_ns)
    return files


def journal_commands(env):
    folder = os.path.join(env["XDG_STATE_HOME"], "Corvane", "Sonarium", "journal")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def second_run(cli, command, arguments, root, env):
    """The same command again must find nothing to do: no byte, name or time changes, and it
    records no command for Undo."""
    before, commands = snapshot(root), journal_commands(env)
    subprocess.run([cli] + arguments + [root], env=env, capture_output=True)
    after = snapshot(root)
    out = []
    for rel in sorted(set(before) | set(after)):
        if before.get(rel) != after.get(rel):
            case = rel.split(os.sep)[0]
            out.append((case, command, "again " + os.path.basename(rel),
                        list(before.get(rel) or []), list(after.get(rel) or [])))
    if journal_commands(env) != commands:
        out.append(("journal", command, "again: a command was recorded", commands,
                    journal_commands(env)))
    return out


AUDIO_KEYS = {"file audio bytes", "ffmpeg audio md5", "mutagen audio", "taglib audio"}
COVER_SHA1 = hashlib.sha1(COVER).hexdigest()[:16]
COVER_FNV = "%016x" % functools.reduce(lambda h, c: ((h ^ c) * 1099511628211) % 2**64, COVER,
                                       14695981039346656037)


# --- The trial --------------------------------------------------------------------------------

def scan_rows(cli, env, root):
    """The seven values of each row as the program shows them, by file path."""
    out = run([cli, "scan", root], env=env).decode()
    rows = list(csv.reader(out.splitlines()))
    header = rows[0]
    col = {name: header.index(name) for name in header}
    result = {}
    for r in rows[1:]:
        path = os.path.join(r[col["Location"]], r[col["Name"]])
        result[os.path.normpath(path)] = {
            "title": r[col["Title"]], "artist": r[col["Artist"]], "album": r[col["Album Title"]],
            "year": r[col["Year"]], "track": r[col["Track Number"]], "genre": r[col["Genre"]],
            "comment": r[col["Comments"]]}
    return result


def audio_breakages(cli, env, root, command):
    """The problems `sonarium-cli check` finds below root that DAMAGED_AUDIO does not allow, as
    breakages of the files they are in."""
    result = subprocess.run([cli, "check", root], env=env, capture_output=True)
    lines = list(csv.reader(result.stdout.decode().splitlines()))
    if result.returncode not in (0, 1) or lines[:1] != [["File", "Offset", "Kind", "Problem"]]:
        raise RuntimeError("check: exit %d: %s" % (result.returncode,
                                                    result.stderr.decode(errors="replace")))
    breakages = []
    for path, offset, kind, text in lines[1:]:
        case = os.path.basename(os.path.dirname(path))
        if DAMAGED_AUDIO.get(case) != kind:
            breakages.append((case, command, "check " + kind, None, "%s at %s" % (text, offset)))
    return breakages


def shown_candidates(field, values):
    """Every form in which a reader gave the field: a row may show any of them."""
    found = set()
    for key, v in values.items():
        # ffmpeg's tags mix in TXXX frames of the same name, which no row shows.
        if field_of(key) != field or not v or key.startswith("ffmpeg"):
            continue
        first = v[0]
        if is_v1(key) and field in ("genre", "year", "track"):  # TagLib's are numbers, 0 or 255 for none
            if field == "genre" and first.isdigit() and int(first) < len(GENRES):
                first = GENRES[int(first)]
            if first in ("0", "255") or (field == "genre" and first.isdigit()):
                continue
        found.add(first)
        if field == "artist":
            found.add(first.split("/")[0])
        if field == "track":
            found.add(track_number(first))
        if field == "year":
            found.add(first[:4])
        if key.endswith("TCON genres"):
            found.update(v)
            found.add(" ".join(v))  # references alone show as their names one after another
    found.discard("")
    if field == "track":
        found.discard("0")
    return found


def scan_breakages(case, row, values):
    """A row that shows a value no reader gave (or none where the readers gave one)."""
    out = []
    for field, shown in sorted(row.items()):
        found = shown_candidates(field, values)
        if case in READS_MORE and not found:
            continue
        # A year no reader gives as a number ("c1999") shows as none.
        if field == "year" and shown == "" and not any(re.match(r"\d{4}", f) for f in found):
            continue
        if (shown or found) and shown not in found:
            out.append((case, "scan", "row " + field, sorted(found), [shown]))
    return out


def main():
    cli, peer = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    verbose = "--all" in sys.argv[3:]
    every = ["%s@%s/%s" % (case, command, field) for case, _ in CASES
             for command in ["scan"] + [c for c, _ in COMMANDS] for field in ROW_FIELDS]
    unknown = [k for k in KNOWN_FAILURES if not fnmatch.filter(every, k)]
    if unknown:
        print("KNOWN_FAILURES matches no case:", ", ".join(unknown))
        return 2
    with tempfile.TemporaryDirectory(prefix="fidelity-") as work:
        env = own_folders(work)
        audio = sine_audio(work, "0.4")
        clean_audio = hashlib.sha1(audio).hexdigest()[:16]

        originals = os.path.join(work, "originals")
        for name, make in CASES:
            os.makedirs(os.path.join(originals, name))
            make(os.path.join(originals, name, name + ".mp3"), audio)
        paths = [os.path.join(originals, name, name + ".mp3") for name, _ in CASES]
        before = read_all(peer, paths, work)
        rows = scan_rows(cli, env, originals)

        breakages = audio_breakages(cli, env, originals, "scan")  # (case, command, key, before, after)
        # A file damaged on purpose must show it: a check that finds nothing proves nothing.
        check_out = subprocess.run([cli, "check", originals], env=env, capture_output=True).stdout
        for case, kind in DAMAGED_AUDIO.items():
            if (",%s," % kind).encode() not in check_out or case.encode() not in check_out:
                breakages.append((case, "scan", "check " + kind, kind, None))
        for name, _ in CASES:
            path = os.path.join(originals, name, name + ".mp3")
            breakages += scan_breakages(name, rows.get(os.path.normpath(path), {}), before[path])
        notes = []
        did = {}  # values each command changed as it is meant to
        for command, arguments in COMMANDS:
            root = os.path.join(work, command)
            shutil.copytree(originals, root)
            if command == "embed-cover":
                for name, _ in CASES:
                    with open(os.path.join(root, name, "Cover.jpg"), "wb") as f:
                        f.write(COVER)
            result = subprocess.run([cli] + arguments + [root], env=env, capture_output=True)
            if result.returncode not in (0, 1):  # 1: some file could not be written
                raise RuntimeError("%s: exit %d: %s" % (command, result.returncode,
                                                         result.stderr.decode(errors="replace")))
            for line in result.stderr.decode(errors="replace").splitlines():
                if root in line:
                    notes.append("%s: %s" % (command, line.replace(root + "/", "")))
            after_paths = []
            for name, _ in CASES:
                mp3s = [f for f in os.listdir(os.path.join(root, name)) if f.endswith(".mp3")]
                after_paths.append(os.path.join(root, name, mp3s[0]))
            after = read_all(peer, after_paths, work)
            breakages += audio_breakages(cli, env, root, command)
            if command not in APPLIES_AGAIN:
                breakages += second_run(cli, command, arguments, root, env)
            allowed = MEANT_TO_CHANGE[command]
            for (name, _), old_path, new_path in zip(CASES, paths, after_paths):
                b, a = before[old_path], after[new_path]
                row = rows.get(os.path.normpath(old_path), {})
                descriptions = {k.split(":")[1] for k in b if k.startswith("mutagen COMM:")}
                for key in sorted(set(b) | set(a)):
                    if b.get(key) == a.get(key):
                        continue
                    field = field_of(key, descriptions)
                    rule = allowed.get(field)
                    # Whatever an older tag left before the audio goes with the tag it belonged to.
                    if key in AUDIO_KEYS and a["file audio bytes"] == [clean_audio]:
                        continue
                    # The readers judge what a command set; the raw bytes, what it left alone.
                    if key.startswith("raw ") and (rule or name in READS_MORE):
                        continue
                    facts = {"row": row, "before": b, "reads_more": name in READS_MORE}
                    if rule and rule(key, b.get(key), a.get(key), facts):
                        did[command] = did.get(command, 0) + 1
                        continue
                    # A value no reader saw before may appear, unless the command writes it.
                    if unseen(b.get(key)) and not rule:
                        continue
                    if name in READS_MORE and key.startswith("mutagen unknown ") and a.get(key) is None:
                        continue
                    breakages.append((name, command, key, b.get(key), a.get(key)))

    failed, known_count, seen_known, by_case = False, 0, set(), {}
    for case, command, key, old, new in breakages:
        where = "%s@%s/%s" % (case, command, field_of(key) or "other")
        known = next((k for k in KNOWN_FAILURES if fnmatch.fnmatchcase(where, k)), None)
        if known:
            seen_known.add(known)
            known_count += 1
        else:
            failed = True
        by_case.setdefault((case, command, known), []).append((key, old, new))
    for (case, command, known), items in by_case.items():
        if known and not verbose:
            continue
        label = "known, %s (point %d)" % (known, KNOWN_FAILURES[known]) if known else "CHANGED"
        print("%s: %s after %s" % (label, case, command))
        for key, old, new in items:
            print("    %-34s %s -> %s" % (key, json.dumps(old, ensure_ascii=False),
                                       json.dumps(new, ensure_ascii=False)))
    for command, _ in COMMANDS:
        if not did.get(command):  # a trial of a command that did nothing proves nothing
            print("%s changed nothing it is meant to change" % command)
            failed = True
    for k in sorted(set(KNOWN_FAILURES) - seen_known):
        print("now passes, remove from KNOWN_FAILURES: %s (point %d)" % (k, KNOWN_FAILURES[k]))
    if verbose:
        for note in notes:
            print("note:", note)
    print("%d cases, %d commands: %d values changed that should not have, %d of them known" % (
        len(CASES), len(COMMANDS), len(breakages), known_count))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
