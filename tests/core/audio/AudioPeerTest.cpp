/*
 * Compares the audio code with outside tools run as peers. Files that ffmpeg encodes with
 * libmp3lame or libshine, at several rates and modes, must agree with ffprobe on duration and
 * bitrate. Damaged copies are matched against mp3val's warnings, and files retagged by mutagen,
 * TagLib and id3v2 must stay free of problems. Encode makes all the test audio, FactsOf reads
 * facts the way the scan does, and Mp3valWarnings turns mp3val's output into sets of problem kinds
 * so the two reports can be matched.
 */
#include "audio/AudioCheck.h"
#include "audio/AudioFacts.h"
#include "audio/AudioSpan.h"

#include "support/MPEGFrames.h"
#include "support/Peers.h"
#include "support/TempFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// One ffmpeg encode and what its facts must show: SampleRate and Channels are also passed to
// ffmpeg, and Mode is the mode the facts are expected to report.
struct TEncodeCase {
  const char* Name;
  QStringList Arguments;  // ffmpeg's, after the input
  int SampleRate;
  int Channels;
  TAudioMode Mode;
};

// Encodes a 440 Hz sine from ffmpeg's lavfi source, seconds long, into Name.mp3, overwriting any
// earlier file; the case's own arguments go after the input options and before the output path.
QString Encode(const TTestFolder& folder, const TEncodeCase& c, double seconds = 3.3) {
  const QString path = folder.Path(QString::fromLatin1(c.Name) + ".mp3");
  QStringList arguments = {"-v",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                           "-ac",
                           QString::number(c.Channels),
                           "-ar",
                           QString::number(c.SampleRate)};
  RunPeer("ffmpeg", arguments + c.Arguments + QStringList{path});
  return path;
}

// The facts as the scan reads them: the first bytes behind the ID3v2 tag, and the file's size
// less its tags.
std::optional<TAudioFacts> FactsOf(const QString& path) {
  const QByteArray bytes = TTestFolder::Read(path);
  const qint64 tagEnd = ID3v2TagSize(bytes);
  // The facts get at most 4096 bytes from the end of the ID3v2 tag, and a trailing 128 bytes
  // starting with TAG is taken off the size as an ID3v1 tag.
  const bool id3v1 = bytes.size() >= 128 && bytes.sliced(bytes.size() - 128).startsWith("TAG");
  return ReadAudioFacts(
      QByteArrayView(bytes).sliced(tagEnd, std::min<qint64>(4096, bytes.size() - tagEnd)),
      bytes.size() - tagEnd - (id3v1 ? 128 : 0));
}

struct TProbe {
  double Duration = 0;
  double Bitrate = 0;  // bit/s
};

TProbe Probe(const QString& path) {
  const QByteArray out =
      RunPeer("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=duration,bit_rate", "-of", "json", path});
  const QJsonObject stream =
      QJsonDocument::fromJson(out).object()["streams"].toArray().first().toObject();
  return {stream["duration"].toString().toDouble(), stream["bit_rate"].toString().toDouble()};
}

