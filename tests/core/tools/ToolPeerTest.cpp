/*
 * Runs the tool commands against the real mp3val and mp3gain, whose folder SetUp sets to /usr/bin,
 * on MP3 tones that ffmpeg writes into the fixture's music folder. TAnswers takes the place of the
 * output dialog: it records what the command shows and answers with ChooseFix. TRecordingPrompt
 * answers every question No. Each test makes its files, calls Browse so the core lists them, and
 * presses a tool button. It then checks the results with separate runs of mp3val, mp3gain and
 * ffprobe. SetUp must run first: it also keeps file dates and swaps FixAll for a counter, so an
 * accepted re-fix shows up only as FFixes.
 */
#include "tools/ToolCommands.h"

#include "prompts/UserPrompt.h"

#include "support/FixFixture.h"
#include "support/Peers.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

// The commands against Debian's mp3val and mp3gain on MP3s that ffmpeg makes; ffprobe checks
// that every file still decodes afterwards.
namespace {

// Records everything the command passes to its output view, so tests can compare it after the
// button handler returns.
class TAnswers : public IToolOutputView {
 public:
  void SetText(const QStringList& lines) override { Text = lines; }
  void SetFiles(const QString&, const QStringList& files) override { Files = files; }
  // Each call appends one caption and one count, so a list of size one proves the dialog came up
  // exactly once. OnShow runs before the answer is returned, while the command is still waiting on
  // the dialog.
  bool Execute(const QString& caption, int errorCount) override {
    Captions << caption;
    ErrorCounts << errorCount;
    if (OnShow) OnShow();
    return ChooseFix;
  }
  // The default true means backups are removed unless a test sets this to false.
  bool DeleteBackupFiles() const override { return DeleteBackups; }
  QStringList Text;
  QStringList Files;
  QStringList Captions;
  QList<int> ErrorCounts;
  bool DeleteBackups = true;
  bool ChooseFix = true;
  std::function<void()> OnShow;
};

const QDateTime kOldTime = QDateTime::fromSecsSinceEpoch(1577934245);  // 2020-01-02

class ToolPeerTest : public TFixFixture {
 protected:
  void SetUp() override {
    FCore->Options.MP3valPath = FCore->Options.MP3GainPath = QStringLiteral("/usr/bin");
    FCore->Options.PreserveFileDateTime = true;
    FCommands.SetOutputView(&FView);
    // Refresh goes to the real fixer so the rows follow what is on disk, while a fix only bumps
    // FFixes and leaves the files alone.
    FCommands.RefreshAll = [this] { FCore->Fixer.RefreshAll(); };
    FCommands.FixAll = [this] { ++FFixes; };
    FCommands.MP3valKelAppExec.OnProcessEvents = nullptr;
    FCommands.MP3GainKelAppExec.OnProcessEvents = nullptr;
  }
  // Two seconds of a tone at the given loudness.
  QString Tone(const QString& name, const char* volume) {
    const QString path = FMusic.Path(name);
    // The volume filter multiplies the sine's amplitude, so "0.3" gives a quieter file than "0.6",
    // and "8" pushes the tone far above full scale.
    RunPeer("ffmpeg",
            {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=2", "-af", QStringLiteral("volume=%1").arg(volume),
             "-c:a", "libmp3lame", "-b:a", "128k", path});
    return path;
  }
  // A tone with 200 bytes cut out of a frame in the middle.
  QString Damaged(const QString& name) {
    const QString path = Tone(name, "0.5");
    QByteArray bytes = TTestFolder::Read(path);
    // At 128 kb/s two seconds come to about 32,000 bytes, so the cut runs from about byte 16,100
    // to 16,299: past any header and inside the audio frames.
    bytes.remove(bytes.size() / 2 + 100, 200);
    FMusic.Write(name, bytes);
    return path;
  }
  // setFileTime needs an open file, hence the ReadWrite open; a failed ASSERT here leaves only
  // this helper, and gtest still marks the test failed.
  static void SetOld(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(kOldTime, QFileDevice::FileModificationTime));
  }
  static QDateTime Modified(const QString& path) { return QFileInfo(path).lastModified(); }
  static int Warnings(const QStringList& files) {
    // mp3val's output is split into lines and counted with CountMP3valWarnings, so zero means
    // mp3val found nothing wrong in any listed file.
    return CountMP3valWarnings(QString::fromLocal8Bit(RunPeer("mp3val", files)).split(u'\n'));
  }
  static void ExpectDecodes(const QString& path) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "a:0",
                            "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    // A two-second tone holds about 76 frames of 1152 samples at 44.1 kHz, so more than 50 frames
    // read, exit code 0 and an empty stderr show the file decodes to near its full length.
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << path.toStdString();
    EXPECT_GT(probe.readAllStandardOutput().trimmed().toInt(), 50) << path.toStdString();
    EXPECT_EQ(probe.readAllStandardError(), QByteArray()) << path.toStdString();
  }
  // mp3gain's album line for the files: its dB gain, from a fresh analysis that neither reads
  // nor stores figures in the files.
  static double AlbumGain(const QStringList& files) {
    const QStringList lines =
        QString::fromLocal8Bit(RunPeer("mp3gain", QStringList{"-o", "-s", "s"} + files))
            .trimmed()
            .split(u'\n');
    // With -o, mp3gain prints tab-separated lines and the album summary comes last; field 2 of
    // that line is the dB gain.
    const QStringList fields = lines.last().split(u'\t');
    EXPECT_EQ(fields.value(0), QStringLiteral("\"Album\""));
    return fields.value(2).toDouble();
  }
  QStringList Captions() const {
    QStringList captions;
    // Walks the core's rows in order, so the result also shows the order in which the list
    // presents them.
    for (qsizetype i = 0; i < FCore->State.Rows.Count(); ++i)
      captions << RowCaption(*FCore->State.Rows.At(i));
    return captions;
  }

  // FPrompt and FView are declared before FCommands so they exist when its constructor takes them;
  // pbNo declines the re-fix question.
  TRecordingPrompt FPrompt{pbNo};
  TAnswers FView;
  TToolCommands FCommands{FCore->State, FCore->Options, FPrompt};
  int FFixes = 0;
};

