// Fills the main list with 100,000 rows, sorts it by a text, a number and a date column and
// repaints it, printing how long each step takes (offscreen; medians of several runs).
//   list-view-bench [ROWS] [RUNS]
#include "Median.h"

#include "catalogue/MP3FileDataList.h"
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
    TMP3FileDataList entries;
    TRecordingPrompt prompt;
    TKelListView view(rows, prompt);
    view.resize(1200, 800);
    view.show();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
      auto entry = std::make_unique<TMP3FileData>();
      entry->FileName =
          QStringLiteral("/music/%1 - Title %2.mp3").arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(i);
      entry->Shown.Artist = QStringLiteral("Artist %1").arg((i * 7919) % 5000);
      entry->Shown.TrackNumber = QString::number(i % 12 + 1);
      entry->Shown.Year = QString::number(1950 + i % 70);
      entry->Shown.Comment = QStringLiteral("2004-%1-%2")
                                 .arg(i % 12 + 1, 2, 10, QChar(u'0'))
                                 .arg(i % 28 + 1, 2, 10, QChar(u'0'));
      rows.Add({entries.Add(std::move(entry)), false, i % 3 == 0});
    }
    view.Model().Reload();
    app.processEvents();
    fill.push_back(timer.nsecsElapsed() / 1e6);
    timer.restart();
    view.Sort(int(TColumnId::Artist), true);
    sortText.push_back(timer.nsecsElapsed() / 1e6);
    timer.restart();
    view.Sort(int(TColumnId::TrackNumber), false);
    sortNumber.push_back(timer.nsecsElapsed() / 1e6);
    timer.restart();
    view.Sort(int(TColumnId::Comments), true);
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
