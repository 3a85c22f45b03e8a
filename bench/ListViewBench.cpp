// Fills the main list with 100,000 rows, sorts it by a text, a number and a date column and
// repaints it, printing how long each step takes (offscreen; medians of several runs).
//   list-view-bench [ROWS] [RUNS]
#include "Median.h"

#include "catalogue/RowDisplay.h"
#include "mainwindow/KelListView.h"
#include "prompts/UserPrompt.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<double> fill, sortText, sortNumber, sortDate, paint;
  for (int run = 0; run < runs; ++run) {
    TListRows rows;
    TRecordingPrompt prompt;
    TKelListView view(rows, prompt);
    view.resize(1200, 800);
    view.show();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
      TListRow row;
      row.Caption = QStringLiteral("%1 - Title %2.mp3").arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(i);
      row.SubItems[siArtist] = QStringLiteral("Artist %1").arg((i * 7919) % 5000);
      row.SubItems[siTrackNumber] = QString::number(i % 12 + 1);
      row.SubItems[siYear] = QString::number(1950 + i % 70);
      row.SubItems[siComments] = QStringLiteral("2004-%1-%2").arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(i % 28 + 1, 2, 10, QChar(u'0'));
      row.SubItems[siMismatch] = i % 3 ? QStringLiteral("No") : QStringLiteral("Yes");
      rows.Add(std::move(row));
    }
    view.Model().Reload();
    app.processEvents();
    fill.push_back(timer.nsecsElapsed() / 1e6);
    timer.restart();
    view.Sort(siArtist + 1, true);
    sortText.push_back(timer.nsecsElapsed() / 1e6);
    timer.restart();
    view.Sort(siTrackNumber + 1, false);
    sortNumber.push_back(timer.nsecsElapsed() / 1e6);
    timer.restart();
    view.Sort(siComments + 1, true);
    sortDate.push_back(timer.nsecsElapsed() / 1e6);
    timer.restart();
    view.viewport()->repaint();
    paint.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::printf("rows: %d, runs: %d (medians, ms)\n", count, runs);
  std::printf("fill and show:   %8.1f\n", Median(fill));
  std::printf("sort by text:    %8.1f\n", Median(sortText));
  std::printf("sort by number:  %8.1f\n", Median(sortNumber));
  std::printf("sort by date:    %8.1f\n", Median(sortDate));
  std::printf("repaint:         %8.1f\n", Median(paint));
  return 0;
}
