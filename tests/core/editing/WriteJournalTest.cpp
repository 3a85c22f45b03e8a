// The journal of writes: every command can be undone byte for byte, an interrupted one is put
// back, and no command writes over a file that changed since its row was read.
#include "editing/WriteJournal.h"
#include "options/CheckLists.h"

#include "support/EditFixture.h"
#include "support/SongFiles.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every test of this program keeps its undo records in a folder of its own, never the user's.
const bool kPrivateStateHome = [] {
  // The directory is static, so the folder lasts until the program ends. The lambda runs during
  // static initialisation, before any test runs.
  static QTemporaryDir state;
  qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
  return true;
}();

// A file as the user sees it: its name, its bytes, its modification time.
struct TFileState {
  // Two states are equal only when both the bytes and the modification time match.
  QByteArray Bytes;
  QDateTime Modified;
  bool operator==(const TFileState&) const = default;
};
using TTree = QMap<QString, TFileState>;

class TJournalTest : public TEditFixture {
 protected:
  // Applies the shared settings to the fixture's first core. Restart applies them again to each
  // new core.
  TJournalTest() { Configure(); }

  void Configure() {
    FCore->Undo.EventPump = nullptr;
    // All commands share one write-lock file in the test home.
    FCore->Undo.WriteLockFile = FHome.Path("write.lock");
    // "(Live)" and "(Remix)" are checked suffixes, so ClearTitleSuffix finds "(Live)" in the first
    // song's title.
    FCore->Options.Suffixes = AllChecked({"(Live)", "(Remix)"});
    FCore->Options.ForceFixStateToEnabled = true;
    // All four writers share one journal folder. Undo therefore sees every command's record, and a
    // new core finds the records of the last one.
    for (TWritePath* path : {&FCore->Fixer.WritePath(), &FCore->BulkEditor.WritePath(),
                             &FCore->Properties.WritePath(), &FCore->Undo.WritePath()})
      path->JournalFolder = FHome.Path("journal");
  }
  // A new run of the program on the same home.
  void Restart() {
    // Replaces the core with a fresh one from the same setup. Nothing of the previous run stays in
    // memory; only the files, lock file and journal in the test home carry over.
    FCore = std::make_unique<TSonariumCore>(FSetup);
    FCore->Options.MP3NameComputing = nmExpanded;
    FCore->Loader.EventPump = nullptr;
    FCore->Fixer.EventPump = nullptr;
    FCore->Fixer.WriteLockFile = FHome.Path("write.lock");
    FCore->BulkEditor.EventPump = nullptr;
    FCore->BulkEditor.WriteLockFile = FHome.Path("write.lock");
    FCore->Properties.EventPump = nullptr;
    FCore->Properties.WriteLockFile = FHome.Path("write.lock");
    Configure();
  }

  // Three songs: written in place with a cover and an ID3v1 tag, one whose tag has no room
  // to grow, one without any ID3v2 tag; and a folder picture.
  void MakeLibrary() {
    const QByteArray cover = Picture(3, 3, "image/jpeg", QByteArray(3000, 'c'));
    // The title holds brackets and a "(Live)" suffix, and the tag holds a genre, a comment and a
    // 3000-byte cover. This gives each bulk edit in the table something to change.
    QString path = File("Artist - Album - 1 - Song [One] (Live).mp3",
                        Text(3, "TPE1", "Artist") + Text(3, "TIT2", "Song [One] (Live)") +
                            Text(3, "TALB", "Album") + Text(3, "TRCK", "1") +
                            Text(3, "TCON", "Rock") + Comment(3, "", "a comment") + cover,
                        false, true);
    // Each song gets a different old time, a day apart, so Tree shows whether Undo restores every
    // file's own time.
    SetModified(path, FOldTime);
    path = FMusic.Write("tight.mp3",
                        Tag(3, Text(3, "TPE1", "Other") + Text(3, "TIT2", "Tight")) + FAudio);
    SetModified(path, FOldTime.addDays(1));
    path = FMusic.Write("bare.mp3", FAudio + V1Block("Bare", "Nobody", "", ""));
    SetModified(path, FOldTime.addDays(2));
    // Tree includes this picture, so every command must leave it as well.
    FMusic.Write("Folder.jpg", QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(500, 'p'));
  }