// LAME CBR, VBR and ABR and shine CBR, at rates from 8000 to 48000 Hz, mono and stereo, with and
// without the Info header, and one with an ID3v1 tag.
const TEncodeCase kEncodes[] = {
    {"cbr-128-44k-stereo", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2, TAudioMode::CBR},
    {"cbr-64-22k-mono", {"-c:a", "libmp3lame", "-b:a", "64k"}, 22050, 1, TAudioMode::CBR},
    {"cbr-32-8k-mono", {"-c:a", "libmp3lame", "-b:a", "32k"}, 8000, 1, TAudioMode::CBR},
    {"cbr-96-32k-noxing",
     {"-c:a", "libmp3lame", "-b:a", "96k", "-write_xing", "0"},
     32000,
     2,
     TAudioMode::CBR},
    {"cbr-48-16k-noxing",
     {"-c:a", "libmp3lame", "-b:a", "48k", "-write_xing", "0"},
     16000,
     2,
     TAudioMode::CBR},
    {"cbr-320-48k-v1",
     {"-c:a", "libmp3lame", "-b:a", "320k", "-write_id3v1", "1"},
     48000,
     2,
     TAudioMode::CBR},
    {"vbr-q4-48k-stereo", {"-c:a", "libmp3lame", "-q:a", "4"}, 48000, 2, TAudioMode::VBR},
    {"vbr-q2-44k-stereo", {"-c:a", "libmp3lame", "-q:a", "2"}, 44100, 2, TAudioMode::VBR},
    {"vbr-q6-22k-mono", {"-c:a", "libmp3lame", "-q:a", "6"}, 22050, 1, TAudioMode::VBR},
    {"vbr-q5-16k-mono", {"-c:a", "libmp3lame", "-q:a", "5"}, 16000, 1, TAudioMode::VBR},
    {"abr-96-44k-stereo",
     {"-c:a", "libmp3lame", "-abr", "1", "-b:a", "96k"},
     44100,
     2,
     TAudioMode::VBR},
    {"abr-64-32k-mono",
     {"-c:a", "libmp3lame", "-abr", "1", "-b:a", "64k"},
     32000,
     1,
     TAudioMode::VBR},
    {"shine-128-48k", {"-c:a", "libshine", "-b:a", "128k"}, 48000, 2, TAudioMode::CBR},
    {"shine-64-32k-noxing",
     {"-c:a", "libshine", "-b:a", "64k", "-write_xing", "0"},
     32000,
     1,
     TAudioMode::CBR},
};

}  // namespace

// ffmpeg marks no ABR in its LAME tag: its ABR files say Xing, as its VBR files do.
TEST(AudioFactsPeer, DurationAndBitrateAgreeWithFfprobe) {
  TTestFolder folder;
  for (const TEncodeCase& c : kEncodes) {
    SCOPED_TRACE(c.Name);
    const QString path = Encode(folder, c);
    const auto facts = FactsOf(path);
    ASSERT_TRUE(facts);
    const TProbe probe = Probe(path);
    // Tolerance of one frame: 1152 samples per frame from 32000 Hz up and 576 below, so 26.1 ms at
    // 44100 Hz and 72 ms at 8000 Hz.
    const int samples = c.SampleRate >= 32000 ? 1152 : 576;
    const double frameMs = 1000.0 * samples / c.SampleRate;
    EXPECT_LE(std::abs(facts->DurationMs - probe.Duration * 1000), frameMs)
        << facts->DurationMs << " against " << probe.Duration;
    // The facts hold kbit/s and ffprobe gives bit/s, so 128000 from ffprobe is compared with 128,
    // within 1.
    EXPECT_LE(std::abs(facts->Bitrate - probe.Bitrate / 1000), 1.0)
        << facts->Bitrate << " against " << probe.Bitrate;
    EXPECT_EQ(facts->SampleRate, c.SampleRate);
    EXPECT_EQ(facts->Channels == TAudioChannels::Mono, c.Channels == 1);
    EXPECT_EQ(facts->Mode, c.Mode);
    // Encodes made with -write_xing 0 have no Info header and must show no Lavc encoder; every
    // other encode must name one.
    const bool header = !c.Arguments.contains("-write_xing");
    EXPECT_EQ(facts->Encoder.startsWith(u"Lavc"), header) << facts->Encoder.toStdString();
  }
}

