#include "application/SonariumCore.h"

#include "catalogue/ArtistGenreMemory.h"
#include "components/InstallPaths.h"
#include "components/KelCommonUnit.h"
#include "fileio/FileStamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

QString TSonariumCore::DefaultLogFile() {
  return DefaultLogFile(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                     : QStringLiteral("sonarium"));
}

QString TSonariumCore::DefaultLogFile(const QString& program) {
  const QString name = ExtractFileName(program);
  const QString stem =
      name.left(name.size() - ExtractFileExt(name).size()) + QStringLiteral(".log");
  const QString folder = ExtractFileDir(program);
  // An installed program's folder is shared by every user (and writable for root): never there.
  const bool installed = !InstalledShareFolder(folder).isEmpty();
  if (!installed && !folder.isEmpty() && ::access(QFile::encodeName(folder).constData(), W_OK) == 0)
    return folder + u'/' + stem;
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/Corvane/Sonarium/") + stem;
}

TSonariumCore::TSonariumCore(const TSetup& setup)
    : Store(setup.StoreFile),
      Cache(setup.CacheFolder, &Log),
      Intake(State, Tags, DataFiles.MP3ArtistExceptionsKelFlatFile, &Log, Options),
      Loader(State, Intake, FileFind, Options),
      Fixer(State, DataFiles.MP3ArtistExceptionsKelFlatFile, &Log, Options),
      BulkEditor(State, Fixer, &Log, Options),
      Properties(State, Tags, Fixer, DataFiles.MP3ArtistExceptionsKelFlatFile, Options),
      Undo(State, Intake, Fixer) {
  Store.Key = QStringLiteral("Software\\Corvane\\Sonarium");
  if (setup.LoadStoredOptions) OptionProblems = Options.Load(Store);
  // The shipped data files go into the default data folder the first time.
  InstallShippedDataFiles(DefaultDataFolder(), ShippedDataFolder());
  State.DefFilesPath = LoadDataFiles(Store, DataFiles);
  if (setup.LoadStoredOptions)
    Options.LoadCheckLists(Store, State.DefFilesPath + QStringLiteral("MP3Genres.def"),
                           DataFiles.UpdateDataFilesKelFlatFile.StringList());
  LoadArtistGenreMemory(Store, State);
  Log.SetFileName(setup.LogFile.isEmpty() ? DefaultLogFile() : setup.LogFile);
  for (const QString& problem : OptionProblems) Log.SetLogText(problem);
  // A command that waited for another run's lock reads again the files that run wrote
  // meanwhile, so that neither its change nor the other run's is lost.
  const auto reRead = [this](TListRow& row) { return ReReadRow(row); };
  Fixer.WritePath().ReReadChangedAfterWait = reRead;
  BulkEditor.WritePath().ReReadChangedAfterWait = reRead;
  Properties.WritePath().ReReadChangedAfterWait = reRead;
  if (!setup.CacheFolder.isEmpty()) Loader.SetCache(&Cache);
  // What a command wrote must be read again by the next browse, even where the file system
  // leaves its size and times as they were.
  const auto forget = [this](const QStringList& paths) { Cache.Forget(paths); };
  for (TWritePath* path :
       {&Fixer.WritePath(), &BulkEditor.WritePath(), &Properties.WritePath(), &Undo.WritePath()})
    path->FilesWritten = forget;
}

bool TSonariumCore::ReReadRow(TListRow& row) {
  if (!row.Data || !Intake.AddMP3FileToMP3FileDataList(row.Data->FileName, true)) return false;
  return Fixer.RefreshMP3ListItem(&row);
}

bool TSonariumCore::ReReadChangedRows(ICommandProgress* progress, const QList<TListRow*>* rows) {
  QList<TListRow*> all;
  if (!rows) {
    for (qsizetype i = 0; i < State.Rows.Count(); ++i) all << State.Rows.At(i);
    rows = &all;
  }
  TLongLoop loop(State.Flags, ThrottledEventPump());
  if (!loop.Started()) return false;
  const int total = int(rows->size());
  int step = 0;
  for (TListRow* row : *rows) {
    if (!loop.NextPass()) return false;
    if (progress) progress->Progress(++step, total);
    if (!row->Data) continue;
    // The same test as before a write: any write shows in the change time, two writes within
    // one tick of the clock in the digest. A file that is gone is for the refresh to take off
    // the list.
    const TFileStamp& read = row->Data->ReadStamp;
    const TFileStamp now = StampOfFile(row->Data->FileName, read.DigestLength);
    if (!now.IsValid() || now == read) continue;
    if (ReReadRow(*row)) State.StatisticsUpToDate = false;
  }
  return true;
}

void TSonariumCore::ActOnChangedFiles() {
  const auto reRead = [this](TListRow& row) { return ReReadRow(row); };
  Fixer.WritePath().ReReadChanged = reRead;
  BulkEditor.WritePath().ReReadChanged = reRead;
  Properties.WritePath().ReReadChanged = reRead;
}