  TTree Tree() const {
    TTree tree;
    // Keys are bare file names, so files in different subfolders with one name would collide.
    // Hidden files are included, and times are kept in UTC.
    QDirIterator it(FMusic.Path("."), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      tree.insert(QFileInfo(path).fileName(),
                  {TTestFolder::Read(path), QFileInfo(path).lastModified().toUTC()});
    }
    return tree;
  }

  QList<TListRow*> AllRows() const {
    QList<TListRow*> rows;
    for (qsizetype i = 0; i < FCore->State.Rows.Count(); ++i) rows << FCore->State.Rows.At(i);
    return rows;
  }

  // Run() undoes the newest command, and Run(true) redoes one.
  TUndoCommand::TOutcome Undo() { return FCore->Undo.Run(); }
};

// A command of the program's own, run on every row of a freshly read list.
struct TCommandCase {
  const char* Name;
  QString Recorded;  // the name Undo gives it
  std::function<TCommandOutcome(TSonariumCore& core, const QList<TListRow*>& rows)> Run;
};

void PrintTo(const TCommandCase& c, std::ostream* os) { *os << c.Name; }

// Builds a case for one bulk edit, recorded under BulkEditName(kind) and run on all rows with the
// given value.
TCommandCase Edit(const char* name, TBulkEditKind kind, const QString& value = QString()) {
  return {name, BulkEditName(kind),
          [kind, value](TSonariumCore& core, const QList<TListRow*>& rows) {
            return core.BulkEditor.Run({kind, value}, rows);
          }};
}

class UndoTable : public TJournalTest, public testing::WithParamInterface<TCommandCase> {};

TEST_P(UndoTable, PutsBackEveryByteAndNameAlsoInALaterRunAndCanBeUndoneItself) {
  MakeLibrary();
  Browse();
  ASSERT_EQ(FCore->State.Rows.Count(), 3);
  const TTree before = Tree();

  // Runs the command on all three rows of the freshly read list.
  const TCommandOutcome outcome = GetParam().Run(*FCore, AllRows());
  EXPECT_TRUE(outcome.Failures.isEmpty()) << outcome.Failures.value(0).Message.toStdString();
  const TTree after = Tree();
  // Every command in the table must change some byte, name or time of this library, or undoing it
  // would prove nothing.
  ASSERT_NE(after, before) << "the command changed nothing";
  // Only the start of the caption is checked: "Undo", the command's name, then " (".
  EXPECT_TRUE(FCore->Undo.Caption().startsWith(QStringLiteral("Undo ") + GetParam().Recorded +
                                               QStringLiteral(" (")))
      << FCore->Undo.Caption().toStdString();

  // Undo runs in a new run of the program, so the journal on disk alone must be enough.
  Restart();
  Browse();
  const TUndoCommand::TOutcome undone = Undo();
  EXPECT_TRUE(undone.Command.Failures.isEmpty())
      << undone.Command.Failures.value(0).Message.toStdString();
  EXPECT_EQ(undone.Undone, GetParam().Recorded);
  EXPECT_EQ(Tree(), before);
  // After undo, the redo caption names the command, and the undo caption becomes a bare "Undo"
  // with nothing left to undo.
  EXPECT_TRUE(FCore->Undo.Caption(true).startsWith(QStringLiteral("Redo ") + GetParam().Recorded +
                                                   QStringLiteral(" (")))
      << FCore->Undo.Caption(true).toStdString();
  EXPECT_EQ(FCore->Undo.Caption(), QStringLiteral("Undo"));

  // Redo in yet another run, then undo again, must move between the after and before trees
  // exactly.
  Restart();
  EXPECT_TRUE(FCore->Undo.Run(true).Command.Failures.isEmpty());
  EXPECT_EQ(Tree(), after) << "redo";
  EXPECT_TRUE(Undo().Command.Failures.isEmpty());
  EXPECT_EQ(Tree(), before) << "undo after redo";
}

