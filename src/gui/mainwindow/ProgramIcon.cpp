#include "mainwindow/ProgramIcon.h"

#include "components/InstallPaths.h"

#include <QFileInfo>
#include <QStringList>

namespace {

const QLatin1String kIconName("sonarium");

QIcon IconFromFiles(const QStringList& files) {
  QIcon icon;
  for (const QString& file : files) {
    if (QFileInfo::exists(file)) icon.addFile(file);
  }
  return icon;
}

}  // namespace

QIcon ProgramIcon() {
  // The program's own files come first, the installed ones or else those of the sources it was
  // built from: a theme lookup would happily take an older or unrelated icon of the same name
  // from another prefix.
  if (const QString share = InstalledShareFolder(); !share.isEmpty()) {
    const QString apps = share + QStringLiteral("/icons/hicolor/%1/apps/") + kIconName;
    QIcon icon = IconFromFiles({apps.arg(QStringLiteral("48x48")) + QStringLiteral(".png"),
                                apps.arg(QStringLiteral("256x256")) + QStringLiteral(".png")});
    if (!icon.isNull()) return icon;
  }
  const QString sources = QStringLiteral(SONARIUM_SOURCE_ICON_DIR "/") + kIconName;
  QIcon icon =
      IconFromFiles({sources + QStringLiteral("-48.png"), sources + QStringLiteral("-256.png")});
  return icon.isNull() ? QIcon::fromTheme(kIconName) : icon;
}
