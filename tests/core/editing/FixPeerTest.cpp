// What `sonarium-cli fix` writes is what other programs read, and the audio stays as it was.
#include "support/ID3Bytes.h"
#include "support/Peers.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

namespace {

// Python script run with mutagen that prints a JSON array of eight strings, in the order of the
// list columns compared later. The fields are artist, title, track number without its total,
// album, year (TYER, else TDRC), genre and the first comment's first text. The last field is "Yes
// (mime)" for the last front-cover picture (APIC type 3), or "No".
const char* const kReader = R"(
import json, sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
def first(key):
    return str(tag[key].text[0]) if key in tag and tag[key].text else ''
pics = [p for p in tag.getall('APIC') if p.type == 3]
comms = tag.getall('COMM')
# The list shows the track number; a total stays in the tag after it.
print(json.dumps([first('TPE1'), first('TIT2'), first('TRCK').split('/')[0], first('TALB'),
                  first('TYER') or first('TDRC'), first('TCON'), comms[0].text[0] if comms else '',
                  'Yes (' + pics[-1].mime + ')' if pics else 'No']))
)";

// Strips the first and last character and splits on `","`, so `"a","b"` gives a and b. This holds
// only when every field is quoted and no field contains that three-character sequence.
QStringList CsvFields(const QString& line) {
  QStringList fields = line.mid(1, line.size() - 2).split(QStringLiteral("\",\""));
  return fields;
}