const TCommandCase kCommands[] = {
    {"Fix", "Fix",
     [](TSonariumCore& core, const QList<TListRow*>&) {
       // Embedding cover art during FixAll makes the Fix command write pictures as well as names.
       core.Options.EmbedCoverArtDuringFixingProcess = true;
       return core.Fixer.FixAll();
     }},
    Edit("ClearComments", bkClearComments),
    Edit("ClearCoverArt", bkClearCoverArt),
    Edit("ClearGenre", bkClearGenre),
    Edit("ClearTitleSuffix", bkClearTitleSuffix),
    Edit("ClearTrackNumber", bkClearTrackNumber),
    Edit("AddSuffixToTitle", bkAddSuffixToTitle, QStringLiteral("LIVE")),
    Edit("LowercaseTitle", bkLowercaseTitle),
    Edit("ReplaceBrackets", bkReplaceBrackets),
    Edit("SetGenreTo", bkSetGenreTo, QStringLiteral("Jazz")),
    Edit("EmbedCoverArt", bkEmbedCoverArt),
    {"Properties", "Properties",
     [](TSonariumCore& core, const QList<TListRow*>& rows) {
       TPropertiesValues values;
       core.Properties.Load(*rows.first(), values);
       values.Title = QStringLiteral("Typed Title");
       // A 6000-byte picture, larger than the library's 3000-byte cover.
       values.Picture = QByteArray(6000, 'n');
       values.PictureMIME = QStringLiteral("image/png");
       return core.Properties.Write(rows.first(), values);
     }},
};

INSTANTIATE_TEST_SUITE_P(EveryWritingCommand, UndoTable, testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TJournalTest, UndoLeavesAFileThatChangedSinceAndPutsBackTheOthers) {
  MakeLibrary();
  Browse();
  const TTree before = Tree();
  ASSERT_TRUE(FCore->BulkEditor.Run({bkSetGenreTo, "Jazz"}, AllRows()).Failures.isEmpty());
  const QString tight = FMusic.Path("tight.mp3");
  // Another program rewrites tight.mp3 after the edit, so its bytes no longer match what the edit
  // left.
  WriteSong(FMusic, "tight.mp3", "Other", "Changed elsewhere");
  const QByteArray changed = TTestFolder::Read(tight);

  // Undo must refuse only tight.mp3, with "changed since", and keep its new bytes. The two other
  // files must come back, which the trees compared without tight.mp3 show.
  const TUndoCommand::TOutcome undone = Undo();
  ASSERT_EQ(undone.Command.Failures.size(), 1);
  EXPECT_EQ(undone.Command.Failures[0].FileName, tight);
  EXPECT_TRUE(undone.Command.Failures[0].Message.contains(u"changed since"));
  EXPECT_EQ(TTestFolder::Read(tight), changed);
  TTree expected = before;
  expected.remove("tight.mp3");
  TTree now = Tree();
  now.remove("tight.mp3");
  EXPECT_EQ(now, expected);
}

