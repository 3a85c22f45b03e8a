#include "components/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef SONARIUM_BINDIR_TO_DATADIR
#define SONARIUM_BINDIR_TO_DATADIR "../share"
#endif

QString InstalledShareFolder(const QString& programFolder) {
  if (programFolder.isEmpty()) return QString();
  const QString share =
      QDir::cleanPath(programFolder + QStringLiteral("/" SONARIUM_BINDIR_TO_DATADIR));
  return QFileInfo(share + QStringLiteral("/sonarium")).isDir() ? share : QString();
}

QString InstalledShareFolder() {
  // Without an application object there is no program file to start from.
  if (!QCoreApplication::instance()) return QString();
  return InstalledShareFolder(QCoreApplication::applicationDirPath());
}

QStringList ReleaseNotesCandidates(const QString& programFile) {
  const QFileInfo program(programFile);
  QStringList candidates{program.absolutePath() + u'/' + program.completeBaseName() +
                         QStringLiteral(".txt")};
  const QString share =
      QDir::cleanPath(program.absolutePath() + QStringLiteral("/" SONARIUM_BINDIR_TO_DATADIR));
  candidates << share + QStringLiteral("/sonarium/release-notes.txt");
  return candidates;
}
