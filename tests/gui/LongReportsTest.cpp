// A report of many files, whatever brought it up, fits on the screen: its files scroll and its
// buttons stay within reach.
#include "editing/WriteJournal.h"
#include "mainwindow/MainWindow.h"

#include "support/ID3Bytes.h"
#include "support/Screenshot.h"
#include "support/TempFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the user saw of the first modal window to come up: whether it fitted the screen, the
// lines of its list and the buttons it offered. It is closed with OK.
struct TSeenReport {
  bool Seen = false;
  bool FitsScreen = false;
  bool OKOnScreen = false;
  QStringList Lines;
};

void WatchForReport(QWidget& window, TSeenReport& seen) {
  auto* poll = new QTimer(&window);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, &window, [poll, &seen] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    seen.Seen = true;
    QApplication::processEvents();
    const QRect screen = dialog->screen()->availableGeometry();
    seen.FitsScreen = dialog->frameGeometry().height() <= screen.height();
    if (auto* list = dialog->findChild<QPlainTextEdit*>())
      seen.Lines = list->toPlainText().split(u'\n');
    SaveScreenshot(*dialog, QStringLiteral("recovery-report-many-files.png"));
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      if (button->text().remove(u'&') != u"OK") continue;
      const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
      seen.OKOnScreen = button->isVisible() && screen.contains(onScreen);
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
    dialog->close();
  });
  poll->start();
}

TEST(LongReports, TheRecoveryReportOfManyFilesScrollsAndItsOKIsOnTheScreen) {
  TTestFolder home, music;
  const QByteArray original =
      Tag(3, Frame(3, "TIT2", QByteArray(1, '\0') + "Old"), 500) + MpegFrames(4);
  QList<TPlannedWrite> files;
  QStringList paths;
  for (int i = 0; i < 120; ++i) {
    const QString path = music.Write(QStringLiteral("song %1.mp3").arg(i), original);
    files.append({path, path});
    paths << path;
  }
  const QString journalFolder = home.Path("state/Corvane/Sonarium/journal");
  {
    TWriteJournal journal(journalFolder);
    ASSERT_EQ(journal.Start("Set Genre To", files), QString());
    for (const QString& path : paths) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      file.seek(10);
      file.write(QByteArray(200, 'x'));  // killed half way through the tags
    }
  }
  TSonariumCore::TSetup setup;
  setup.StoreFile = home.Path("settings");
  setup.LogFile = home.Path("sonarium.log");
  MainWindow window(setup);  // with the window's own dialogs
  window.Core().Undo.WritePath().JournalFolder = journalFolder;
  window.Core().Undo.WriteLockFile = home.Path("write.lock");
  window.show();
  TSeenReport seen;
  WatchForReport(window, seen);
  QElapsedTimer clock;
  clock.start();
  while (!seen.Seen && clock.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  ASSERT_TRUE(seen.Seen);
  EXPECT_TRUE(seen.FitsScreen);
  EXPECT_TRUE(seen.OKOnScreen);
  EXPECT_EQ(seen.Lines.size(), paths.size());
  for (const QString& path : paths) {
    EXPECT_EQ(
        seen.Lines.filter(QRegularExpression(": " + QRegularExpression::escape(path) + "$")).size(),
        1)
        << path.toStdString();
    EXPECT_EQ(TTestFolder::Read(path), original) << path.toStdString();
  }
}

}  // namespace
