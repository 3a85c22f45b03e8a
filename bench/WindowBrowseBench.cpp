// Browses a folder of many MP3 files into the main window, then clicks every column's header
// twice (a sort, then the other direction); prints the times (from a click until the window has
// repainted), the longest pause between two timer ticks during the browse (how long the window
// went without handling its events) and the memory of the process: its peak after the browse,
// per row, and its peak at the end.
//   window-browse-bench DIR [RUNS] [--cached]    (scan-bench's DIR argument leaves such a tree
//   behind)
// Each run starts without a catalogue cache and reads every file; with --cached a first browse,
// not counted, fills the cache and each run opens the folder from it.
#include "Median.h"

#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A line of /proc/self/status ("VmHWM:  123456 kB"), in MB.
double StatusMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field))
      return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024;
  }
  return 0;
}

TSonariumCore::TSetup Setup(const QTemporaryDir& home, const QString& storeName) {
  TSonariumCore::TSetup setup;
  setup.StoreFile = home.filePath(storeName);
  setup.LogFile = home.filePath(QStringLiteral("log"));
  return setup;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window-browse-bench DIR [RUNS] [--cached]\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const bool cached = argc > 3 && std::strcmp(argv[3], "--cached") == 0;
  if (cached) MainWindow(Setup(home, QStringLiteral("settings-fill"))).BrowseMP3Folder(folder);
  std::vector<double> browse, pause, peakAfterBrowse;
  const int columns = int(ListColumns().size());
  std::vector<std::vector<double>> firstClick(columns), secondClick(columns);
  qsizetype rows = 0;
  for (int run = 0; run < runs; ++run) {
    if (!cached) QDir(home.filePath(QStringLiteral("cache"))).removeRecursively();
    MainWindow window(Setup(home, QStringLiteral("settings%1").arg(run)));
    window.resize(1200, 800);
    window.show();
    app.processEvents();

    QElapsedTimer sinceTick, sinceStart;
    double longest = 0, longestEnd = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const double gap = sinceTick.nsecsElapsed() / 1e6;
      if (gap > longest) longest = gap, longestEnd = sinceStart.nsecsElapsed() / 1e6;
      sinceTick.restart();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    sinceStart.start();
    ticker.start();
    window.BrowseMP3Folder(folder);
    ticker.stop();
    browse.push_back(timer.nsecsElapsed() / 1e6);
    pause.push_back(longest);
    std::printf("run %d: longest pause %.1f ms, ending %.1f ms after the start of %.1f ms\n",
                run + 1, longest, longestEnd, browse.back());
    rows = window.Core().State.Rows.Count();
    peakAfterBrowse.push_back(StatusMb("VmHWM:"));

    QHeaderView* header = window.List().header();
    for (int column = 0; column < columns; ++column) {
      for (auto* times : {&firstClick[column], &secondClick[column]}) {
        timer.restart();
        emit header->sectionClicked(column);
        app.processEvents();
        times->push_back(timer.nsecsElapsed() / 1e6);
      }
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("rows: %lld, runs: %d, %s (medians)\n", static_cast<long long>(rows), runs,
              cached ? "from the catalogue cache" : "every file read");
  std::printf("browse into the window: %9.1f ms\n", Median(browse));
  std::printf("longest event pause:    %9.1f ms\n", Median(pause));
  std::printf("peak memory after browse: %7.1f MB (%.0f bytes a row)\n", Median(peakAfterBrowse),
              Median(peakAfterBrowse) * 1024 * 1024 / double(std::max<qsizetype>(rows, 1)));
  std::printf("column                 first click  second click (ms)\n");
  for (int column = 0; column < columns; ++column)
    std::printf("%-22s %11.1f %13.1f\n", ListColumns()[column].Caption, Median(firstClick[column]),
                Median(secondClick[column]));
  std::printf("peak memory:            %9.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
