// Times `sonarium-cli scan` over 10,000 generated files (a tree of artists and albums with
// 2.3, 2.4 and ID3v1-only tags, a third with a 20 KB cover, some titles in UTF-16) against a
// small TagLib reader that prints the same eight values, side by side; prints files per second,
// the ratio and peak memory.
//   scan-bench SONARIUM_CLI TAGLIB_SCAN [FILES] [RUNS] [DIR] [--cold] [--all-columns]
// With --all-columns the scan prints every column (the audio facts too) and the TagLib reader
// reads the audio properties as well and prints length, bitrate, sample rate and channels.
// DIR keeps the tree for reuse. With --cold the page cache is emptied before every run (as root
// through /proc/sys/vm/drop_caches; otherwise each file of the tree is dropped from the cache,
// which leaves the folders cached, and the output says so).
#include "DropCaches.h"
#include "Median.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/wait.h>
#include <vector>

namespace {

QByteArray SyncSafe(quint32 v) {
  const char b[4] = {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
  return QByteArray(b, 4);
}

QByteArray BigEndian(quint32 v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return QByteArray(b, 4);
}

QByteArray Frame(int major, const QByteArray& id, const QByteArray& body) {
  return id + (major == 4 ? SyncSafe(body.size()) : BigEndian(body.size())) + QByteArray(2, '\0') + body;
}

QByteArray Text(const QString& s) { return QByteArray(1, '\0') + s.toLatin1(); }

// UTF-16 with a byte-order mark, as many Windows taggers write every text.
QByteArray Text16(const QString& s) {
  QByteArray bytes("\x01\xFF\xFE", 3);
  bytes.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
  return bytes + QByteArray(2, '\0');
}

QByteArray MakeFile(int n, int artist, int album, int track) {
  const int kind = n % 10;  // 0-4: 2.3, 5-7: 2.4, 8-9: ID3v1 only
  const QString a = QStringLiteral("Artist %1").arg(artist);
  const bool wide = n % 7 == 0;
  const QString t = wide ? QStringLiteral("Titel %1 \u00e9t\u00e9").arg(n) : QStringLiteral("Title %1").arg(n);
  const QString al = QStringLiteral("Album %1").arg(album);
  QByteArray file;
  if (kind < 8) {
    const int major = kind < 5 ? 3 : 4;
    QByteArray frames = Frame(major, "TPE1", Text(a)) + Frame(major, "TIT2", wide ? Text16(t) : Text(t)) +
                        Frame(major, "TALB", Text(al)) + Frame(major, "TRCK", Text(QString::number(track) + "/12")) +
                        Frame(major, "TCON", Text("(17)")) +
                        Frame(major, "COMM", QByteArray("\0eng\0", 5) + "A comment") +
                        (major == 3 ? Frame(3, "TYER", Text("2001")) : Frame(4, "TDRC", Text("2001-05-06")));
    if (n % 3 == 0)
      frames += Frame(major, "APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + QByteArray(20000, 'j'));
    frames += QByteArray(1024, '\0');
    file = "ID3" + QByteArray(1, char(major)) + QByteArray(2, '\0') + SyncSafe(frames.size()) + frames;
  }
  QByteArray audio(417, '\0');
  audio[0] = char(0xFF), audio[1] = char(0xFB), audio[2] = char(0x90);
  for (int i = 0; i < 200; ++i) file += audio;
  QByteArray v1(128, '\0');
  v1.replace(0, 3, "TAG");
  v1.replace(3, std::min<qsizetype>(t.size(), 30), t.toLatin1().left(30));
  v1.replace(33, a.size(), a.toLatin1());
  v1.replace(63, al.size(), al.toLatin1());
  v1.replace(93, 4, "2001");
  v1[126] = char(track);
  v1[127] = char(17);
  return file + v1;
}

struct TRun {
  double Seconds;     // wall clock
  double CpuSeconds;  // user + system time of the child
  long PeakKb;
  qsizetype Lines;
};

double CpuOfChildren() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TRun RunTimed(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  const double cpuBefore = CpuOfChildren();
  QElapsedTimer timer;
  timer.start();
  process.start(program, arguments);
  process.waitForFinished(-1);
  const double seconds = timer.nsecsElapsed() / 1e9;
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);  // the largest child so far
  return {seconds, CpuOfChildren() - cpuBefore, usage.ru_maxrss,
          process.readAllStandardOutput().count('\n')};
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  bool cold = false, allColumns = false;
  // The flags come last, in either order.
  for (int i = 0; i < 2 && argc > 3; ++i) {
    if (std::strcmp(argv[argc - 1], "--cold") == 0) {
      cold = true;
      --argc;
    } else if (std::strcmp(argv[argc - 1], "--all-columns") == 0) {
      allColumns = true;
      --argc;
    }
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: scan-bench SONARIUM_CLI TAGLIB_SCAN [FILES] [RUNS] [DIR] [--cold]\n");
    return 2;
  }
  const QString cli = QString::fromLocal8Bit(argv[1]), taglib = QString::fromLocal8Bit(argv[2]);
  const int count = argc > 3 ? std::atoi(argv[3]) : 10000;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 5;

  QTemporaryDir temp;
  const QDir dir(argc > 5 ? QString::fromLocal8Bit(argv[5]) : temp.path());
  const QString root = dir.filePath("music");
  const bool made = QDir(root).exists();
  for (int n = 0; n < count && !made; ++n) {
    const int artist = n / 120, album = n / 12, track = n % 12 + 1;
    const QString folder = QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(artist).arg(album);
    if (track == 1) QDir().mkpath(folder);
    QFile out(QStringLiteral("%1/%2 - Title %3.mp3").arg(folder).arg(track, 2, 10, QChar(u'0')).arg(n));
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(MakeFile(n, artist, album, track));
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_DATA_HOME", dir.filePath("data"));
  env.insert("XDG_STATE_HOME", dir.filePath("state"));
  // Every run reads every file: the catalogue cache of the run before is gone.
  const QString cache = dir.filePath("cache");
  env.insert("XDG_CACHE_HOME", cache);

  std::vector<double> ours, theirs, oursCpu, theirsCpu;
  TRun ourRun{}, theirRun{};
  // Before any other child has run, the largest child is this one: its peak memory.
  QStringList ourArguments = {"scan", "--mode", "mixed", root};
  QStringList theirArguments = {root};
  if (allColumns) {
    ourArguments.insert(1, QStringLiteral("--columns=all"));
    theirArguments.prepend(QStringLiteral("--audio"));
  }
  const long ourPeakKb = RunTimed(cli, ourArguments, env).PeakKb;
  const char* how = "warm page cache";
  for (int run = 0; run < runs; ++run) {
    // The order alternates so that neither side always runs right after the other one.
    for (int side = 0; side < 2; ++side) {
      if (cold) how = DropCaches(root);
      if ((side + run) % 2 == 0) {
        QDir(cache).removeRecursively();
        ourRun = RunTimed(cli, ourArguments, env);
        ours.push_back(count / ourRun.Seconds);
        oursCpu.push_back(count / ourRun.CpuSeconds);
      } else {
        theirRun = RunTimed(taglib, theirArguments, env);
        theirs.push_back(count / theirRun.Seconds);
        theirsCpu.push_back(count / theirRun.CpuSeconds);
      }
    }
  }
  std::printf("files: %d, runs: %d, %s, %s (medians; wall clock, then per CPU second)\n", count,
              runs, how, allColumns ? "every column, audio facts too" : "the default columns");
  std::printf("sonarium-cli scan: %9.0f files/s  %9.0f files/CPU-s  (%lld lines)\n", Median(ours),
              Median(oursCpu), static_cast<long long>(ourRun.Lines));
  std::printf("TagLib reader:     %9.0f files/s  %9.0f files/CPU-s  (%lld lines)\n", Median(theirs),
              Median(theirsCpu), static_cast<long long>(theirRun.Lines));
  std::printf("ratio sonarium/TagLib: %.2f wall, %.2f CPU\n", Median(ours) / Median(theirs),
              Median(oursCpu) / Median(theirsCpu));
  std::printf("peak memory of sonarium-cli scan: %ld KB\n", ourPeakKb);
  return 0;
}
