#include "application/SonariumCore.h"

#include "catalogue/ArtistGenreMemory.h"
#include "components/InstallPaths.h"
#include "components/KelCommonUnit.h"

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
      Intake(State, Tags, DataFiles.MP3ArtistExceptionsKelFlatFile, &Log, Options),
      Loader(State, Intake, FileFind, Options),
      Fixer(State, DataFiles.MP3ArtistExceptionsKelFlatFile, &Log, Options),
      BulkEditor(State, Fixer, &Log, Options),
      Properties(State, Tags, Fixer, DataFiles.MP3ArtistExceptionsKelFlatFile, Options),
      Undo(State, Intake, Fixer) {
  Store.Key = QStringLiteral("Software\\Corvane\\Sonarium");
  if (setup.LoadStoredOptions) Options.Load(Store);
  // The shipped data files go into the default data folder the first time.
  InstallShippedDataFiles(DefaultDataFolder(), ShippedDataFolder());
  State.DefFilesPath = LoadDataFiles(Store, DataFiles);
  if (setup.LoadStoredOptions)
    Options.LoadCheckLists(Store, State.DefFilesPath + QStringLiteral("MP3Genres.def"),
                           DataFiles.UpdateDataFilesKelFlatFile.StringList());
  LoadArtistGenreMemory(Store, State);
  Log.SetFileName(setup.LogFile.isEmpty() ? DefaultLogFile() : setup.LogFile);
}

bool TSonariumCore::ReReadRow(TListRow& row) {
  if (!row.Data || !Intake.AddMP3FileToMP3FileDataList(row.Data->FileName, true)) return false;
  return Fixer.RefreshMP3ListItem(&row);
}

void TSonariumCore::ActOnChangedFiles() {
  const auto reRead = [this](TListRow& row) { return ReReadRow(row); };
  Fixer.WritePath().ReReadChanged = reRead;
  BulkEditor.WritePath().ReReadChanged = reRead;
  Properties.WritePath().ReReadChanged = reRead;
}
