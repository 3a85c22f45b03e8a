// Walks a tree of 100,000 files in 10,000 folders with TKelFileFind and with find(1), several
// times each, and prints the median times, the counts and their ratio.
//   file-find-bench [DIR] [RUNS] [--cold]   (the tree is made under DIR, default a temporary
//   folder; with --cold the whole page cache is emptied before every walk, which needs root)
#include "DropCaches.h"
#include "Median.h"

#include "components/KelFileFind.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kTop = 100, kSub = 100, kFiles = 10;

void MakeTree(const QString& root) {
  for (int t = 0; t < kTop; ++t) {
    for (int s = 0; s < kSub; ++s) {
      const QString folder = QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(t).arg(s);
      QDir().mkpath(folder);
      for (int f = 0; f < kFiles; ++f) {
        QFile file(QStringLiteral("%1/%2 - Track.mp3").arg(folder).arg(f, 2, 10, QChar(u'0')));
        file.open(QIODevice::WriteOnly);
      }
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const bool cold = argc > 1 && std::strcmp(argv[argc - 1], "--cold") == 0;
  if (cold) --argc;
  if (cold && !DropWholePageCache()) {
    std::printf("cold walks need root to empty the page cache: skipped\n");
    return 0;
  }
  QTemporaryDir temp;
  const QString root = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path()) + "/tree";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (!QDir(root).exists()) MakeTree(root);

  std::vector<double> ours, theirs;
  qsizetype ourCount = 0, theirCount = 0;
  for (int run = 0; run < runs; ++run) {
    if (cold) DropWholePageCache();
    QElapsedTimer timer;
    timer.start();
    TKelFileFind find;
    find.SetStartDir(root);
    find.SetFilePattern("*.mp3");
    find.FileType = ftReadOnly | ftHidden | ftSystem | ftArchive | ftNormal;
    find.Execute();
    ourCount = find.FilesFound().size();
    ours.push_back(timer.nsecsElapsed() / 1e6);

    if (cold) DropWholePageCache();
    timer.restart();
    QProcess process;
    process.start("find", {root, "-name", "*.mp3"});
    process.waitForFinished(-1);
    theirCount = process.readAllStandardOutput().count('\n');
    theirs.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::printf("tree: %d files in %d folders, runs: %d (medians%s)\n", kTop * kSub * kFiles,
              kTop * kSub + kTop, runs, cold ? ", page cache emptied before each walk" : "");
  std::printf("TKelFileFind: %8.1f ms  %lld files\n", Median(ours), static_cast<long long>(ourCount));
  std::printf("find:         %8.1f ms  %lld files\n", Median(theirs), static_cast<long long>(theirCount));
  std::printf("ratio TKelFileFind/find: %.2f\n", Median(ours) / Median(theirs));
  return 0;
}
