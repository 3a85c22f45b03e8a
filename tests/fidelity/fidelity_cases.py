"""The files of the fidelity trial: tags written by real taggers (id3v2, mid3v2, ffmpeg, mutagen)
and by hand, each case a name and a function that writes the file around the given audio."""
import os
import subprocess

from mutagen.id3 import (APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TPE2, TRCK, TSOP, TXXX,
                         TYER)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    if result.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (command[0], result.returncode,
                                                 result.stderr.decode(errors="replace")))
    return result.stdout


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(major, fid, body):
    if major == 2:
        return fid + len(body).to_bytes(3, "big") + body
    size = syncsafe(len(body)) if major == 4 else len(body).to_bytes(4, "big")
    return fid + size + b"\0\0" + body


def latin1(major, fid, text):
    return frame(major, fid, b"\0" + text.encode("latin-1"))


def tag(major, frames, padding=b"\0" * 64):
    body = b"".join(frames) + padding
    return b"ID3" + bytes([major, 0, 0]) + syncsafe(len(body)) + body


def comm(major, desc, text, encoding=0):
    if encoding == 0:
        return frame(major, b"COMM", b"\0eng" + desc.encode("latin-1") + b"\0" + text.encode("latin-1"))
    return frame(major, b"COMM", b"\1eng" + desc.encode("utf-16") + b"\0\0" + text.encode("utf-16"))


def v1block(title, artist, album, year, comment, track, genre):
    def field(text, width):
        return text.encode("latin-1")[:width].ljust(width, b"\0")
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) +
            field(comment, 28) + b"\0" + bytes([track, genre]))


# --- Cases ------------------------------------------------------------------------------------

def by_tool(*commands):
    def make(path, audio):
        with open(path, "wb") as f:
            f.write(audio)
        for command in commands:
            run([c if c != "FILE" else path for c in command])
    return make


def by_ffmpeg(version, metadata, v1=False):
    def make(path, audio):
        source = path + ".src.mp3"
        with open(source, "wb") as f:
            f.write(audio)
        command = ["ffmpeg", "-v", "error", "-y", "-i", source, "-c", "copy", "-map_metadata", "-1",
                   "-id3v2_version", str(version), "-write_id3v1", "1" if v1 else "0",
                   "-write_xing", "0"]
        for key, value in metadata:
            command += ["-metadata", key + "=" + value]
        run(command + [path])
        os.remove(source)
    return make


def by_mutagen(version, frames, v1=0):
    def make(path, audio):
        with open(path, "wb") as f:
            f.write(audio)
        t = ID3()
        for f in frames:
            t.add(f)
        t.save(path, v2_version=version, v1=v1, v23_sep="/")
    return make


def by_bytes(prefix, suffix=b""):
    def make(path, audio):
        with open(path, "wb") as f:
            f.write(prefix + audio + suffix)
    return make


COVER = b"\xff\xd8\xff\xe0" + b"\0\x10JFIF\0\1\1\0\0\1\0\1\0\0" + b"\xff\xd9"