// An edit killed after it wrote one file is put back by the next command; the fix before it is
// then still undone whole: what recovery wrote again is what the fix left.
TEST_F(TJournalTest, UndoTakesTheFilesRecoveryPutBackAsTheCommandLeftThem) {
  MakeLibrary();
  // Compact naming makes FixAll rename the files.
  FCore->Options.MP3NameComputing = nmCompact;
  Browse();
  const TTree before = Tree();
  ASSERT_TRUE(FCore->Fixer.FixAll().Failures.isEmpty());
  const TTree fixed = Tree();
  {
    // Opens the journal directly, starts "Set Genre To" with each file planned in place, and
    // writes 40 'x' bytes at offset 10 of the first file. The journal then goes out of scope with
    // the record unfinished, as after a kill.
    TWriteJournal killed(FHome.Path("journal"));
    QList<TPlannedWrite> plan;
    for (const QString& name : fixed.keys())
      if (name.endsWith(u".mp3")) plan.append({FMusic.Path(name), FMusic.Path(name)});
    ASSERT_EQ(killed.Start("Set Genre To", plan), QString());
    QFile file(plan.first().Path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(10);
    file.write(QByteArray(40, 'x'));
  }
  // Undo must first put that file back as FixAll left it, then undo the whole Fix command. Undone
  // names "Fix", never the killed edit.
  const TUndoCommand::TOutcome undone = Undo();
  EXPECT_TRUE(undone.Command.Failures.isEmpty())
      << undone.Command.Failures.value(0).FileName.toStdString() << ": "
      << undone.Command.Failures.value(0).Message.toStdString();
  EXPECT_EQ(undone.Undone, QStringLiteral("Fix"));
  EXPECT_EQ(Tree(), before);
}

// The journal's disk fails as the command ends: the command says so and puts its files back,
// instead of leaving a record Undo could not use.
TEST_F(TJournalTest, AnEditWhoseEndCannotBeRecordedFailsAndLeavesTheFilesAsTheyWere) {
  MakeLibrary();
  Browse();
  const TTree before = Tree();
  struct TBreakTheEnd : ICommandProgress {
    QString Journal;
    void Status(const QString&) override {}
    void Progress(int step, int total) override {
      // Acts only on the final step, when every file is written and only the end record remains.
      if (step != total) return;
      // Command folders start with "0" and are sorted by name, and the last one is taken as this
      // command's.
      const QStringList folders = QDir(Journal).entryList({"0*"}, QDir::Dirs, QDir::Name);
      ASSERT_FALSE(folders.isEmpty());
      // Putting a folder named done.new there makes recording the command's end fail, which the
      // test expects to fail the command.
      QDir().mkpath(Journal + u'/' + folders.last() + QStringLiteral("/done.new"));
    }
  } breakTheEnd;
  breakTheEnd.Journal = FHome.Path("journal");
  FCore->BulkEditor.SetProgress(&breakTheEnd);
  const TCommandOutcome outcome = FCore->BulkEditor.Run({bkSetGenreTo, "Jazz"}, AllRows());
  FCore->BulkEditor.SetProgress(nullptr);
  ASSERT_FALSE(outcome.Failures.isEmpty());
  EXPECT_TRUE(outcome.Failures[0].Message.contains(u"record of the command's end"))
      << outcome.Failures[0].Message.toStdString();
  // The failed command must put every file back and leave no command for Undo.
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(FCore->Undo.Caption(), QStringLiteral("Undo"));
}

// A file another program wrote after the list was read: the window leaves it and says so, the
// command line reads it again and applies the command to what it holds now.
TEST_F(TJournalTest, AFileChangedSinceTheListWasReadIsLeftInTheWindow) {
  MakeLibrary();
  Browse();
  const QString tight = FMusic.Path("tight.mp3");
  WriteSong(FMusic, "tight.mp3", "Other", "Changed elsewhere");
  const QByteArray changed = TTestFolder::Read(tight);

  // The window's edit leaves tight.mp3 with one failure but still edits the other rows.
  const TCommandOutcome outcome = FCore->BulkEditor.Run({bkAddSuffixToTitle, "LIVE"}, AllRows());
  ASSERT_EQ(outcome.Failures.size(), 1);
  EXPECT_EQ(outcome.Failures[0].FileName, tight);
  EXPECT_EQ(outcome.Failures[0].Message, QStringLiteral("changed since the list was read"));
  EXPECT_EQ(TTestFolder::Read(tight), changed);
  EXPECT_EQ(Reopen(FMusic.Path("Artist - Album - 1 - Song [One] (Live).mp3")).Texts().Title(),
            QStringLiteral("Song [One] (Live) LIVE"));
}

TEST_F(TJournalTest, AFileChangedSinceTheListWasReadIsReadAgainByTheCommandLine) {
  MakeLibrary();
  Browse();
  // After ActOnChangedFiles, a file changed since the list was read is read again and edited as it
  // is now.
  FCore->ActOnChangedFiles();
  WriteSong(FMusic, "tight.mp3", "Other", "Changed elsewhere");

  const TCommandOutcome outcome = FCore->BulkEditor.Run({bkAddSuffixToTitle, "LIVE"}, AllRows());
  EXPECT_TRUE(outcome.Failures.isEmpty());
  EXPECT_EQ(Reopen(FMusic.Path("tight.mp3")).Texts().Title(),
            QStringLiteral("Changed elsewhere LIVE"));

  // The fix too takes the values the file holds now, not the ones of the old row.
  WriteSong(FMusic, "tight.mp3", "Other", "Again elsewhere");
  FCore->Options.MP3NameComputing = nmCompact;
  EXPECT_TRUE(FCore->Fixer.FixAll().Failures.isEmpty());
  // The compact name comes from the newest title, so exactly one file named "Other-Again..."
  // exists.
  const QStringList fixed = QDir(FMusic.Path(".")).entryList({"Other-Again*"});
  ASSERT_EQ(fixed.size(), 1);
  EXPECT_TRUE(Reopen(FMusic.Path(fixed[0])).Texts().Title().startsWith(u"Again"));
}

// Another run renames every file while this one's list is on screen: the window leaves the
// files and says why, the command line follows each file to its new name.
class TRenamedElsewhereTest : public TJournalTest {
 protected:
  TCommandOutcome AddSuffixAfterAnotherRunsFix(bool commandLine) {
    MakeLibrary();
    Browse();
    if (commandLine) FCore->ActOnChangedFiles();
    // Sets the first core and its list aside. Restart then acts as another run on the same home,
    // and FixAll renames every file there.
    std::unique_ptr<TSonariumCore> listed = std::move(FCore);
    Restart();
    Browse();
    FCore->Options.MP3NameComputing = nmCompact;
    EXPECT_TRUE(FCore->Fixer.FixAll().Failures.isEmpty());
    // Neither old name remains, so FixAll renamed both of these files.
    EXPECT_TRUE(QDir(FMusic.Path(".")).entryList({"tight.mp3", "bare.mp3"}).isEmpty());
    // Brings back the first core, whose rows still hold the old names.
    FCore = std::move(listed);
    return FCore->BulkEditor.Run({bkAddSuffixToTitle, "LIVE"}, AllRows());
  }
};

TEST_F(TRenamedElsewhereTest, TheWindowLeavesTheFilesAndSaysTheyChanged) {
  const TCommandOutcome outcome = AddSuffixAfterAnotherRunsFix(false);
  // In the window, all three rows fail because every file changed on disk.
  ASSERT_EQ(outcome.Failures.size(), 3);
  for (const TFileFailure& failure : outcome.Failures)
    EXPECT_EQ(failure.Message, QStringLiteral("changed since the list was read"));
  // tight.mp3's content is left alone, under its new name.
  EXPECT_EQ(Reopen(FMusic.Path("Other - Tight.mp3")).Texts().Title(), QStringLiteral("Tight"));
}

TEST_F(TRenamedElsewhereTest, TheCommandLineFollowsEachFileToItsNewName) {
  const TCommandOutcome outcome = AddSuffixAfterAnotherRunsFix(true);
  EXPECT_TRUE(outcome.Failures.isEmpty());
  EXPECT_EQ(Reopen(FMusic.Path("Other - Tight.mp3")).Texts().Title(), QStringLiteral("Tight LIVE"));
  // On the command line, every row now points at an existing file under its new name.
  for (TListRow* row : AllRows()) EXPECT_TRUE(QFileInfo::exists(RowFilePath(*row)));
}

TEST_F(TJournalTest, ACommandThatCannotBeRecordedWritesNothingAndSaysSo) {
  MakeLibrary();
  Browse();
  const TTree before = Tree();
  // 1000 bytes is less than the 3000-byte cover alone. The command's record is expected to exceed
  // it, so the command must not start.
  FCore->BulkEditor.WritePath().Journal().MaxBytes = 1000;

  const TCommandOutcome outcome = FCore->BulkEditor.Run({bkSetGenreTo, "Jazz"}, AllRows());
  ASSERT_EQ(outcome.Failures.size(), 1);
  // The whole command is refused with one failure. No file changes and no undo record is left.
  EXPECT_TRUE(outcome.Failures[0].Message.contains(u"Nothing was written"));
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(FCore->Undo.Caption(), QStringLiteral("Undo"));
}

TEST_F(TJournalTest, KeepsTheLastCommandsOnly) {
  MakeLibrary();
  Browse();
  // Four commands run with only two kept.
  FCore->BulkEditor.WritePath().Journal().MaxCommands = 2;
  for (const char* genre : {"Jazz", "Blues", "Funk"})
    ASSERT_TRUE(FCore->BulkEditor.Run({bkSetGenreTo, genre}, AllRows()).Failures.isEmpty());
  ASSERT_TRUE(FCore->BulkEditor.Run({bkClearComments, {}}, AllRows()).Failures.isEmpty());

  const QList<TJournalCommand> kept = TWriteJournal(FHome.Path("journal")).Commands();
  ASSERT_EQ(kept.size(), 2);
  // Kept commands come newest first: Clear Comments, then the last Set Genre To. The two earlier
  // Set Genre To commands are dropped.
  EXPECT_EQ(kept[0].Name, QStringLiteral("Clear Comments"));
  EXPECT_EQ(kept[1].Name, QStringLiteral("Set Genre To"));
  // The kept Set Genre To covers all three files.
  EXPECT_EQ(kept[1].Files, 3);
}

TEST_F(TJournalTest, KeepsTheModificationTimeWhenTheRenameFails) {
  MakeLibrary();
  FCore->Options.MP3NameComputing = nmCompact;
  Browse();
  FCore->Options.PreserveFileDateTime = true;
  // The name the fix wants is taken.
  FMusic.Write("Other-Tight.mp3", "someone else's file");
  const QDateTime before = QFileInfo(FMusic.Path("tight.mp3")).lastModified().toUTC();

  const TCommandOutcome outcome = FCore->Fixer.FixAll();
  ASSERT_EQ(outcome.Failures.size(), 1);
  // tight.mp3 keeps its modification time, and the other file keeps its bytes.
  EXPECT_EQ(QFileInfo(FMusic.Path("tight.mp3")).lastModified().toUTC(), before);
  EXPECT_EQ(TTestFolder::Read(FMusic.Path("Other-Tight.mp3")), "someone else's file");
}

// What a killed command may leave of a file, made by hand: the journal's next run puts it back.
struct TInterruption {
  const char* Name;
  // Changes the file at path the way a write killed half way would; returns where it is now.
  std::function<QString(const QString& path, const QString& target)> Leave;
  // Whether Recover is expected to report the file as restored.
  bool PutBack;
};

void PrintTo(const TInterruption& c, std::ostream* os) { *os << c.Name; }

class InterruptedTable : public testing::TestWithParam<TInterruption> {};

TEST_P(InterruptedTable, IsPutBackByteForByte) {
  TTestFolder folder;
  const QByteArray original = Tag(3,
                                  Frame(3, "TIT2", QByteArray(1, '\0') + "Old title") +
                                      Frame(3, "APIC", QByteArray(20000, 'o')),
                                  4000) +
                              MpegFrames(8) + V1Block("Old", "Artist", "", "");
  const QString path = folder.Write("song.mp3", original);
  const QString target = folder.Path("Artist - Old.mp3");
  {
    TWriteJournal journal(folder.Path("journal"));
    // Start records the planned write from path to target before anything is written. An empty
    // return means the record was made.
    ASSERT_EQ(journal.Start("Fix", {{path, target}}), QString());
    // The command is killed: the record stays unfinished.
    (void)GetParam().Leave(path, target);
  }
  // A new journal object on the same folder, as the next run would open it.
  TWriteJournal journal(folder.Path("journal"));
  QList<TFileFailure> failures;
  // Recover puts back what the unfinished record covers, adds any problems to failures, and
  // returns the paths it restored.
  const QStringList restored = journal.Recover(failures);
  EXPECT_TRUE(failures.isEmpty()) << failures.value(0).Message.toStdString();
  EXPECT_EQ(restored.size(), GetParam().PutBack ? 1 : 0);
  EXPECT_EQ(TTestFolder::Read(path), original);
  EXPECT_FALSE(QFileInfo::exists(target));
  // The interrupted record is dropped, so Undo has nothing to act on, and a second Recover finds
  // nothing.
  EXPECT_TRUE(journal.Commands().isEmpty());
  EXPECT_TRUE(journal.Recover(failures).isEmpty()) << "nothing is put back twice";
}

// Overwrites bytes in place, so the file's length stays unless the write passes its end. Returns
// the new contents.
QByteArray Overwritten(const QString& path, qint64 at, const QByteArray& bytes) {
  QFile file(path);
  file.open(QIODevice::ReadWrite);
  file.seek(at);
  file.write(bytes);
  file.close();
  return TTestFolder::Read(path);
}

const TInterruption kInterruptions[] = {
    {"NotYetWritten", [](const QString& path, const QString&) { return path; }, false},
    {"TornInPlace",
     [](const QString& path, const QString&) {
       // 9000 zero bytes from offset 10, past the 10-byte ID3v2 header, stand for a tag rewrite
       // stopped part way.
       Overwritten(path, 10, QByteArray(9000, '\0'));
       return path;
     },
     true},
    {"TagWrittenIDv1Not",
     [](const QString& path, const QString&) {
       // Writes "New title", the same length as "Old title", where the title text starts: after
       // the 10-byte tag header, the 10-byte TIT2 frame header and its encoding byte. The ID3v1
       // block at the end still says "Old".
       Overwritten(path, 21, "New title");
       return path;
     },
     true},
    {"RebuiltAndRenamed",
     [](const QString& path, const QString& target) {
       const QByteArray old = TTestFolder::Read(path);
       QFile::remove(path);
       QFile file(target);
       file.open(QIODevice::WriteOnly);
       // A larger tag in front of the same audio and an ID3v1 block already rewritten.
       qint64 tagSize = 0;
       // The ID3v2 tag size sits in header bytes 6 to 9, seven bits each. For example, bytes 00 00
       // 1F 40 give 31·128 + 64 = 4032. Adding the 10-byte header gives 4042, where the audio
       // starts.
       for (int i = 6; i < 10; ++i) tagSize = (tagSize << 7) | (quint8(old[i]) & 0x7F);
       tagSize += 10;
       file.write(Tag(3, Frame(3, "TIT2", QByteArray(1, '\0') + "New"), 40000) +
                  old.mid(tagSize, old.size() - 128 - tagSize) + V1Block("New", "Artist", "", ""));
       return target;
     },
     true},
};

// Names each instance after its interruption, such as
// "Kills/InterruptedTable.IsPutBackByteForByte/TornInPlace".
INSTANTIATE_TEST_SUITE_P(Kills, InterruptedTable, testing::ValuesIn(kInterruptions),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