TEST_F(ToolPeerTest, MP3valFindsTheCutFrameAndRepairsIt) {
  const QString good = Tone("good.mp3", "0.5");
  const QString bad = Damaged("bad file.mp3");
  SetOld(bad);
  // Preconditions: the fresh tone is clean, and the cut makes mp3val complain before the command
  // runs.
  ASSERT_EQ(Warnings({good}), 0);
  ASSERT_GT(Warnings({bad}), 0);
  Browse();
  FCommands.MP3valToolButtonClick();
  ASSERT_EQ(FView.Captions, QStringList{"MP3val Output"});
  // The cut shows as a stream error, and often as a wrong frame count as well.
  const QStringList warnings = FView.Text.filter(QRegularExpression("^WARNING"));
  // The count passed to the dialog matches the number of WARNING lines in the text it shows.
  EXPECT_EQ(FView.ErrorCounts, QList<int>{static_cast<int>(warnings.size())});
  EXPECT_FALSE(warnings.filter("MPEG stream error").isEmpty())
      << FView.Text.join(u'\n').toStdString();
  // Every warning names the damaged file, so the good file produced none.
  EXPECT_EQ(warnings.filter(bad).size(), warnings.size());
  EXPECT_EQ(FPrompt.Texts, QStringList{"MP3val has been run succesfully against file(s).\r"
                                       "Do you want to re-fix file(s)?"});
  EXPECT_EQ(FFixes, 0);  // answered No
  // After the run mp3val finds nothing in either file, so the repair happened even though the
  // re-fix was declined.
  EXPECT_EQ(Warnings({good, bad}), 0);
  // PreserveFileDateTime, set in SetUp, puts the old date back after the repair rewrote the file.
  EXPECT_EQ(Modified(bad), kOldTime);
  EXPECT_FALSE(QFile::exists(bad + ".bak"));
  for (const QString& file : {good, bad}) ExpectDecodes(file);
}

