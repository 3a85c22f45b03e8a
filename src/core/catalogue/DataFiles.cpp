#include "catalogue/DataFiles.h"

#include "components/InstallPaths.h"
#include "components/GeneralError.h"
#include "components/KelCommonUnit.h"
#include "components/KelRegistryEnhanced.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void LoadQuietly(TKelFlatFile& file) {
  try {
    file.Initialize();
  } catch (const EGeneralError&) {
    // An unreadable data file leaves the component empty, like a missing one.
  }
}

}  // namespace

QString DefaultDataFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/Corvane/Sonarium/");
}

QString ShippedDataFolder() {
  // An installed program takes its own prefix's files, even when the sources are still around.
  QStringList candidates;
  if (const QString share = InstalledShareFolder(); !share.isEmpty())
    candidates << share + QStringLiteral("/sonarium");
#ifdef SONARIUM_SOURCE_DATA_DIR
  candidates << QStringLiteral(SONARIUM_SOURCE_DATA_DIR);
#endif
  for (const QString& folder : candidates) {
    if (QFileInfo::exists(folder + QStringLiteral("/MP3Genres.def"))) return QDir::cleanPath(folder);
  }
  return QString();
}

void InstallShippedDataFiles(const QString& dataFolder, const QString& shippedFolder) {
  if (shippedFolder.isEmpty() || dataFolder.isEmpty()) return;
  QDir().mkpath(dataFolder);
  const QStringList shipped = QDir(shippedFolder).entryList({QStringLiteral("*.def")}, QDir::Files);
  for (const QString& name : shipped) {
    const QString target = WithSlash(dataFolder) + name;
    if (!QFileInfo::exists(target)) QFile::copy(shippedFolder + u'/' + name, target);
  }
}

QString DataFileChoice(const QString& folder, const QString& name) {
  const QString mine = WithSlash(folder) + QStringLiteral("My") + name;
  return QFileInfo::exists(mine) ? mine : WithSlash(folder) + name;
}

QString LoadDataFiles(const TKelRegistryEnhanced& store, TDataFiles& files) {
  const QString folder =
      WithSlash(store.GetValueDefault(QStringLiteral("DefFilesPath"), DefaultDataFolder()).toString());
  QString updatable = folder + QStringLiteral("Sonarium.def");
  if (!QFileInfo::exists(updatable) && QCoreApplication::instance()) {
    const QString program = QCoreApplication::applicationFilePath();
    updatable = program.left(program.size() - ExtractFileExt(program).size()) + QStringLiteral(".def");
  }
  files.UpdateDataFilesKelFlatFile.FileName = updatable;
  files.MP3ArtistExceptionsKelFlatFile.FileName = DataFileChoice(folder, QStringLiteral("MP3ArtistExceptions.def"));
  files.MP3GenresKelFlatFile.FileName = DataFileChoice(folder, QStringLiteral("MP3Genres.def"));
  LoadQuietly(files.UpdateDataFilesKelFlatFile);
  LoadQuietly(files.MP3ArtistExceptionsKelFlatFile);
  LoadQuietly(files.MP3GenresKelFlatFile);
  return folder;
}
