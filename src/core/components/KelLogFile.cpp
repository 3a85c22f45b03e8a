#include "components/KelLogFile.h"

#include "components/AnsiCodePage.h"
#include "components/KelCommonUnit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

QString DefaultLogName() {
  const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                       : QStringLiteral("sonarium");
  const QString ext = ExtractFileExt(program);
  return program.left(program.size() - ext.size()) + QStringLiteral(".log");
}

QString LoggedOnUser() {
  const passwd* entry = getpwuid(getuid());
  return entry ? QString::fromLocal8Bit(entry->pw_name).left(256) : QString();
}

}  // namespace

TKelLogFile::TKelLogFile() : FFileName(DefaultLogName()) {}

void TKelLogFile::SetFileName(const QString& value) {
  FFileName = value.isEmpty() ? DefaultLogName() : value;
  if (!Enabled) return;
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  if (DeleteOnChangeName && QFile::exists(FFileName)) QFile::remove(FFileName);
}

QString TKelLogFile::FormatLine(const QString& message) const {
  QString head;
  if (TimeStamp) head = QDateTime::currentDateTime().toString(DateTimeFormatStr) + QStringLiteral(" :");
  if (!PrefixText.isEmpty()) {
    if (!head.isEmpty()) head += u' ';
    head += PrefixText + QStringLiteral(" -");
  }
  const QString user = UserName ? LoggedOnUser() : QString();
  const QString computer = ComputerName ? QSysInfo::machineHostName().left(15) : QString();
  if (!user.isEmpty() || !computer.isEmpty()) {
    if (!head.isEmpty()) head += u' ';
    head += u'(' + user;
    if (!user.isEmpty() && !computer.isEmpty()) head += u'@';
    head += computer + u')';
  }
  return head.isEmpty() ? message : head + u' ' + message;
}

bool TKelLogFile::SetLogText(const QString& message) {
  if (FFileName.isEmpty() || !Enabled) return true;
  const QString line = FormatLine(message);
  QFile file(FFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray bytes = UnicodeToAnsi(line) + "\r\n";
  const bool written = file.write(bytes) == bytes.size();
  file.close();
  if (written) FLogText = line;
  return written;
}
