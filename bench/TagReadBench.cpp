// Opens, reads the common frames of, and closes the same generated MP3 files with our tag
// library and with TagLib; prints files per second for both and their ratio.
//   tag-read-bench [FILES] [RUNS]        (defaults: 10000 files, 5 runs; medians are printed)
#include "Median.h"

#include "id3/ID3FrameFind.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray SyncSafe(quint32 v) {
  const char bytes[4] = {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F),
                         char(v & 0x7F)};
  return QByteArray(bytes, 4);
}

QByteArray Frame(const QByteArray& id, const QByteArray& body) {
  QByteArray size(4, '\0');
  for (int i = 0; i < 4; ++i) size[i] = char((body.size() >> (24 - 8 * i)) & 0xFF);
  return id + size + QByteArray(2, '\0') + body;
}

// A file as a tagger leaves it: a 2.3 tag with the usual frames, a small cover and padding,
// then 60 MPEG frames of audio.
QByteArray MakeFile(int n) {
  const QByteArray number = QByteArray::number(n);
  const QByteArray latin1(1, '\0');  // the encoding byte
  QByteArray frames = Frame("TIT2", latin1 + "Title " + number) +
                      Frame("TPE1", latin1 + "Artist " + number) + Frame("TALB", latin1 + "Album") +
                      Frame("TRCK", latin1 + number + "/12") + Frame("TYER", latin1 + "2001") +
                      Frame("TCON", latin1 + "(17)") +
                      Frame("COMM", QByteArray("\0eng\0A comment", 14)) +
                      Frame("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + QByteArray(8000, 'j'));
  frames += QByteArray(2048, '\0');
  QByteArray file = "ID3" + QByteArray("\x03\x00\x00", 3) + SyncSafe(frames.size()) + frames;
  QByteArray audio(417, '\0');
  audio[0] = char(0xFF), audio[1] = char(0xFB), audio[2] = char(0x90);
  for (int i = 0; i < 60; ++i) file += audio;
  return file;
}

int ReadOurs(const QStringList& files) {
  int found = 0;
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  for (const QString& path : files) {
    file.Open(path);
    TID3Text& t = tag.Texts();
    found += !t.Title().isEmpty() + !t.LeadArtist().isEmpty() + !t.Album().isEmpty() +
             !t.TrackNum().isEmpty() + (t.Year() != 0) + !t.ContentType().isEmpty();
    found += FindFrameOf<TID3ContentFrame>(&tag, fiComment) != nullptr;
    found += !tag.Images().Picture(ptCoverFront).isEmpty();
    found += file.AudioInfo().IsValid();
    file.Close();
  }
  return found;
}

int ReadTagLib(const QStringList& files) {
  int found = 0;
  for (const QString& path : files) {
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    if (!tag) continue;
    found += !tag->title().isEmpty() + !tag->artist().isEmpty() + !tag->album().isEmpty() +
             (tag->track() != 0) + (tag->year() != 0) + !tag->genre().isEmpty() +
             !tag->comment().isEmpty();
    found += !tag->frameListMap()["APIC"].isEmpty();
    found += file.audioProperties() != nullptr;
  }
  return found;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

  QTemporaryDir dir;
  QStringList files;
  for (int i = 0; i < count; ++i) {
    const QString path = dir.filePath(QStringLiteral("%1.mp3").arg(i, 5, 10, QChar(u'0')));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(MakeFile(i)) < 0) return 1;
    files << path;
  }

  std::vector<double> ours, theirs;
  int foundOurs = 0, foundTheirs = 0;
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer timer;
    timer.start();
    foundOurs = ReadOurs(files);
    ours.push_back(count / (timer.nsecsElapsed() / 1e9));
    timer.restart();
    foundTheirs = ReadTagLib(files);
    theirs.push_back(count / (timer.nsecsElapsed() / 1e9));
  }
  const double a = Median(ours), b = Median(theirs);
  std::printf("files: %d, runs: %d (medians)\n", count, runs);
  std::printf("sonarium TID3v2: %10.0f files/s  (%d values found)\n", a, foundOurs);
  std::printf("TagLib:          %10.0f files/s  (%d values found)\n", b, foundTheirs);
  std::printf("ratio sonarium/TagLib: %.2f\n", a / b);
  return 0;
}
