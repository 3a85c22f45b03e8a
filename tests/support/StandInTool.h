#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A small program that stands in for an outside tool: it keeps the arguments it was given and
// the folder it ran in beside itself, prints the given standard output and error, and ends
// with the given code (after the given pause, in seconds).
struct TStandInTool {
  QString Folder;
  QString Name;

  QString Program() const { return Folder + u'/' + Name; }
  QString ArgumentsFile() const { return Program() + QStringLiteral(".args"); }
  QString FolderFile() const { return Program() + QStringLiteral(".cwd"); }

  void Write(const QString& output = {}, int exitCode = 0, const QString& error = {},
             const QString& pause = QStringLiteral("0")) const {
    QDir().mkpath(Folder);
    QFile::remove(ArgumentsFile());
    QFile::remove(FolderFile());
    QFile file(Program());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString script =
        QStringLiteral(
            "#!/bin/sh\n"
            "pwd > '%1'\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '%2'\n"
            "sleep %3\n"
            "printf '%s' '%4'\n"
            "printf '%s' '%5' >&2\n"
            "exit %6\n")
            .arg(FolderFile(), ArgumentsFile(), pause, Escaped(output), Escaped(error))
            .arg(exitCode);
    file.write(script.toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  bool Ran() const { return QFile::exists(ArgumentsFile()); }

  // The arguments of the last run, each as it arrived.
  QStringList Arguments() const {
    QFile file(ArgumentsFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList arguments;
    for (const QByteArray& piece : file.readAll().split('\0'))
      arguments << QString::fromUtf8(piece);
    arguments.removeLast();  // after the last terminator
    return arguments;
  }

  QString RanIn() const {
    QFile file(FolderFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
  }

 private:
  // Inside single quotes only the single quote itself needs care.
  static QString Escaped(QString text) { return text.replace(u'\'', QStringLiteral("'\\''")); }
};