// Runs `sonarium-cli fix` on root with its settings kept inside folder; the printed rows, the
// header line first.
QStringList RunFix(const TTestFolder& folder, const QString& root, const QStringList& options) {
  // Settings, data and state go to folders inside the test folder, so the run neither reads nor
  // changes any other configuration.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", folder.Path("config"));
  env.insert("XDG_DATA_HOME", folder.Path("data"));
  env.insert("XDG_STATE_HOME", folder.Path("state"));
  QProcess fix;
  fix.setProcessEnvironment(env);
  fix.start(SONARIUM_CLI, QStringList{"fix"} + options + QStringList{root});
  // EXPECT rather than ASSERT, because the helper returns a value; after a timeout the caller
  // still gets whatever output was read.
  EXPECT_TRUE(fix.waitForFinished(60000));
  EXPECT_EQ(fix.exitCode(), 0) << fix.readAllStandardError().toStdString();
  // Empty parts are skipped so the trailing newline adds no row; callers count one header plus one
  // row per changed file.
  return QString::fromUtf8(fix.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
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
  // Byte 100 of each file's audio is set to 'a' or 'b', so the two files never share audio bytes.
  int n = 0;
  for (const auto& f : files) {
    QByteArray audio = MpegFrames(40);
    audio[100] = char('a' + n++);
    folder.Write(QStringLiteral("music/") + f.path, Tag(3, f.frames, 10) + audio);
  }
  // A picture lies only beside the second file; for each row, what the list shows for cover art is
  // compared with what mutagen finds.
  folder.Write("music/Other/Cover.jpg", "picture bytes");

  // Durations are taken before the run, in the order of `files`, so they can be compared with the
  // renamed files afterwards.
  QStringList durations;
  auto probe = [&](const QString& path) {
    return RunPeer("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}).trimmed();
  };
  for (const auto& f : files) durations << probe(root + "/" + f.path);

  const QStringList lines = RunFix(folder, root, {"--mode", "mixed", "--format-title", "--embed-cover-art"});
  // One header line plus one row for each of the two files.
  ASSERT_EQ(lines.size(), 3);
  for (int i = 1; i < lines.size(); ++i) {
    const QStringList row = CsvFields(lines[i]);
    // Field 1 is the folder and field 0 the new file name; together they give the path after
    // renaming.
    const QString path = row[1] + u'/' + row[0];
    EXPECT_EQ(row[3], QStringLiteral("No"));
    // The renamed file is read by mutagen, independently of the tool's own parser.
    const QJsonArray read = QJsonDocument::fromJson(RunPeer(kSystemPython, {"-c", kReader, path})).array();
    QStringList values;
    for (const QJsonValue& v : read) values << v.toString();
    // An empty track number is stored as "0", which reads back as no track.
    if (values.value(2) == u"0") values[2].clear();
    // Row fields 4 to 11 are the eight columns that kReader prints, in the same order.
    EXPECT_EQ(values, row.mid(4, 8)) << path.toStdString();
    // `durations[i - 1]` pairs row i with the i-th entry of `files`, so the rows are expected in
    // that order; an unchanged duration shows that ffprobe sees the same audio.
    EXPECT_EQ(probe(path), durations[i - 1]) << path.toStdString();
  }
  // In a folder whose name holds artist and album, the name keeps only track and title, with the
  // title capitalized by --format-title; elsewhere it is artist and title.
  EXPECT_TRUE(QFile::exists(root + "/Queen - Jazz/01 - Mustapha.mp3"));
  EXPECT_TRUE(QFile::exists(root + "/Other/Someone - Song.mp3"));
}

// What mutagen makes of a file's tag in its 2.4 view (it joins TYER, TDAT and TIME into a
// recording time), plus the frame IDs the file really holds. Lists are joined with " | ".
const char* const kTagView = R"(
import json, sys
from mutagen.id3 import ID3, ID3NoHeaderError
try:
    tag = ID3(sys.argv[1])
    raw = ID3(sys.argv[1], translate=False)
except ID3NoHeaderError:
    print(json.dumps({'version': '0'}))
    sys.exit(0)
def texts(key):
    return ' | '.join(str(t) for t in tag[key].text) if key in tag else ''
track = texts('TRCK')
print(json.dumps({
    'version': str(tag.version[1]),
    'raw': ' '.join(sorted(set(k[:4] for k in raw.keys()))),
    'TDRC': texts('TDRC'), 'TDOR': texts('TDOR'), 'TPE1': texts('TPE1'), 'TCON': texts('TCON'),
    'TRCK': track, 'total': track.split('/')[1] if '/' in track else '',
    'COMM': ' | '.join(sorted(c.desc + '=' + ' / '.join(c.text) for c in tag.getall('COMM'))),
    'TXXX': ' | '.join(sorted(x.desc + '=' + ' / '.join(x.text) for x in tag.getall('TXXX'))),
}))
)";

// Every JSON value becomes a string. If the output does not parse, the map is empty and every
// lookup gives an empty string. A file without an ID3v2 header gives version "0".
QMap<QString, QString> TagView(const QString& path) {
  const QJsonObject read =
      QJsonDocument::fromJson(RunPeer(kSystemPython, {"-c", kTagView, path})).object();
  QMap<QString, QString> view;
  for (auto it = read.begin(); it != read.end(); ++it) view[it.key()] = it.value().toString();
  return view;
}

// With nw=1:nk=1, ffprobe prints only the date value, without section wrappers or key names; this
// gives a reader other than mutagen to compare before and after.
QString FfprobeDate(const QString& path) {
  return QString::fromUtf8(RunPeer("ffprobe", {"-v", "error", "-show_entries", "format_tags=date",
                                               "-of", "default=nw=1:nk=1", path}))
      .trimmed();
}

// Prepends encoding byte 0 (ISO-8859-1) to the text, which is the layout of an ID3v2 text frame.
QByteArray Text(int major, const char* id, const QByteArray& text) {
  return Frame(major, id, QByteArray(1, '\0') + text);
}

// The COMM payload is encoding 0, language "eng", the description, a zero terminator, then the
// text; `Comment(3, "", "Nice")` gives "\0eng\0Nice".
QByteArray Comment(int major, const QByteArray& description, const QByteArray& text) {
  return Frame(major, "COMM", QByteArray("\0eng", 4) + description + '\0' + text);
}

// One parameterized case: a file's bytes, the columns the row must show, and values mutagen must
// report afterwards. Keys missing from the maps are not checked.
struct TKeepCase {
  const char* name;
  QByteArray file;               // tag and audio
  QMap<QString, QString> list;   // column caption -> what the row shows after the fix
  QMap<QString, QString> after;  // mutagen's view after the fix
  // gtest prints a failing parameter with this, so failures show the case name instead of a dump
  // of the file bytes.
  friend void PrintTo(const TKeepCase& c, std::ostream* os) { *os << c.name; }
};

// A minimal version 2.3 tag with artist "A" and title "T", plus the given frames, with 64 as Tag's
// last argument.
QByteArray V23(const QByteArray& frames) {
  return Tag(3, Text(3, "TPE1", "A") + Text(3, "TIT2", "T") + frames, 64);
}
QByteArray V24(const QByteArray& frames) {
  return Tag(4, Text(4, "TPE1", "A") + Text(4, "TIT2", "T") + frames, 64);
}

// Parameterized suite over TKeepCase; each instance runs the single test below on its own file.
class FixKeepsTag : public testing::TestWithParam<TKeepCase> {};

// Every file is named so that the fix rewrites it. What other readers see of the tag is the
// same afterwards, apart from what the row changes on purpose.
TEST_P(FixKeepsTag, OtherReadersSeeWhatTheTagSaidBefore) {
  const TKeepCase& c = GetParam();
  TTestFolder folder;
  const QString root = folder.Path("music");
  QDir().mkpath(root);
  // The name x.mp3 never matches a computed name, so the run always renames; the ASSERT_NE below
  // checks this.
  const QString path = folder.Write("music/x.mp3", c.file);
  const QMap<QString, QString> before = TagView(path);
  const QString dateBefore = FfprobeDate(path);

  const QStringList lines = RunFix(folder, root, {"--mode", "expanded"});
  ASSERT_EQ(lines.size(), 2);
  // Columns are found by caption, so a case names them by caption rather than position. An unknown
  // caption gives index -1, and `value(-1)` is an empty string.
  const QStringList captions = CsvFields(lines[0]);
  const QStringList row = CsvFields(lines[1]);
  for (auto it = c.list.begin(); it != c.list.end(); ++it)
    EXPECT_EQ(row.value(captions.indexOf(it.key())), it.value()) << it.key().toStdString();
  const QString fixed = row[1] + u'/' + row[0];
  ASSERT_NE(fixed, path) << "the fix renamed the file";

  const QMap<QString, QString> after = TagView(fixed);
  for (auto it = c.after.begin(); it != c.after.end(); ++it)
    EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
  // Mutagen reads ID3v1 as Latin-1; only an ID3v2 tag is a measure here.
  if (before.value("version").toInt() >= 2) {
    // The version is not compared, since a case may expect the run to change it; these keys must
    // read the same as before.
    for (const char* key : {"TDRC", "TDOR", "TPE1", "TCON", "total", "COMM", "TXXX"})
      EXPECT_EQ(after.value(key), before.value(key)) << key;
  }
  // The ffprobe date is compared even for ID3v1-only files, where the mutagen comparison is
  // skipped.
  EXPECT_EQ(FfprobeDate(fixed), dateBefore);
}

// The same eight MPEG frames serve as the audio of every case.
const QByteArray kAudio = MpegFrames(8);

// Among the cases: ID3v1 cases put the audio first and the 128-byte block last. TDRC in a 2.3 tag
// is written as TYER, TDOR as TORY, and TYER in a 2.4 tag as TDRC. "03/10" shows as 3 and is
// stored as "3/10". The UTF-8 and single-byte artist spellings show alike. Only the comment
// without a description fills the Comments column, while described comments stay in the tag. The
// lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixKeepsTag,
    testing::Values(
        TKeepCase{"YearAloneStaysAYear",
                  V24(Text(4, "TDRC", "1997")) + kAudio,
                  {{"Year", "1997"}},
                  {{"TDRC", "1997"}}},
        TKeepCase{"FullDateKeepsMonthAndDay",
                  V24(Text(4, "TDRC", "1997-05-07")) + kAudio,
                  {{"Year", "1997"}},
                  {{"TDRC", "1997-05-07"}}},
        TKeepCase{"YearBefore1900",
                  V24(Text(4, "TDRC", "1582")) + kAudio,
                  {{"Year", "1582"}},
                  {{"TDRC", "1582"}}},
        TKeepCase{"Version1YearMakesAYearAlone",
                  kAudio + V1Block("T", "A", "", "1997"),
                  {{"Year", "1997"}},
                  {{"TDRC", "1997"}, {"raw", "TDRC TIT2 TPE1"}}},
        TKeepCase{"Version23YearWithDate",
                  V23(Text(3, "TYER", "1997") + Text(3, "TDAT", "0705")) + kAudio,
                  {{"Year", "1997"}},
                  {{"TDRC", "1997-05-07"}, {"raw", "TDAT TIT2 TPE1 TYER"}}},
        TKeepCase{"RecordingTimeInVersion23",
                  V23(Text(3, "TDRC", "1997")) + kAudio,
                  {{"Year", "1997"}},
                  {{"version", "3"}, {"TDRC", "1997"}, {"raw", "TIT2 TPE1 TYER"}}},
        TKeepCase{"OriginalReleaseInVersion23",
                  V23(Text(3, "TDOR", "1980")) + kAudio,
                  {},
                  {{"TDOR", "1980"}, {"raw", "TIT2 TORY TPE1"}}},
        TKeepCase{"YearInVersion24",
                  V24(Text(4, "TYER", "1997")) + kAudio,
                  {{"Year", "1997"}},
                  {{"version", "4"}, {"TDRC", "1997"}, {"raw", "TDRC TIT2 TPE1"}}},
        TKeepCase{"TrackWithTotal",
                  V23(Text(3, "TRCK", "03/10")) + kAudio,
                  {{"Track Number", "3"}},
                  {{"TRCK", "3/10"}}},
        TKeepCase{"TrackWithoutTotal",
                  V23(Text(3, "TRCK", "7")) + kAudio,
                  {{"Track Number", "7"}},
                  {{"TRCK", "7"}}},
        TKeepCase{"Version1Utf8",
                  kAudio + V1Block("T", "Bj\xC3\xB6rk", "", ""),
                  {{"Artist", "Björk"}},
                  {{"TPE1", "Björk"}}},
        TKeepCase{"Version1Windows1252",
                  kAudio + V1Block("T", "Bj\xF6rk", "", ""),
                  {{"Artist", "Björk"}},
                  {{"TPE1", "Björk"}}},
        TKeepCase{
            "PlayerCommentStays",
            V23(Comment(3, "iTunNORM", " 0000044E 00000000") + Comment(3, "", "Nice")) + kAudio,
            {{"Comments", "Nice"}},
            {{"COMM", "=Nice | iTunNORM= 0000044E 00000000"}}},
        TKeepCase{"PlayerCommentAloneIsNoComment",
                  V23(Comment(3, "iTunSMPB", " 00000000 00000210")) + kAudio,
                  {{"Comments", ""}},
                  {{"COMM", "iTunSMPB= 00000000 00000210"}}},
        TKeepCase{
            "TwoLeadArtists",
            Tag(4, Frame(4, "TPE1", QByteArray("\0piman\0jzig", 11)) + Text(4, "TIT2", "T"), 64) +
                kAudio,
            {{"Artist", "piman"}},
            {{"TPE1", "piman | jzig"}}},
        TKeepCase{"UserTextWithTwoValues",
                  V24(Frame(4, "TXXX", QByteArray("\0key\0one\0two", 12))) + kAudio,
                  {},
                  {{"TXXX", "key=one / two"}}},
        TKeepCase{
            "NoGenre", V23(QByteArray()) + kAudio, {{"Genre", ""}}, {{"raw", "TIT2 TPE1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
