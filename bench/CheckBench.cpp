// Times `sonarium-cli check` over large files (several real encodes, each under many names by
// hard links) against mp3val over the same files and against a plain loop that reads every
// byte of them once, side by side; prints the medians and the ratios. The files stay in the
// page cache after the first round: the figures are of a warm cache.
//   check-bench SONARIUM_CLI [FILES] [RUNS] [DIR]
// DIR keeps the generated files for reuse.
#include "Median.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Six minutes each, about 5.8 MB at 128 kbit/s; the variety keeps one encoder's habits from
// deciding the figures.
const char* const kEncodes[][2] = {
    {"cbr128", "-b:a 128k"}, {"cbr160", "-b:a 160k"},        {"vbr2", "-q:a 2"},
    {"vbr0", "-q:a 0"},      {"abr128", "-abr 1 -b:a 128k"}, {"cbr192-48k", "-b:a 192k -ar 48000"},
};

QStringList MakeCorpus(const QString& dir, int files) {
  QDir().mkpath(dir);
  QStringList sources;
  for (const auto& [name, options] : kEncodes) {
    const QString path = dir + "/source-" + name + ".mp3";
    sources << path;
    if (QFile::exists(path)) continue;
    QStringList arguments = {
        "-v",  "error", "-y",   "-f",        "lavfi", "-i", "sine=frequency=440:duration=360",
        "-ac", "2",     "-c:a", "libmp3lame"};
    arguments << QString::fromLatin1(options).split(' ') << path;
    if (QProcess::execute("ffmpeg", arguments) != 0) qFatal("ffmpeg failed");
  }
  QStringList paths;
  QDir().mkpath(dir + "/files");
  for (int i = 0; i < files; ++i) {
    const QString path = QStringLiteral("%1/files/%2.mp3").arg(dir).arg(i, 4, 10, QChar('0'));
    if (!QFile::exists(path))
      ::link(QFile::encodeName(sources[i % sources.size()]).constData(),
             QFile::encodeName(path).constData());
    paths << path;
  }
  return paths;
}

double TimeProcess(const QString& program, const QStringList& arguments) {
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, arguments);
  if (!process.waitForFinished(-1)) qFatal("%s did not finish", qPrintable(program));
  return timer.nsecsElapsed() / 1e9;
}

double TimeReadAll(const QStringList& paths) {
  constexpr size_t kChunk = 256 * 1024;
  auto buffer = std::make_unique<char[]>(kChunk);
  QElapsedTimer timer;
  timer.start();
  unsigned sum = 0;
  for (const QString& path : paths) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    for (ssize_t n; (n = ::read(fd, buffer.get(), kChunk)) > 0;) sum += uchar(buffer[n - 1]);
    ::close(fd);
  }
  const double seconds = timer.nsecsElapsed() / 1e9;
  if (sum == 1) std::puts("");  // keeps the reads from being optimised away
  return seconds;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: check-bench SONARIUM_CLI [FILES] [RUNS] [DIR]\n");
    return 2;
  }
  const int files = args.size() > 2 ? args[2].toInt() : 300;
  const int runs = args.size() > 3 ? args[3].toInt() : 5;
  QTemporaryDir temporary(QDir::tempPath() + "/check-bench-XXXXXX");
  const QString dir = args.size() > 4 ? args[4] : temporary.path();
  const QStringList paths = MakeCorpus(dir, files);
  qint64 bytes = 0;
  for (const QString& path : paths) bytes += QFileInfo(path).size();
  std::vector<double> check, mp3val, read;
  TimeReadAll(paths);  // the first round only fills the cache
  for (int run = 0; run < runs; ++run) {
    check.push_back(TimeProcess(args[1], QStringList{"check", dir + "/files"}));
    mp3val.push_back(TimeProcess("mp3val", paths));
    read.push_back(TimeReadAll(paths));
  }
  const double c = Median(check), m = Median(mp3val), r = Median(read);
  std::printf("%d files, %.0f MB, warm cache, median of %d runs\n", files, bytes / 1e6, runs);
  std::printf("  sonarium-cli check  %8.3f s  %7.0f MB/s\n", c, bytes / 1e6 / c);
  std::printf("  mp3val              %8.3f s  %7.0f MB/s  (check is %.1f times as fast)\n", m,
              bytes / 1e6 / m, m / c);
  std::printf("  read every byte     %8.3f s  %7.0f MB/s  (check takes %.2f times as long)\n", r,
              bytes / 1e6 / r, c / r);
  return 0;
}
