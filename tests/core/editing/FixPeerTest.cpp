// What `sonarium-cli fix` writes is what other programs read, and the audio stays as it was.
#include "support/ID3Bytes.h"
#include "support/Peers.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const char* const kReader = R"(
import json, sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
def first(key):
    return str(tag[key].text[0]) if key in tag and tag[key].text else ''
pics = [p for p in tag.getall('APIC') if p.type == 3]
comms = tag.getall('COMM')
print(json.dumps([first('TPE1'), first('TIT2'), first('TRCK'), first('TALB'),
                  first('TYER') or first('TDRC'), first('TCON'), comms[0].text[0] if comms else '',
                  'Yes (' + pics[-1].mime + ')' if pics else 'No']))
)";

QStringList CsvFields(const QString& line) {
  QStringList fields = line.mid(1, line.size() - 2).split(QStringLiteral("\",\""));
  return fields;
}

TEST(FixPeers, MutagenReadsWhatTheListShowsAndTheAudioIsKept) {
  TTestFolder folder;
  const QString root = folder.Path("music");
  QDir().mkpath(root + "/Queen - Jazz");
  QDir().mkpath(root + "/Other");
  QMap<QString, QByteArray> audioByTitle;
  const struct {
    const char* path;
    QByteArray frames;
  } files[] = {
      {"Queen - Jazz/x.mp3", Frame(3, "TPE1", QByteArray("\0Queen", 6)) + Frame(3, "TIT2", QByteArray("\0mustapha", 9)) +
                                 Frame(3, "TRCK", QByteArray("\0" "01/13", 6)) + Frame(3, "TALB", QByteArray("\0Jazz", 5)) +
                                 Frame(3, "TYER", QByteArray("\0" "1978", 5)) + Frame(3, "TCON", QByteArray("\0(17)", 5))},
      {"Other/y.mp3", Frame(3, "TPE1", QByteArray("\0Someone", 8)) + Frame(3, "TIT2", QByteArray("\0Song", 5)) +
                          Frame(3, "COMM", QByteArray("\0eng\0A comment", 14))},
  };
  int n = 0;
  for (const auto& f : files) {
    QByteArray audio = MpegFrames(40);
    audio[100] = char('a' + n++);
    folder.Write(QStringLiteral("music/") + f.path, Tag(3, f.frames, 10) + audio);
  }
  folder.Write("music/Other/Cover.jpg", "picture bytes");

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", folder.Path("config"));
  env.insert("XDG_DATA_HOME", folder.Path("data"));
  env.insert("XDG_STATE_HOME", folder.Path("state"));
  QStringList durations;
  auto probe = [&](const QString& path) {
    return RunPeer("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}).trimmed();
  };
  for (const auto& f : files) durations << probe(root + "/" + f.path);

  QProcess fix;
  fix.setProcessEnvironment(env);
  fix.start(SONARIUM_CLI, {"fix", "--mode", "mixed", "--format-title", "--embed-cover-art", root});
  ASSERT_TRUE(fix.waitForFinished(60000));
  ASSERT_EQ(fix.exitCode(), 0) << fix.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(fix.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  for (int i = 1; i < lines.size(); ++i) {
    const QStringList row = CsvFields(lines[i]);
    const QString path = row[1] + u'/' + row[0];
    EXPECT_EQ(row[3], QStringLiteral("No"));
    const QJsonArray read = QJsonDocument::fromJson(RunPeer(kSystemPython, {"-c", kReader, path})).array();
    QStringList values;
    for (const QJsonValue& v : read) values << v.toString();
    // An empty track number is stored as "0", which reads back as no track.
    if (values.value(2) == u"0") values[2].clear();
    EXPECT_EQ(values, row.mid(4, 8)) << path.toStdString();
    EXPECT_EQ(probe(path), durations[i - 1]) << path.toStdString();
  }
  EXPECT_TRUE(QFile::exists(root + "/Queen - Jazz/01 - Mustapha.mp3"));
  EXPECT_TRUE(QFile::exists(root + "/Other/Someone - Song.mp3"));
}

}  // namespace