TEST_F(ToolPeerTest, BackupsStayBesideTheMusicButTheListShowsOnlyMP3Files) {
  Tone("a.mp3", "0.5");
  const QString bad = Damaged("b.mp3");
  Browse();
  // With backups kept, b.mp3.bak must appear on disk but never as a row, both right after the run
  // and after a fresh Browse.
  FView.DeleteBackups = false;
  FCommands.MP3valToolButtonClick();
  EXPECT_EQ(Warnings({bad}), 0);
  // Sorted by name, so the comparison does not depend on the folder's own order.
  const QStringList left = QDir(FMusic.Path(".")).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(left, (QStringList{"a.mp3", "b.mp3", "b.mp3.bak"}));
  EXPECT_EQ(Captions(), (QStringList{"a.mp3", "b.mp3"}));
  Browse();
  EXPECT_EQ(Captions(), (QStringList{"a.mp3", "b.mp3"}));
}

TEST_F(ToolPeerTest, MP3GainEvensOutTheAlbum) {
  const QString quiet = Tone("quiet one.mp3", "0.3");
  // A factor of two in amplitude is about 6 dB, so an album gain of more than 2.5 dB leaves
  // mp3gain something to change.
  const QString loud = Tone("loud.mp3", "0.6");
  const double before = AlbumGain({quiet, loud});
  SetOld(quiet);
  ASSERT_GT(before, 2.5);  // far enough from the target to ask for a change
  Browse();
  FCommands.MP3GainToolButtonClick();
  ASSERT_EQ(FView.Captions, QStringList{"MP3Gain Output"});
  EXPECT_TRUE(FView.Text.last().startsWith("\"Album\"\t"));
  // Two files give four lines: the heading, one line per file and the album line.
  EXPECT_EQ(FView.Text.size(), 4);  // the heading, a line per file, the album
  EXPECT_EQ(FPrompt.Texts, QStringList{"MP3Gain has been run succesfully against file(s)."});
  EXPECT_EQ(Modified(quiet), kOldTime);
  const double after = AlbumGain({quiet, loud});
  // mp3gain moves in steps of 1.5 dB: what is left is less than one step.
  EXPECT_LT(std::abs(after), 1.5) << before << " " << after;
  for (const QString& file : {quiet, loud}) ExpectDecodes(file);
  // A second run finds nothing left to do.
  FPrompt.Texts.clear();
  FCommands.MP3GainToolButtonClick();
  EXPECT_EQ(FPrompt.Texts, QStringList{"No need to run MP3Gain against file(s)."});
}

TEST_F(ToolPeerTest, MP3GainLooksWithoutWritingAndBringsLoudFilesToTheTarget) {
  QStringList files;
  // Three tones at eight times full amplitude, about 18 dB too loud, plus a text file with an .mp3
  // name that mp3gain cannot analyse.
  for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) files << Tone(name, "8");
  const QString notes = FMusic.Write("notes.mp3", QByteArray("not music at all\n").repeated(40));
  for (const QString& file : files) SetOld(file);
  const double before = AlbumGain(files);
  ASSERT_LT(before, -12.0);  // far too loud
  QHash<QString, QByteArray> bytes;
  for (const QString& file : files + QStringList{notes})
    bytes.insert(file, TTestFolder::Read(file));
  Browse();
  // While the dialog is up only the analysis has run: it changed no file.
  FView.OnShow = [&] {
    for (const QString& file : files + QStringList{notes}) {
      EXPECT_EQ(TTestFolder::Read(file), bytes.value(file)) << file.toStdString();
      if (file != notes) EXPECT_EQ(Modified(file), kOldTime) << file.toStdString();
    }
  };
  FCommands.MP3GainToolButtonClick();
  ASSERT_EQ(FView.Captions, QStringList{"MP3Gain Output"});
  // The text-only file is the only one the dialog lists.
  EXPECT_EQ(FView.Files, QStringList{notes});
  EXPECT_EQ(FPrompt.Texts, QStringList{"MP3Gain has been run succesfully against file(s)."});
  const double after = AlbumGain(files);
  EXPECT_LT(std::abs(after), 1.5) << before << " " << after;
  for (const QString& file : files) ExpectDecodes(file);
  // The file that is not audio comes out byte for byte as it went in.
  EXPECT_EQ(TTestFolder::Read(notes), bytes.value(notes));
}

}  // namespace
