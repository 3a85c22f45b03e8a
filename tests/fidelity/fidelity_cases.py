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


def own_folders(work):
    """The environment of a run whose settings, data, journal and lock live below work."""
    env = dict(os.environ)
    for var, folder in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                        ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime"),
                        ("XDG_CACHE_HOME", "cache")):
        env[var] = os.path.join(work, folder)
        os.makedirs(env[var], mode=0o700)
    return env


def sine_audio(work, seconds):
    """A few MPEG frames of a sine, without any tag or Xing header."""
    path = os.path.join(work, "audio.mp3")
    run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=%s" % seconds,
         "-ac", "1", "-ar", "44100", "-c:a", "libmp3lame", "-b:a", "64k",
         "-id3v2_version", "0", "-write_xing", "0", path])
    return open(path, "rb").read()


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


def utf16(major, fid, prefix, text):
    """A UTF-16 frame: the encoding byte, what comes before the text (a language, a
    description), and the text."""
    return frame(major, fid, b"\1" + prefix + text.encode("utf-16"))


def overclaiming_tag(frames, damage, more):
    """A 2.3 tag whose frames and padding are followed by damage (what an older tag left), and
    whose header claims more bytes than there are before the audio."""
    body = b"".join(frames) + damage
    return b"ID3\3\0\0" + syncsafe(len(body) + more) + body


def footer_tag(frames, padding=b""):
    """A 2.4 tag with a footer and no padding, as some writers put it before the audio."""
    body = b"".join(frames) + padding
    return (b"ID3\4\0\x10" + syncsafe(len(body)) + body +
            b"3DI\4\0\x10" + syncsafe(len(body)))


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


def picture(major, desc, data, kind=3, mime=b"image/jpeg"):
    return frame(major, b"APIC", b"\0" + mime + b"\0" + bytes([kind]) + desc.encode("latin-1") +
                 b"\0" + data)


def lyrics(major, lang, desc, text):
    return frame(major, b"USLT", b"\0" + lang + desc.encode("latin-1") + b"\0" +
                 text.encode("latin-1"))


def geob(major, encoding, desc, data):
    """A general object as DJ programs keep cue points and beat grids in them."""
    if encoding == 0:
        head = b"\0application/octet-stream\0\0" + desc.encode("latin-1") + b"\0"
    else:
        head = (b"\1application/octet-stream\0" + b"\xff\xfe\0\0" +
                desc.encode("utf-16-le").join([b"\xff\xfe", b"\0\0"]))
    return frame(major, b"GEOB", head + data)