namespace {

// What mp3val warns of, each line turned into the kinds of ours that name the same damage.
// Its note that a file has no tag is no damage.
QList<QSet<TAudioProblemKind>> Mp3valWarnings(const QString& path) {
  using K = TAudioProblemKind;
  const QString out = QString::fromUtf8(RunPeer("mp3val", {path}));
  // Maps a fragment of a warning to the kinds that can stand for it; when several fragments match
  // one line, the last in this table wins.
  const std::pair<const char*, QSet<K>> kMeanings[] = {
      {"Wrong number of MPEG frames", {K::FrameCount}},
      {"Wrong number of MPEG data bytes", {K::ByteCount}},
      {"truncated or there is garbage", {K::TruncatedFrame, K::BrokenChain}},
      {"Garbage at the end", {K::BrokenChain, K::SeveralID3v1, K::TruncatedFrame}},
      {"resynchronized", {K::BrokenChain, K::ID3v2InAudio, K::JunkBeforeAudio}},
      {"Wrong CRC", {K::FrameCrc}},
  };
  QList<QSet<K>> warnings;
  for (const QString& line : out.split(u'\n')) {
    if (!line.startsWith(u"WARNING") || line.contains(u"No supported tags")) continue;
    QSet<K> kinds;
    for (const auto& [text, meaning] : kMeanings)
      if (line.contains(QLatin1String(text))) kinds = meaning;
    // An unknown warning fails here and adds an empty set, which no found set intersects, so it
    // fails the later check too.
    EXPECT_FALSE(kinds.isEmpty()) << "unknown to this test: " << line.toStdString();
    warnings << kinds;
  }
  return warnings;
}

QSet<TAudioProblemKind> KindsFound(const QString& path) {
  QSet<TAudioProblemKind> kinds;
  for (const TAudioProblem& problem : CheckAudioFile(path).Problems) kinds << problem.Kind;
  return kinds;
}

// The frames of a constant stream without a header, each given a CRC: its two bytes follow
// the header, and the frame's last two bytes go to keep its length.
QByteArray Protected(const QByteArray& stream) {
  QByteArray out;
  // Walks a 128 kbit/s, 44.1 kHz stream frame by frame, stopping once fewer than four bytes remain
  // for a header.
  for (qsizetype at = 0; at + 4 <= stream.size();) {
    const auto* h = reinterpret_cast<const uchar*>(stream.constData() + at);
    // 417 bytes, plus one when the padding bit, bit 1 of the third header byte, is set.
    const int length = 144 * 128000 / 44100 + ((h[2] >> 1) & 1);
    QByteArray frame = stream.mid(at, 4) + QByteArray(2, '\0') + stream.mid(at + 4, length - 6);
    // Clearing the lowest bit of the second header byte, the MPEG protection bit, marks the frame
    // as carrying a CRC.
    frame[1] = char(frame[1] & 0xFE);
    out += ProtectFrame(frame, 32);
    at += length;
  }
  return out;
}

// Offset of the frame index frames past from, stepping by the same 128 kbit/s, 44.1 kHz length;
// each frame walked must have that size.
qint64 FrameStart(const QByteArray& bytes, qint64 from, int index) {
  qint64 at = from;
  for (int i = 0; i < index; ++i) {
    const auto* h = reinterpret_cast<const uchar*>(bytes.constData() + at);
    at += 144 * 128000 / 44100 + ((h[2] >> 1) & 1);
  }
  return at;
}

// A damaged file, the kinds the check must find in it, and whether mp3val is expected to warn at
// all.
struct TDamaged {
  const char* Name;
  QByteArray Bytes;
  QSet<TAudioProblemKind> Kinds;  // at least these
  bool Mp3valSees;
};

QList<TDamaged> DamagedFiles(const QByteArray& cbr, const QByteArray& vbr, const QByteArray& other,
                             const QByteArray& plain) {
  using K = TAudioProblemKind;
  const qint64 tag = ID3v2TagSize(cbr);
  const qint64 frame20 = FrameStart(cbr, tag, 20);
  const QByteArray v1 = "TAG" + QByteArray(125, ' ');
  // A second ID3v2 tag to put inside the audio: a 10-byte header giving size 20, then 20 zero
  // bytes, 30 bytes in all.
  const QByteArray inner = QByteArray("ID3\x03\0\0\0\0\0\x14", 10) + QByteArray(20, '\0');
  QByteArray lame = cbr;
  // Flips one bit 170 bytes past the tag, inside the first frame; this case expects LameTagCrc.
  lame[tag + 170] = char(lame[tag + 170] ^ 0x20);
  QByteArray count = cbr;
  // In the Xing layout the frame count follows Info and four flag bytes, so this sets it to 50,
  // while five seconds at 44.1 kHz take about 191 frames.
  count.replace(count.indexOf("Info") + 8, 4, BigEndian32(50));
  QByteArray crc = Protected(plain);
  // Flips a bit 20 bytes into protected frame 10, so that frame's CRC check fails.
  crc[FrameStart(crc, 0, 10) + 20] = char(crc[FrameStart(crc, 0, 10) + 20] ^ 0x08);
  QByteArray lost = vbr;
  // Removes 1000 bytes from the middle of the VBR file, so the chain, the frame count and the byte
  // count all disagree.
  lost.remove(vbr.size() / 2, 1000);
  return {
      {"cut in mid-frame", cbr.first(frame20 + 200), {K::TruncatedFrame, K::FrameCount}, true},
      {"bytes lost", lost, {K::BrokenChain, K::FrameCount, K::ByteCount}, true},
      {"junk between frames",
       cbr.first(frame20) + QByteArray(333, '\x5A') + cbr.sliced(frame20),
       {K::BrokenChain},
       true},
      {"junk before the first frame",
       cbr.first(tag) + QByteArray(77, '\0') + cbr.sliced(tag),
       {K::JunkBeforeAudio},
       true},
      {"spliced sample rates", cbr + other, {K::MixedStream, K::FrameCount}, true},
      {"ID3v2 inside", cbr.first(frame20) + inner + cbr.sliced(frame20), {K::ID3v2InAudio}, true},
      {"two ID3v1 tags", cbr + v1 + v1, {K::SeveralID3v1}, true},
      {"Info frame count", count, {K::FrameCount}, true},
      {"frame CRC", crc, {K::FrameCrc}, true},
      // mp3val does not check the LAME tag's CRC.
      {"LAME tag CRC", lame, {K::LameTagCrc}, false},
  };
}

}  // namespace

