/*
 * Checks that a scan records duration, bitrate, sample rate, stream mode and channels as ffprobe
 * reads them, and that the list columns and the command line's column option show them. The
 * ScanAudioTest fixture points the XDG config, data and state folders into a temporary home before
 * any core is built, and CoreSetup places the settings store and log there. Audio comes from
 * ffmpeg in several encodings and is wrapped in ID3 tags of different sizes. The expected values
 * come from ffprobe on the bare encoding. Cli runs the command-line binary and returns its status
 * and both outputs.
 */
#include "application/SonariumCore.h"
#include "catalogue/ListColumns.h"
#include "export/CsvExport.h"

#include "support/ID3Bytes.h"
#include "support/Peers.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A private home for the settings, data and log of one test.
class ScanAudioTest : public testing::Test {
 protected:
  // The variables are set before the core exists, and child processes started by QProcess inherit
  // them, so the core and the CLI both use FHome.
  ScanAudioTest() {
    qputenv("XDG_CONFIG_HOME", FHome.Path("config").toUtf8());
    qputenv("XDG_DATA_HOME", FHome.Path("data").toUtf8());
    qputenv("XDG_STATE_HOME", FHome.Path("state").toUtf8());
  }
  TSonariumCore::TSetup CoreSetup() {
    TSonariumCore::TSetup setup;
    setup.StoreFile = FHome.Path("config/settings");
    setup.LogFile = FHome.Path("state/test.log");
    return setup;
  }
  struct TRun {
    int Status;
    QString Out;
    QString Err;
  };
  // Waits at most 60 seconds; a timeout fails the test but still returns whatever was read.
  static TRun Cli(const QStringList& arguments) {
    QProcess run;
    run.start(SONARIUM_CLI, arguments);
    EXPECT_TRUE(run.waitForFinished(60000));
    return {run.exitCode(), QString::fromUtf8(run.readAllStandardOutput()),
            QString::fromUtf8(run.readAllStandardError())};
  }
  TTestFolder FHome;
  TTestFolder FMusic;
};

// SampleRate and Channels are both passed to ffmpeg and expected back from the scan; Mode is the
// text expected in the AudioMode column.
struct TEncode {
  const char* Name;
  QStringList Arguments;  // ffmpeg's, after the input
  int SampleRate;
  int Channels;
  const char* Mode;
};

// Encoders of both kinds, constant streams with and without an info header, several rates.
const TEncode kEncodes[] = {
    {"cbr128", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2, "CBR"},
    {"cbr48plain", {"-c:a", "libmp3lame", "-b:a", "48k", "-write_xing", "0"}, 16000, 2, "CBR"},
    {"cbr32mono", {"-c:a", "libmp3lame", "-b:a", "32k"}, 8000, 1, "CBR"},
    {"vbr", {"-c:a", "libmp3lame", "-q:a", "4"}, 48000, 2, "VBR"},
    {"vbrmono", {"-c:a", "libmp3lame", "-q:a", "6"}, 22050, 1, "VBR"},
    {"abr", {"-c:a", "libmp3lame", "-abr", "1", "-b:a", "64k"}, 32000, 1, "VBR"},
    {"shineplain", {"-c:a", "libshine", "-b:a", "64k", "-write_xing", "0"}, 32000, 1, "CBR"},
};

// Writes a 4.7 s sine at 440 Hz with no ID3v2 tag, so the returned bytes are bare audio the
// wrappings can surround.
QByteArray Encode(const TTestFolder& scratch, const TEncode& c) {
  const QString path = scratch.Path(QString::fromLatin1(c.Name) + ".mp3");
  RunPeer("ffmpeg",
          QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=4.7",
                      "-ac", QString::number(c.Channels), "-ar", QString::number(c.SampleRate),
                      "-write_id3v2", "0"} +
              c.Arguments + QStringList{path});
  return TTestFolder::Read(path);
}

struct TProbe {
  double Seconds = 0;
  double Kbits = 0;
};