COVER = b"\xff\xd8\xff\xe0" + b"\0\x10JFIF\0\1\1\0\0\1\0\1\0\0" + b"\xff\xd9"
OTHER_COVER = COVER[:-2] + b"\x01\x02" + COVER[-2:]
LONG_DESCRIPTION = "A picture description that runs on for well over sixty-four characters"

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
    # Values this program would not write itself: no write may change their meaning.
    ("odd-values-23", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Oddity"), latin1(3, b"TIT2", "Values"), latin1(3, b"TALB", "Strange"),
        latin1(3, b"TRCK", "5 of 12"), latin1(3, b"TPOS", "Disc 1"), latin1(3, b"TYER", "1999"),
        latin1(3, b"TORY", "c. 1970"), latin1(3, b"TDAT", "3213"), latin1(3, b"TIME", "2561"),
        latin1(3, b"TLEN", "3:00"), latin1(3, b"TDLY", "abc"),
        picture(3, LONG_DESCRIPTION, COVER, kind=4)]))),
    ("odd-values-24", by_bytes(tag(4, [
        latin1(4, b"TPE1", "Oddity"), latin1(4, b"TIT2", "Dates"), latin1(4, b"TALB", "Strange"),
        latin1(4, b"TRCK", "1-03"), latin1(4, b"TPOS", "3 / 12"), latin1(4, b"TDRC", "2001"),
        latin1(4, b"TDRL", "unknown"), latin1(4, b"TDOR", "0000")]))),
    ("odd-year-23", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Oddity"), latin1(3, b"TIT2", "Year"), latin1(3, b"TALB", "Strange"),
        latin1(3, b"TRCK", "2"), latin1(3, b"TYER", "c1999")]))),
    ("track-a1", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Side"), latin1(3, b"TIT2", "Vinyl"), latin1(3, b"TALB", "Record"),
        latin1(3, b"TRCK", "A1")]))),
    # Frames of one key more than once: another program's business, so they all stay.
    ("duplicates-23", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Twice"), latin1(3, b"TIT2", "Doubles"), latin1(3, b"TALB", "Pairs"),
        latin1(3, b"TRCK", "3"), picture(3, "", COVER), picture(3, "", OTHER_COVER),
        lyrics(3, b"eng", "", "first lyrics"), lyrics(3, b"eng", "", "second lyrics"),
        comm(3, "DJ", "first note"), comm(3, "DJ", "second note"),
        frame(3, b"WOAF", b"http://a.example/1"),
        frame(3, b"WOAF", b"http://a.example/2"),
        geob(3, 0, "Serato Markers_", b"\x01\x01cue points"),
        geob(3, 1, "Serato Markers_", b"\x02\x02beat grid")]))),
    # Plain comments in several languages: the fix sets the one the list shows.
    ("plain-comments-languages", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Polyglot"), latin1(3, b"TIT2", "Tongues"), latin1(3, b"TALB", "Babel"),
        latin1(3, b"TRCK", "4"),
        frame(3, b"COMM", b"\0eng\0english comment"),
        frame(3, b"COMM", b"\0fra\0commentaire"), frame(3, b"COMM", b"\0deu\0Kommentar"),
        frame(3, b"COMM", b"\0XXX\0unknown language"),
        frame(3, b"COMM", b"\0\0\0\0zero language")]))),
    ("comment-language-xxx", by_bytes(tag(3, [
        latin1(3, b"TPE1", "Lingo"), latin1(3, b"TIT2", "Codes"), latin1(3, b"TALB", "Letters"),
        latin1(3, b"TRCK", "5"), frame(3, b"COMM", b"\0xxx\0lower case code"),
        frame(3, b"COMM", b"\0XXXnote\0described, upper case code")]))),
    # Version 2.3 lists as TagLib writes them, and one artist of two written with "/".
    ("list-in-23", by_bytes(tag(3, [
        frame(3, b"TPE1", b"\0piman/jzig"), latin1(3, b"TIT2", "Pair"), latin1(3, b"TALB", "Two"),
        latin1(3, b"TRCK", "6"), frame(3, b"TCOM", b"\0Composer A\0Composer B"),
        latin1(3, b"TCON", "(4)(9)")]))),
    ("slash-in-24-artist", by_bytes(tag(4, [
        latin1(4, b"TPE1", "Bob/Alice Band"), latin1(4, b"TIT2", "Together"),
        latin1(4, b"TALB", "Joined"), latin1(4, b"TRCK", "7")]))),
    ("id3v1-space-padded", by_bytes(b"", b"TAG" + b"Spaced Title".ljust(30) +
                                    b"Spaced Artist".ljust(30) + b"Spaced Album".ljust(30) +
                                    b"2002" + b"spaced comment".ljust(28) + b"\0\x03\x11")),
    ("id3v1-later-genre", by_bytes(b"", v1block("Late Genre", "Baroque Band", "Fugues", "1720",
                                                 "", 2, 150))),
    ("footer-24", by_bytes(footer_tag([
        latin1(4, b"TPE1", "Footed"), latin1(4, b"TIT2", "Tag End"), latin1(4, b"TALB", "Footer"),
        latin1(4, b"TRCK", "8")]))),
    ("itunes-padded-short-ids", by_bytes(tag(3, [
        frame(3, b"TP1\0", b"\0Padded Artist"), frame(3, b"TT2\0", b"\0Padded Title"),
        frame(3, b"TAL\0", b"\0Padded Album"), frame(3, b"TEN\0", b"\0iTunes 12"),
        frame(3, b"COM\0", b"\0eng\0padded comment")]))),
    ("damaged-tag-into-audio", by_bytes(overclaiming_tag([
        latin1(3, b"TPE1", "Broken"), latin1(3, b"TIT2", "Claim"), latin1(3, b"TALB", "Damage"),
        latin1(3, b"TRCK", "9")],
        b"\0" * 64 + latin1(3, b"TIT2", "remains of an older tag") * 40, 700))),
]
