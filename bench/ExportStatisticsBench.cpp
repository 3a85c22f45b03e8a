// Exports a main list of 100,000 rows as CSV and as a plain playlist and counts its statistics,
// with the window's event pump running once per row as in the program, printing the median of
// several runs of each. Then the extended playlist, which reads every file's tag and audio
// header, over a folder of small generated MP3 files.
//   export-statistics-bench [ROWS] [RUNS] [FILES]
#include "Median.h"

#include "export/ListExport.h"
#include "export/Statistics.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Rows like a real library's: 5,000 artists (some spelled in two ways), 20,000 albums,
// 70 years with some left empty, 150 genres; names and values with Windows-1252 characters.
void FillRows(TApplicationState& state, int count) {
  for (int i = 0; i < count; ++i) {
    const int artist = (i * 7919) % 5000;
    auto entry = std::make_unique<TMP3FileData>();
    const QString name =
        QStringLiteral("%1 - Título %2.mp3").arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(i);
    const int album = artist * 4 + (i / 5000) % 4;
    entry->FileName = QStringLiteral("/music/Artist %1/Album %2/").arg(artist).arg(album) + name;
    entry->ComputedMP3Name = name;
    TMP3TagData& tags = entry->Shown;
    tags.Artist = (i % 17 ? QStringLiteral("Artist %1") : QStringLiteral("ARTIST %1")).arg(artist);
    tags.Title = QStringLiteral("Título \"%1\", part %2").arg(i).arg(i % 4);
    tags.TrackNumber = QString::number(i % 12 + 1);
    tags.AlbumTitle = QStringLiteral("Album %1").arg(album);
    tags.Year = i % 23 ? QString::number(1950 + i % 70) : QString();
    tags.Genre = QStringLiteral("Genre %1").arg(i % 150);
    entry->MP3TagData = tags;
    state.Rows.Add({state.MP3FileDataList.Add(std::move(entry)), false, i % 3 == 0});
  }
}

QByteArray SilentMp3(int frames) {
  QByteArray frame(417, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);
  frame[2] = char(0x90);
  QByteArray audio;
  for (int i = 0; i < frames; ++i) audio += frame;
  return audio;
}

double Seconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e9; }

// Processor time of this process: on a machine shared with builds, the wall time also counts
// the waits for a core.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const int files = argc > 3 ? std::atoi(argv[3]) : 2000;
  QTemporaryDir folder;
  TApplicationState state;
  FillRows(state, count);

  std::vector<double> csv, m3u, statistics, csvCpu, m3uCpu, statisticsCpu;
  for (int run = 0; run < runs; ++run) {
    TListExport exporter(state);
    QElapsedTimer timer;
    timer.start();
    double cpu = CpuSeconds();
    exporter.ExportToCSVFile(folder.filePath("list.csv"));
    csv.push_back(Seconds(timer));
    csvCpu.push_back(CpuSeconds() - cpu);
    timer.restart();
    cpu = CpuSeconds();
    exporter.ExportToM3UFile(folder.filePath("Lists/list.m3u"), false, false);
    m3u.push_back(Seconds(timer));
    m3uCpu.push_back(CpuSeconds() - cpu);
    TStatisticsComputer computer(state);
    TStatisticsFigures figures;
    timer.restart();
    cpu = CpuSeconds();
    computer.Compute(figures);
    statistics.push_back(Seconds(timer));
    statisticsCpu.push_back(CpuSeconds() - cpu);
    if (run == 0)
      std::printf("statistics: %d artists, %d albums, %d years, %d genres\n", figures.Artists,
                  figures.Albums, figures.Years, figures.Genres);
  }
  std::printf("%d rows, median of %d runs (wall time, processor time):\n", count, runs);
  std::printf("  CSV export            %.3f s  %.3f s (%lld bytes)\n", Median(csv), Median(csvCpu),
              static_cast<long long>(QFile(folder.filePath("list.csv")).size()));
  std::printf("  M3U export, plain     %.3f s  %.3f s\n", Median(m3u), Median(m3uCpu));
  std::printf("  statistics            %.3f s  %.3f s\n", Median(statistics),
              Median(statisticsCpu));

  // The extended form reads each file: real files on disk, each with a small tag.
  TApplicationState onDisk;
  QDir().mkpath(folder.filePath("songs"));
  for (int i = 0; i < files; ++i) {
    const QString name = QStringLiteral("song%1.mp3").arg(i);
    const QString path = folder.filePath("songs/" + name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(SilentMp3(40));
    file.close();
    TMP3File mp3;
    mp3.Open(path);
    TID3v2& tag = mp3.ID3v2();
    tag.Texts().SetTitle(QStringLiteral("Song %1").arg(i));
    if (i % 2) tag.Texts().SetSongLen(1045);
    mp3.CommitID3v2();
    auto entry = std::make_unique<TMP3FileData>();
    entry->FileName = path;
    onDisk.Rows.Add({onDisk.MP3FileDataList.Add(std::move(entry))});
  }
  std::vector<double> extended;
  for (int run = 0; run < runs; ++run) {
    TListExport exporter(onDisk);
    QElapsedTimer timer;
    timer.start();
    exporter.ExportToM3UFile(folder.filePath("songs/list.m3u"), true, false);
    extended.push_back(Seconds(timer));
  }
  std::printf("  M3U export, extended  %.3f s for %d files (%.1f us a file)\n", Median(extended),
              files, Median(extended) * 1e6 / files);
  return 0;
}
