/*
 * Tests the MPEG audio check on streams built in memory from 417-byte test frames, with tags added
 * at either end and damage placed at known offsets. Each damage case lists the problem kinds and
 * offsets expected, in order, and FindsEachDamageWhereItIs compares them with what CheckAudio
 * reports. Other tests cover a stream longer than the read window, the cap on kept problems, an
 * early stop, files that cannot be opened, and sizes read from ID3v2 headers.
 */
#include "audio/AudioCheck.h"
#include "audio/AudioSpan.h"

#include "support/MPEGFrames.h"
#include "support/TempFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>

namespace {

constexpr std::uint32_t kHeader = 0xFFFB9064;  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
// Bytes in one unpadded frame of kHeader: 144 × 128000 / 44100 rounds down to 417, so frame i
// starts at i × 417.
constexpr int kLength = 417;
constexpr int kFrames = 20;

// A 10-byte ID3v2.3 header over a zeroed body whose size is syncsafe, seven bits per byte: 300 is
// stored as 2 and 44, read back as 2 × 128 + 44. Only the last two size bytes are filled, which is
// enough below 16384.
QByteArray ID3v2Tag(int bodySize) {
  const QByteArray size =
      QByteArray(1, '\0') + char(0) + char(bodySize >> 7) + char(bodySize & 0x7F);
  return QByteArray("ID3\x03\x00\x00", 6) + size + QByteArray(bodySize, '\0');
}

QByteArray ID3v1Tag() { return QByteArray("TAG") + QByteArray(125, ' '); }

QByteArray ApeTag() {
  // Footer only: 32 bytes, its size field counting itself and the one item before it.
  QByteArray items(20, 'a');
  QByteArray footer = QByteArray("APETAGEX") + QByteArray::fromHex("d0070000") +
                      QByteArray::fromHex("34000000") + QByteArray::fromHex("01000000") +
                      QByteArray(12, '\0');
  return items + footer;
}

// A Lyrics3 v2 block: the 21-byte body, then its size as six digits, 000021, then the closing
// marker.
QByteArray Lyrics3Block() {
  const QByteArray body = "LYRICSBEGININD00002\r\n";
  return body + QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200";
}

QByteArray Clean() { return TestFrames(kHeader, kLength, kFrames); }

QByteArray Inserted(QByteArray bytes, qsizetype at, const QByteArray& what) {
  return bytes.insert(at, what);
}

struct TDamageCase {
  const char* Name;
  QByteArray Bytes;
  // The problems found, in order of their offsets.
  QList<std::pair<TAudioProblemKind, qint64>> Expected;
};

QList<TDamageCase> DamageCases() {
  const QByteArray clean = Clean();
  const QByteArray tag = ID3v2Tag(100);
  QByteArray cut = clean;
  cut.remove(5 * kLength + 100, kLength - 50);
  QByteArray protectedFrames;
  for (int i = 0; i < kFrames; ++i)
    protectedFrames += ProtectFrame(TestFrame(0xFFFA9064, kLength, i), 32);
  QByteArray flipped = protectedFrames;
  // Flips one bit 10 bytes into protected frame 3, so that frame's stored CRC no longer matches
  // and FrameCrc is expected at 3 × kLength.
  flipped[3 * kLength + 10] = char(flipped[3 * kLength + 10] ^ 0x04);
  // Counts that the 'info header right' case treats as correct; the 'frame count' and 'byte count'
  // cases each change one of them.
  const QByteArray xing = InfoFrame("Info", kFrames - 1, kFrames * kLength);
  const QByteArray rest = TestFrames(kHeader, kLength, kFrames - 1);
  using K = TAudioProblemKind;
  // Audio after ID3v2Tag(100) starts at 110, the 10-byte header plus the body. Removing kLength −
  // 50 bytes from 100 bytes into frame 5 shortens it, so no header sits at 6 × kLength. Truncating
  // at 19 × kLength + 200 leaves the last frame with 200 of its 417 bytes.
  return {
      {"clean", clean, {}},
      {"tags at both ends", tag + clean + Lyrics3Block() + ApeTag() + ID3v1Tag(), {}},
      {"info header right", xing + rest, {}},
      {"protected frames", protectedFrames, {}},
      {"no audio", tag + QByteArray(5000, '\0'), {{K::NoAudio, 110}}},
      {"junk before audio", tag + QByteArray(50, '\0') + clean, {{K::JunkBeforeAudio, 110}}},
      {"cut in mid-frame", cut, {{K::BrokenChain, 6 * kLength}}},
      {"junk between frames",
       Inserted(clean, 3 * kLength, QByteArray(100, '\x11')),
       {{K::BrokenChain, 3 * kLength}}},
      {"junk after the last frame",
       clean + QByteArray(300, '\x11'),
       {{K::BrokenChain, clean.size()}}},
      {"truncated", clean.first(19 * kLength + 200), {{K::TruncatedFrame, 19 * kLength}}},
      {"cut within the last header",
       clean + QByteArray("\xFF\xFB"),
       {{K::TruncatedFrame, clean.size()}}},
      {"ID3v2 inside",
       Inserted(clean, 4 * kLength, ID3v2Tag(30)),
       {{K::ID3v2InAudio, 4 * kLength}}},
      {"two ID3v1 tags", clean + ID3v1Tag() + ID3v1Tag(), {{K::SeveralID3v1, clean.size()}}},
      {"another sample rate",
       clean + TestFrames(0xFFFB9464, 384, 10),
       {{K::MixedStream, clean.size()}}},
      {"frame CRC", flipped, {{K::FrameCrc, 3 * kLength}}},
      {"frame count",
       InfoFrame("Info", kFrames + 5, kFrames * kLength) + rest,
       {{K::FrameCount, 0}}},
      {"byte count", InfoFrame("Info", kFrames - 1, 999) + rest, {{K::ByteCount, 0}}},
      {"LAME tag CRC",
       InfoFrame("Info", kFrames - 1, kFrames * kLength, "LAME3.100", 1, true) + rest,
       {{K::LameTagCrc, 190}}},
  };
}

}  // namespace