CASES = [
    ("id3v2-cli", by_tool(["id3v2", "-a", "Motorhead", "-t", "Ace of Spades [Remastered] (Live)",
                           "-A", "Ace of Spades", "-y", "1980", "-T", "1/12", "-g", "17", "FILE"])),
    ("id3v2-cli-comment", by_tool(["id3v2", "-a", "Band", "-t", "Song", "-T", "2",
                                   "-c", "plain comment", "FILE"])),
    ("mid3v2-24", by_tool(["mid3v2", "-a", "Simon & Garfunkel", "-t", "The Boxer [Live]",
                           "-A", "Bridge over Troubled Water", "-y", "1970-01-26", "-T", "3/11",
                           "-g", "Folk", "-c", "plain comment", "--TPE2", "Various Artists",
                           "--TXXX", "Mood:calm", "FILE"])),
    ("slash-in-24-value-mid3v2", by_tool(["mid3v2", "-a", "Simon/Garfunkel", "-t", "Cecilia",
                                          "-A", "Bridge", "-T", "4", "FILE"])),
    ("mutagen-23", by_mutagen(3, [
        TPE1(encoding=1, text=["Bj\u00f6rk"]), TIT2(encoding=1, text=["J\u00f3ga (Live)"]),
        TALB(encoding=0, text=["Homogenic"]), TRCK(encoding=0, text=["02/10"]),
        TYER(encoding=0, text=["1997"]), TCON(encoding=0, text=["Electronic"]),
        COMM(encoding=1, lang="eng", desc="", text=["plain comment"]),
        COMM(encoding=0, lang="eng", desc="note", text=["described comment"]),
        TXXX(encoding=0, desc="Catalog", text=["TPLP 71"]),
        TSOP(encoding=0, text=["Bjork"]),
        APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=COVER)], v1=2)),
    ("mutagen-24-list", by_mutagen(4, [
        TPE1(encoding=3, text=["piman", "jzig"]), TCON(encoding=3, text=["Rock", "Pop"]),
        TIT2(encoding=3, text=["Tom's [Diner]"]), TALB(encoding=3, text=["Solitude Standing"]),
        TDRC(encoding=3, text=["1987-04"]), TRCK(encoding=3, text=["4"]),
        TPE2(encoding=3, text=["Suzanne Vega"])])),
    ("ffmpeg-23", by_ffmpeg(3, [("artist", "Daft Punk"), ("title", "One More Time (Live)"),
                                ("album", "Discovery"), ("date", "2001"), ("track", "1/14"),
                                ("genre", "House"), ("comment", "plain comment"),
                                ("album_artist", "Daft Punk")], v1=True)),
    ("ffmpeg-24", by_ffmpeg(4, [("artist", "The Cure"), ("title", "Lullaby [Extended]"),
                                ("album", "Disintegration"), ("date", "1989"), ("track", "3"),
                                ("genre", "New Wave"), ("composer", "Robert Smith")])),
    ("slash-in-24-value-ffmpeg", by_ffmpeg(4, [("artist", "AC/DC"), ("title", "Thunderstruck"),
                                               ("album", "The Razors Edge"), ("track", "1")])),
    ("slash-in-24-value", by_bytes(tag(4, [
        latin1(4, b"TPE1", "AC/DC"), latin1(4, b"TIT2", "Highway to Hell"),
        latin1(4, b"TALB", "Highway to Hell"), latin1(4, b"TRCK", "1"),
        latin1(4, b"TCON", "Rock"), latin1(4, b"TDRC", "1979"),
        latin1(4, b"TCOM", "Young/Young/Johnson"), latin1(4, b"TOPE", "http://x.org/a")]))),
    ("list-in-24", by_bytes(tag(4, [
        frame(4, b"TPE1", b"\0piman\0jzig"), latin1(4, b"TIT2", "Rover"),
        latin1(4, b"TALB", "Demo"), latin1(4, b"TRCK", "2")]))),
    ("utf16-with-bom", by_bytes(tag(3, [
        frame(3, b"TIT2", b"\1\xfe\xff" + "Gr\u00fc\u00dfe [Live]".encode("utf-16-be")),
        frame(3, b"TPE1", b"\1\xff\xfe" + "M\u00f6tley Cr\u00fce".encode("utf-16-le")),
        frame(3, b"TALB", b"\1\xff\xfe" + "\u00c9t\u00e9".encode("utf-16-le")),
        latin1(3, b"TRCK", "5"), comm(3, "", "plain comment", encoding=1)]))),
    ("utf16-without-bom", by_bytes(tag(3, [
        frame(3, b"TIT2", b"\1" + "Caf\u00e9 Song".encode("utf-16-le")),
        frame(3, b"TPE1", b"\1" + "Ana Mo\u00f1iz".encode("utf-16-le")),
        frame(3, b"TALB", b"\1" + "Primero".encode("utf-16-le")), latin1(3, b"TRCK", "6")]))),
    ("utf16-list-one-bom", by_bytes(tag(4, [
        frame(4, b"TPE1", b"\1\xff\xfe" + "Ann".encode("utf-16-le") + b"\0\0" + "Bob".encode("utf-16-le")),
        frame(4, b"TCON", b"\1\xff\xfe" + "Rock".encode("utf-16-le") + b"\0\0" + "Pop".encode("utf-16-le")),
        latin1(4, b"TIT2", "Duet"), latin1(4, b"TALB", "Pairs"), latin1(4, b"TRCK", "7")]))),
    ("described-comment-first", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Band"), latin1(3, b"TIT2", "Song"), latin1(3, b"TALB", "Record"),
        latin1(3, b"TRCK", "8"), comm(3, "note", "described comment"),
        comm(3, "", "plain comment")]))),
    ("id3v1-only", by_bytes(b"", v1block("Only Song", "Only Artist", "Only Album", "1998",
                                          "v1 comment", 9, 17))),
    ("itunes-frames-in-23", by_bytes(tag(3, [
        latin1(3, b"TPE1", "The Beatles"), latin1(3, b"TIT2", "Something"),
        latin1(3, b"TALB", "Abbey Road"), latin1(3, b"TRCK", "2/17"),
        latin1(3, b"TSOP", "Beatles, The"), latin1(3, b"TSOA", "Abbey Road"),
        latin1(3, b"TSOT", "Something"), latin1(3, b"TSO2", "Beatles"),
        latin1(3, b"TCMP", "1")]))),
    ("genre-bare-number", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Elvis"), latin1(3, b"TIT2", "Hound Dog"), latin1(3, b"TALB", "Singles"),
        latin1(3, b"TRCK", "3"), latin1(3, b"TCON", "17")]))),
    ("genre-reference-with-text", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Chuck Berry"), latin1(3, b"TIT2", "Maybellene"),
        latin1(3, b"TALB", "Singles"), latin1(3, b"TRCK", "4"),
        latin1(3, b"TCON", "(17)Rock & Roll")]))),
    ("no-track-number", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Nobody"), latin1(3, b"TIT2", "Untracked"),
        latin1(3, b"TALB", "Loose")]))),
    ("stray-bytes-in-padding", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Old"), latin1(3, b"TIT2", "Encoder"), latin1(3, b"TALB", "Era"),
        latin1(3, b"TRCK", "5")], padding=b"\0" * 55 + b"LAME3.90\x55"))),
    ("undecodable-frames", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Keeper"), latin1(3, b"TIT2", "Of Frames"), latin1(3, b"TALB", "Kept"),
        latin1(3, b"TRCK", "6"), frame(3, b"TIT3", b"\x07strange encoding"),
        frame(3, b"XQZW", b"\x01\x02\x03 unknown kind")]))),
    ("invalid-frame-id", by_bytes(tag(3, [
        frame(3, b"Date", b"2001"), latin1(3, b"TPE1", "Stepper"), latin1(3, b"TIT2", "Over"),
        latin1(3, b"TALB", "Bad IDs"), latin1(3, b"TRCK", "7")]))),
    ("v22-frames-in-23-header", by_bytes(tag(3, [
        latin1(2, b"TP1", "Old Style"), latin1(2, b"TT2", "Three Letters"),
        latin1(2, b"TAL", "Version Two"), latin1(2, b"TRK", "8")]))),
]