// ffprobe's JSON gives duration and bit_rate as strings; bit_rate is in bit/s, so dividing by 1000
// gives kbit/s.
TProbe Probe(const QString& path) {
  const QByteArray out =
      RunPeer("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=duration,bit_rate", "-of", "json", path});
  const QJsonObject stream =
      QJsonDocument::fromJson(out).object()["streams"].toArray().first().toObject();
  return {stream["duration"].toString().toDouble(),
          stream["bit_rate"].toString().toDouble() / 1000};
}

QByteArray TextFrame(const QByteArray& id, const QByteArray& text) {
  return Frame(3, id, '\0' + text);
}

// What stands around the same audio: the scan's reads take in its start differently for each.
struct TWrapping {
  const char* Name;
  QByteArray Front;
  QByteArray Back;
};

QList<TWrapping> Wrappings() {
  const QByteArray title = TextFrame("TIT2", "Song");
  // APIC body: text encoding 0, the MIME type ending in a zero byte, picture type 3, and an empty
  // description ended by a zero byte.
  QByteArray cover = QByteArray("\0image/jpeg\0", 12) + char(3) + '\0';
  cover += QByteArray(300000, '\x5A');
  return {
      {"bare", {}, {}},
      {"small tag", Tag(3, title, 300), V1Block("Song", "Band", "Album", "2001")},
      // Longer than the first read: the rest of the tag and the audio come with a second one.
      {"tag of 6000 bytes", Tag(3, title, 6000), {}},
      // A large cover the reads leave out; the audio comes with what follows the picture.
      {"large cover", Tag(3, Frame(3, "APIC", cover) + title), {}},
      // Too large for the first reads altogether.
      {"large private frame", Tag(3, Frame(3, "PRIV", QByteArray(300000, 'p')) + title), {}},
  };
}

TEST_F(ScanAudioTest, TheScansEntriesAndColumnsCarryWhatFfprobeReads) {
  TTestFolder scratch;
  const QList<TWrapping> wrappings = Wrappings();
  struct TExpected {
    QString Path;
    const TEncode* Encode;
    TProbe Probe;
  };
  QList<TExpected> expected;
  for (const TEncode& c : kEncodes) {
    const QByteArray audio = Encode(scratch, c);
    const TProbe probe = Probe(scratch.Path(QString::fromLatin1(c.Name) + ".mp3"));
    // Each encoding is stored once per wrapping as "<name> <index>.mp3", for example "vbr 3.mp3"
    // for the large cover. All copies share the bare file's probe, because a wrapping must not
    // change the facts.
    for (int w = 0; w < wrappings.size(); ++w) {
      const QString name = QStringLiteral("%1 %2.mp3").arg(c.Name).arg(w);
      expected.append(
          {FMusic.Write(name, wrappings[w].Front + audio + wrappings[w].Back), &c, probe});
    }
  }
  TSonariumCore core(CoreSetup());
  core.Loader.Add({FMusic.Path(".")});
  // One row per file: 7 encodings times 5 wrappings gives 35.
  ASSERT_EQ(core.State.Rows.Count(), expected.size());
  QHash<QString, const TListRow*> rows;
  for (qsizetype i = 0; i < core.State.Rows.Count(); ++i)
    rows.insert(RowCaption(*core.State.Rows.At(i)), core.State.Rows.At(i));
  for (const TExpected& e : expected) {
    SCOPED_TRACE(e.Path.toStdString());
    const TListRow* row = rows.value(QFileInfo(e.Path).fileName());
    ASSERT_TRUE(row && row->Data && row->Data->Audio);
    const TAudioFacts& facts = *row->Data->Audio;
    // At 32, 44.1 and 48 kHz an MPEG frame holds 1152 samples; at the lower rates used here it
    // holds 576. The duration may be off by one frame: 72 ms at 8000 Hz, about 26.1 ms at 44100
    // Hz.
    const int samples = e.Encode->SampleRate >= 32000 ? 1152 : 576;
    const double frameMs = 1000.0 * samples / e.Encode->SampleRate;
    EXPECT_LE(std::abs(facts.DurationMs - e.Probe.Seconds * 1000), frameMs);
    EXPECT_LE(std::abs(facts.Bitrate - e.Probe.Kbits), 1.0);
    EXPECT_EQ(facts.SampleRate, e.Encode->SampleRate);
    // The columns show the entry's values, not values of their own.
    EXPECT_EQ(ColumnText(*row, TColumnId::Duration), AudioDurationText(facts.DurationMs));
    EXPECT_EQ(ColumnText(*row, TColumnId::Bitrate), QStringLiteral("%1 kbit/s").arg(facts.Bitrate));
    EXPECT_EQ(ColumnText(*row, TColumnId::AudioMode), QString::fromLatin1(e.Encode->Mode));
    EXPECT_EQ(ColumnText(*row, TColumnId::SampleRate),
              QStringLiteral("%1 Hz").arg(e.Encode->SampleRate));
    // Only the single-channel case is pinned to "Mono"; the stereo text is only required to
    // differ.
    EXPECT_EQ(ColumnText(*row, TColumnId::Channels) == u"Mono", e.Encode->Channels == 1);
    // Bytes divided by 1048576, with two decimals.
    EXPECT_EQ(ColumnText(*row, TColumnId::FileSize),
              QStringLiteral("%1 MB").arg(QFileInfo(e.Path).size() / 1048576.0, 0, 'f', 2));
  }
}