// Each case must yield exactly its listed kinds at their offsets, in order, each with a text; a
// case counts as damaged exactly when it lists a problem, and none may end stopped.
TEST(AudioCheck, FindsEachDamageWhereItIs) {
  for (const TDamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.Name);
    TAudioMemory source(c.Bytes);
    const TAudioCheck check = CheckAudio(source);
    QList<std::pair<TAudioProblemKind, qint64>> found;
    for (const TAudioProblem& problem : check.Problems) {
      found.append({problem.Kind, problem.Offset});
      EXPECT_FALSE(problem.Text.isEmpty());
    }
    EXPECT_EQ(found, c.Expected);
    EXPECT_EQ(check.Damaged(), !c.Expected.isEmpty());
    EXPECT_FALSE(check.Stopped);
  }
}

// The audio spans 110 to 110 + 20 × 417 = 8450; the trailing Lyrics3, APE and ID3v1 tags are left
// out of it.
TEST(AudioCheck, CountsFramesAndFindsTheAudioBetweenTheTags) {
  const QByteArray tag = ID3v2Tag(100);
  const QByteArray bytes = tag + Clean() + Lyrics3Block() + ApeTag() + ID3v1Tag();
  TAudioMemory source(bytes);
  const TAudioCheck check = CheckAudio(source);
  EXPECT_EQ(check.Frames, kFrames);
  EXPECT_EQ(check.AudioStart, tag.size());
  EXPECT_EQ(check.AudioEnd, tag.size() + kFrames * kLength);
}

