#include "components/KelLogFile.h"

#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

TEST(KelLogFile, AppendsLinesAndStartsAfreshOnEachStart) {
  TTestFolder folder;
  const QString path = folder.Path("logs/sonarium.log");
  TKelLogFile log;
  log.SetFileName(path);
  EXPECT_TRUE(log.SetLogText("first"));
  EXPECT_TRUE(log.SetLogText(QString::fromUtf8("second é")));
  EXPECT_EQ(TTestFolder::Read(path), QByteArray("first\r\nsecond \xE9\r\n"));
  EXPECT_EQ(log.LogText(), QString::fromUtf8("second é"));
  TKelLogFile nextStart;
  nextStart.SetFileName(path);
  EXPECT_FALSE(QFile::exists(path));
}

TEST(KelLogFile, DisabledTouchesNothing) {
  TTestFolder folder;
  const QString path = folder.Write("old.log", "kept\r\n");
  TKelLogFile log;
  log.Enabled = false;
  log.SetFileName(path);
  log.SetLogText("message");
  EXPECT_EQ(TTestFolder::Read(path), QByteArray("kept\r\n"));
  EXPECT_EQ(log.LogText(), QString());
}

TEST(KelLogFile, HeadLayouts) {
  TKelLogFile log;
  EXPECT_EQ(log.FormatLine("msg"), QStringLiteral("msg"));
  log.ComputerName = true;
  const QString host = QSysInfo::machineHostName().left(15);
  EXPECT_EQ(log.FormatLine("msg"), u'(' + host + QStringLiteral(") msg"));
  log.PrefixText = "Scan";
  EXPECT_EQ(log.FormatLine("msg"), QStringLiteral("Scan - (") + host + QStringLiteral(") msg"));
  log.TimeStamp = true;
  log.UserName = true;
  const QRegularExpression full(QStringLiteral(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d : Scan - \([^@]+@[^)]+\) msg$)"));
  EXPECT_TRUE(full.match(log.FormatLine("msg")).hasMatch()) << log.FormatLine("msg").toStdString();
}

TEST(KelLogFile, AnUnwritableLogDoesNotThrow) {
  TTestFolder folder;
  TKelLogFile log;
  log.SetFileName(folder.Path("a-folder"));
  QDir().mkpath(folder.Path("a-folder"));
  EXPECT_FALSE(log.SetLogText("lost"));
}

}  // namespace