TEST_F(ScanAudioTest, AFileWithoutAudioHasNoFactsAndEmptyAudioColumns) {
  // One file is a tag with nothing after it, the other is 9000 bytes of 0xFF; the test expects no
  // audio facts from either.
  FMusic.Write("tag only.mp3", Tag(3, TextFrame("TIT2", "Nothing"), 100));
  FMusic.Write("noise.mp3", QByteArray(9000, '\xFF'));
  TSonariumCore core(CoreSetup());
  core.Loader.Add({FMusic.Path(".")});
  ASSERT_EQ(core.State.Rows.Count(), 2);
  for (qsizetype i = 0; i < 2; ++i) {
    const TListRow& row = *core.State.Rows.At(i);
    EXPECT_FALSE(row.Data->Audio) << RowCaption(row).toStdString();
    for (const TColumnId id : {TColumnId::Duration, TColumnId::Bitrate, TColumnId::AudioMode,
                               TColumnId::SampleRate, TColumnId::Channels, TColumnId::Encoder})
      EXPECT_EQ(ColumnText(row, id), QString()) << ListColumn(id).Caption;
    // The size column does not depend on audio facts and stays filled.
    EXPECT_FALSE(ColumnText(row, TColumnId::FileSize).isEmpty());
  }
}

TEST_F(ScanAudioTest, TheCommandLineListsTheColumnsItIsGiven) {
  FMusic.Write("one.mp3", Tag(3, TextFrame("TIT2", "One"), 50) + MpegFrames(100));
  const QString folder = FMusic.Path(".");
  const struct {
    QStringList Columns;  // empty: the option is not given
    QString Header;
  } cases[] = {
      {{}, CsvLine(ListColumnCaptions().mid(0, 12))},
      {{"--columns", "Name,DURATION,bit-rate,Sample Rate, mode"},
       R"("Name","Duration","Bitrate","Sample Rate","Mode")"},
      {{"--columns", "mp3namecomputed,name,name"}, R"x("MP3 Name (Computed)","Name")x"},
      {{"--columns", "all"}, CsvLine(ListColumnCaptions())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Columns.join(u' ').toStdString());
    const TRun run = Cli(QStringList{"scan"} + c.Columns + QStringList{folder});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    const QStringList lines = run.Out.split(u'\n', Qt::SkipEmptyParts);
    // One header line and one line for the single file.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], c.Header);
  }
  // 100 frames of 1152 samples at 44.1 kHz: 2.6 s of 128 kbit/s.
  const TRun chosen = Cli({"scan", "--columns", "duration,bitrate,mode,name", folder});
  // 2.6 s appears as "0:03".
  EXPECT_EQ(chosen.Out.split(u'\n').value(1), R"("0:03","128 kbit/s","CBR","one.mp3")");
  // An unknown name, an empty list and an empty item between commas are each rejected with status
  // 2, nothing on standard output, and "unknown column" on standard error.
  for (const QString& wrong : {"name,nosuch", "", "name,,title"}) {
    const TRun run = Cli({"scan", "--columns", wrong, folder});
    EXPECT_EQ(run.Status, 2) << wrong.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.Err.contains(u"unknown column")) << run.Err.toStdString();
  }
}

}  // namespace