TEST(AudioCheck, AWindowSmallerThanTheFileReadsItInPieces) {
  // A long stream crosses many window refills; damage past the first window is still found.
  QByteArray bytes = TestFrames(kHeader, kLength, 2000);
  // Seven junk bytes at 1500 × 417 = 625500: the break is reported there, yet all 2000 frames are
  // still counted.
  bytes.insert(1500 * kLength, QByteArray(7, '\x11'));
  TAudioMemory source(bytes);
  const TAudioCheck check = CheckAudio(source);
  ASSERT_EQ(check.Problems.size(), 1);
  EXPECT_EQ(check.Problems[0].Kind, TAudioProblemKind::BrokenChain);
  EXPECT_EQ(check.Problems[0].Offset, 1500 * kLength);
  EXPECT_EQ(check.Frames, 2000);
}

TEST(AudioCheck, ProblemsPastTheLimitAreCountedNotKept) {
  QByteArray bytes;
  // Pairs of frames, so that each pair shows itself a stream, with junk between them.
  for (int i = 0; i < 1500; ++i) bytes += TestFrames(kHeader, kLength, 2) + QByteArray(3, '\x11');
  TAudioMemory source(bytes);
  const TAudioCheck check = CheckAudio(source);
  // The 1500 three-byte gaps give 1500 problems: the first 1000 are kept and the remaining 500
  // only counted.
  EXPECT_EQ(check.Problems.size(), 1000);
  EXPECT_EQ(check.Omitted, 500);
}

TEST(AudioCheck, AStopEndsTheWalk) {
  TAudioMemory source(Clean());
  // Set before the call, so the walk is told to stop from the start and cannot reach all 20
  // frames.
  const std::atomic_bool stop{true};
  const TAudioCheck check = CheckAudio(source, &stop);
  EXPECT_TRUE(check.Stopped);
  EXPECT_LT(check.Frames, kFrames);
}

TEST(AudioCheck, AFileThatCannotBeOpenedIsReported) {
  TTestFolder folder;
  const TAudioCheck check = CheckAudioFile(folder.Path("missing.mp3"));
  ASSERT_EQ(check.Problems.size(), 1);
  EXPECT_EQ(check.Problems[0].Kind, TAudioProblemKind::Unreadable);
  const TAudioCheck onFolder = CheckAudioFile(folder.Path(""));
  ASSERT_EQ(onFolder.Problems.size(), 1);
  EXPECT_EQ(onFolder.Problems[0].Kind, TAudioProblemKind::Unreadable);
  const TAudioCheck whole = CheckAudioFile(folder.Write("a.mp3", Clean()));
  EXPECT_FALSE(whole.Damaged());
  EXPECT_EQ(whole.Frames, kFrames);
}

TEST(AudioCheck, ANamedPipeIsReportedWithoutWaitingForAWriter) {
  TTestFolder folder;
  const QString fifo = folder.Path("pipe.mp3");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer opens it, so the check runs on its own thread
  // and is given 20 seconds.
  auto check = std::async(std::launch::async, [&] { return CheckAudioFile(fifo); });
  if (check.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the check waits for a writer";
    QFile writer(fifo);  // lets it go, so that the test can end
    writer.open(QIODevice::WriteOnly);
  }
  const TAudioCheck result = check.get();
  ASSERT_EQ(result.Problems.size(), 1);
  EXPECT_EQ(result.Problems[0].Kind, TAudioProblemKind::Unreadable);
}

TEST(AudioSpan, TagSizesComeFromTheirHeaders) {
  EXPECT_EQ(ID3v2TagSize(ID3v2Tag(300)), 310);
  // A 2.4 tag with a footer.
  EXPECT_EQ(ID3v2TagSize(QByteArray("ID3\x04\x00\x10\x00\x00\x01\x00", 10)), 10 + 128 + 10);
  // Size bytes with their high bit set are no tag header.
  EXPECT_EQ(ID3v2TagSize(QByteArray("ID3\x03\x00\x00\x00\x00\x81\x00", 10)), 0);
  EXPECT_EQ(ID3v2TagSize(QByteArray("ID3\x03", 4)), 0);
}