// Four five-second encodes: CBR and VBR at 44.1 kHz with ffmpeg's default ID3v2 tag and Info
// header, a 48 kHz CBR without either to splice on, and a plain 44.1 kHz CBR to protect.
TEST(AudioCheckPeer, FindsWhatMp3valFindsInDamagedEncodes) {
  TTestFolder folder;
  const auto read = [&](const TEncodeCase& c) { return TTestFolder::Read(Encode(folder, c, 5)); };
  const QByteArray cbr = read({"cbr", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2});
  const QByteArray vbr = read({"vbr", {"-c:a", "libmp3lame", "-q:a", "3"}, 44100, 2});
  const QByteArray other =
      read({"other",
            {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"},
            48000,
            2});
  const QByteArray plain =
      read({"plain",
            {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"},
            44100,
            2});
  // The frames made protected are whole by mp3val's reading too.
  const QString protectedPath = folder.Write("protected.mp3", Protected(plain));
  // Both checkers must accept the protected stream, or the CRC case below would show nothing.
  EXPECT_TRUE(Mp3valWarnings(protectedPath).isEmpty());
  EXPECT_TRUE(KindsFound(protectedPath).isEmpty());
  for (const TDamaged& d : DamagedFiles(cbr, vbr, other, plain)) {
    SCOPED_TRACE(d.Name);
    const QString path = folder.Write(QString::fromLatin1(d.Name) + ".mp3", d.Bytes);
    const QSet<TAudioProblemKind> found = KindsFound(path);
    // The check may find more kinds than those listed, but must find each listed one.
    EXPECT_TRUE(found.contains(d.Kinds)) << found.size();
    const auto warnings = Mp3valWarnings(path);
    EXPECT_EQ(!warnings.isEmpty(), d.Mp3valSees);
    for (const QSet<TAudioProblemKind>& warning : warnings)
      EXPECT_TRUE(found.intersects(warning)) << "a warning of mp3val has no problem of ours";
  }
}

TEST(AudioCheckPeer, CleanEncodesHaveNoProblem) {
  TTestFolder folder;
  for (const TEncodeCase& c : kEncodes) {
    SCOPED_TRACE(c.Name);
    const QString path = Encode(folder, c, 2);
    EXPECT_TRUE(Mp3valWarnings(path).isEmpty());
    const TAudioCheck check = CheckAudioFile(path);
    for (const TAudioProblem& problem : check.Problems)
      ADD_FAILURE() << AudioProblemKindName(problem.Kind).toStdString() << " at " << problem.Offset
                    << ": " << problem.Text.toStdString();
    // Two seconds hold about 27 frames even at 8000 Hz with 576 samples per frame, so 10 is a
    // loose floor.
    EXPECT_GT(check.Frames, 10);
  }
}

// What other taggers leave around the audio (padding, a 2.4 footer, an APE tag, an ID3v1 tag, a
// tag added to one already there) is no damage: the check finds the same frames as in the
// untagged file, and nothing to report.
TEST(AudioCheckPeer, FilesTaggedByPeersHaveNoProblem) {
  // The Python script given to mutagen: 'ape' writes an APEv2 tag; 'v3' or 'v4' write ID3v2.3 or
  // 2.4, chosen by the last digit, along with an ID3v1 tag, 1024 bytes of padding, a
  // 3000-character comment and a 10240-byte picture.
  const char* const kMutagen = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, APIC, COMM
from mutagen.apev2 import APEv2
path, kind = sys.argv[1], sys.argv[2]
if kind == "ape":
    ape = APEv2()
    ape["Title"] = "Song"
    ape.save(path)
else:
    tag = ID3()
    tag.add(TIT2(encoding=3, text="Song"))
    tag.add(TPE1(encoding=1, text="Band"))
    tag.add(COMM(encoding=1, lang="eng", desc="", text="x" * 3000))
    tag.add(APIC(encoding=0, mime="image/png", type=3, data=bytes(range(256)) * 40))
    tag.save(path, v2_version=int(kind[-1]), v1=2, padding=lambda info: 1024)
)";
  const struct {
    const char* Name;
    std::function<void(const QString&)> Tag;
  } taggers[] = {
      {"mutagen 2.3 and ID3v1",
       [&](const QString& p) {
         RunPeer(kSystemPython, {"-c", kMutagen, p, "v3"});
       }},
      {"mutagen 2.4 and ID3v1",
       [&](const QString& p) {
         RunPeer(kSystemPython, {"-c", kMutagen, p, "v4"});
       }},
      {"mutagen APE",
       [&](const QString& p) {
         RunPeer(kSystemPython, {"-c", kMutagen, p, "ape"});
       }},
      {"TagLib 2.3",
       [](const QString& p) {
         RunPeer(QStringLiteral(TAGLIB_PEER), {"write", p, "3", "latin1"});
       }},
      {"TagLib 2.4",
       [](const QString& p) {
         RunPeer(QStringLiteral(TAGLIB_PEER), {"write", p, "4", "utf8"});
       }},
      {"id3v2 both tags",
       [](const QString& p) {
         RunPeer("id3v2", {"-a", "Band", "-t", "Song", "-T", "3", p});
       }},
      {"mutagen over id3v2",
       [&](const QString& p) {
         RunPeer("id3v2", {"-1", "-a", "Band", p});
         RunPeer(kSystemPython, {"-c", kMutagen, p, "v4"});
       }},
  };
  TTestFolder folder;
  // A CBR with an Info header, a VBR and a CBR without an Info header; each must be undamaged
  // before any tagging.
  for (const TEncodeCase& c : {kEncodes[0], kEncodes[6], kEncodes[3]}) {
    const QString plain = Encode(folder, c, 2);
    const TAudioCheck before = CheckAudioFile(plain);
    ASSERT_FALSE(before.Damaged()) << c.Name;
    for (const auto& tagger : taggers) {
      SCOPED_TRACE(std::string(c.Name) + ", " + tagger.Name);
      const QString path = folder.Path("tagged.mp3");
      // QFile::copy does not overwrite, so the copy tagged for the previous tagger is removed
      // first.
      QFile::remove(path);
      ASSERT_TRUE(QFile::copy(plain, path));
      tagger.Tag(path);
      // A tagger that left the bytes unchanged would make the checks below show nothing.
      ASSERT_NE(TTestFolder::Read(path), TTestFolder::Read(plain)) << "the tagger wrote nothing";
      const TAudioCheck check = CheckAudioFile(path);
      for (const TAudioProblem& problem : check.Problems)
        ADD_FAILURE() << AudioProblemKindName(problem.Kind).toStdString() << " at "
                      << problem.Offset << ": " << problem.Text.toStdString();
      EXPECT_EQ(check.Frames, before.Frames);
      // Tags may move the audio within the file but must not change its length or its frame count.
      EXPECT_EQ(check.AudioEnd - check.AudioStart, before.AudioEnd - before.AudioStart);
    }
  }
}
