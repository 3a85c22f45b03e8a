/*
 * Checks that the CSV export writes text an RFC 4180 reader takes back unchanged. ReadCsvStrictly
 * is that reader: it is tested on its own first, then fed CsvHeaderLine, CsvRowLine and CsvLine
 * output built from rows of a fresh TApplicationState, and the output of the command-line scan run
 * as a separate process. Other tests pin that an audio check leaves the default export as it was,
 * and that values a spreadsheet would evaluate come back with a leading apostrophe.
 */
#include "export/CsvExport.h"

#include "support/ListRowFixture.h"
#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

namespace {

using TRecords = QList<QStringList>;

// Reads text as RFC 4180 asks and refuses anything else: a quote may only open a field, close
// it before a comma or a line end, or stand doubled inside a quoted field.
std::optional<TRecords> ReadCsvStrictly(const QString& text) {
  // records holds finished rows, record the row being read and field the field being read; i only
  // moves forward, so each character is looked at once.
  TRecords records;
  QStringList record;
  QString field;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    if (text[i] == u'"') {
      ++i;
      for (;;) {
        if (i >= n) return std::nullopt;  // the field never closes
        if (text[i] == u'"') {
          // Two quotes in a row stand for one quote in the value: for "a ""b""" the field becomes
          // a "b".
          if (i + 1 < n && text[i + 1] == u'"') {
            field += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      // An unquoted field runs to a comma or either line end character; a quote anywhere inside it
      // is refused, as in a"b.
      while (i < n && text[i] != u',' && text[i] != u'\n' && text[i] != u'\r') {
        if (text[i] == u'"') return std::nullopt;
        field += text[i++];
      }
    }
    record << field;
    field.clear();
    // Text that ends right after a field closes the record without a line end; that record is kept
    // after the loop.
    if (i >= n) break;
    if (text[i] == u',') {
      ++i;
      // A comma as the last character still starts a field, so "a," reads as two fields: a and an
      // empty one.
      if (i >= n) record << QString();
      continue;
    }
    // A carriage return is taken only as the first half of CRLF. After a closing quote, anything
    // but a line end refuses the whole text, such as the h in "say "hi".mp3".
    if (text[i] == u'\r') ++i;
    if (i >= n || text[i] != u'\n') return std::nullopt;  // junk after a closing quote
    ++i;
    records << record;
    record.clear();
  }
  // Empty text gives no records. A final line end leaves record empty, so no extra record is
  // added.
  if (!record.isEmpty()) records << record;
  return records;
}

TEST(CsvReader, RefusesWhatRfc4180Refuses) {
  for (const char* bad : {R"("say "hi".mp3")", R"("open)", R"(a"b)", "\"a\"b\n"}) {
    EXPECT_FALSE(ReadCsvStrictly(QString::fromUtf8(bad)).has_value()) << bad;
  }
  EXPECT_EQ(ReadCsvStrictly(R"("a ""b""",c)"
                            "\n"),
            TRecords({{"a \"b\"", "c"}}));
}

TEST(CsvExport, EveryValueReadsBackAsItWas) {
  const QString values[] = {QStringLiteral("say \"hi\".mp3"), QStringLiteral("\""),
                            QStringLiteral("\"\""),           QStringLiteral("\"lead"),
                            QStringLiteral("trail\""),        QStringLiteral("a,\"b\",c"),
                            QStringLiteral("two\nlines"),     QString()};
  for (const QString& value : values) {
    TApplicationState state;
    TListRow& row = *AddRow(state, {});
    QStringList expected;
    for (const TColumnId id : DefaultColumns()) {
      const TListColumn& column = ListColumn(id);
      // The column's number leads every value, so each field differs and a field written under
      // another column's caption shows.
      const QString text = QString::number(int(column.Id)) + value;
      SetColumn(row, column.Id, text);
      // Two columns ignore the text set here: Mismatch reads No whatever was set, and CoverArt
      // wraps the text as Yes (...).
      if (column.Id == TColumnId::Mismatch)
        expected << QStringLiteral("No");
      else if (column.Id == TColumnId::CoverArt)
        expected << QStringLiteral("Yes (") + text + u')';
      else
        expected << text;
    }
    // Header and row are joined with bare line feeds, which the reader accepts as well as CRLF.
    // The value holding a line break only reads back if the writer quotes it.
    const std::optional<TRecords> read =
        ReadCsvStrictly(CsvHeaderLine() + u'\n' + CsvRowLine(row) + u'\n');
    ASSERT_TRUE(read.has_value()) << value.toStdString();
    ASSERT_EQ(read->size(), 2) << value.toStdString();
    EXPECT_EQ(read->at(0), ListColumnCaptions().mid(0, DefaultColumns().size()));
    EXPECT_EQ(read->at(1), expected);
  }
}

// What a check of the audio found shows in the list, but an export of the default columns
// writes what it always wrote.
TEST(CsvExport, ACheckOfTheAudioLeavesTheExportAsItWas) {
  TApplicationState state;
  TListRow& row = *AddRow(state, {.Name = "a.mp3", .Location = "/m", .Artist = "A"});
  const QString before = CsvRowLine(row);
  row.Data->Integrity = {TIntegrityState::Damaged, TAudioProblemKind::BrokenChain, 2};
  EXPECT_EQ(CsvRowLine(row), before);
  // The header is the captions up to and including CoverArt, so the integrity set above takes no
  // column in the default export.
  EXPECT_EQ(CsvHeaderLine(), CsvLine(ListColumnCaptions().first(int(TColumnId::CoverArt) + 1)));
}

TEST(CsvExport, ScanOutputOfAQuotedFileNameReadsBack) {
  TTestFolder music;
  const QString title = QStringLiteral("Somebody, \"To\" Love");
  const QString path =
      WriteSong(music, QStringLiteral("say \"hi\".mp3"), QStringLiteral("Queen"), title);
  QProcess run;
  // SONARIUM_CLI is the path of the command-line program. It gets up to a minute, and its standard
  // error is shown if it exits with a failure.
  run.start(SONARIUM_CLI, {"scan", QDir::cleanPath(music.Path("."))});
  ASSERT_TRUE(run.waitForFinished(60000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  const QString out = QString::fromUtf8(run.readAllStandardOutput());
  const std::optional<TRecords> read = ReadCsvStrictly(out);
  ASSERT_TRUE(read.has_value()) << out.toStdString();
  ASSERT_EQ(read->size(), 2) << out.toStdString();
  // Fields are looked up by the integer value of a column id, which the test takes as that
  // column's position among the default columns.
  ASSERT_EQ(read->at(1).size(), DefaultColumns().size());
  EXPECT_EQ(read->at(1)[0], QStringLiteral("say \"hi\".mp3"));
  EXPECT_EQ(read->at(1)[int(TColumnId::Location)], QFileInfo(path).absolutePath());
  EXPECT_EQ(read->at(1)[int(TColumnId::Artist)], QStringLiteral("Queen"));
  EXPECT_EQ(read->at(1)[int(TColumnId::Title)], title);
}

}  // namespace

namespace {

// Each value goes first in a two-field line, and the reader must give back Written. A leading =,
// +, -, @, tab or carriage return gets an apostrophe, but a plain signed number such as -5, +3,
// -1.5 or -0,25 does not. -1e5, - Intro and a lone sign still get one. A leading space, or an
// apostrophe already there, changes nothing.
TEST(CsvExport, AValueASpreadsheetWouldRunGetsAnApostrophe) {
  struct TCase {
    QString Value;
    QString Written;  // as a reader gets the field back
  } cases[] = {
      {"=HYPERLINK(\"http://x.invalid\",\"click\")", "'=HYPERLINK(\"http://x.invalid\",\"click\")"},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
      {"\t=1+1", "'\t=1+1"},
      {"\r=1+1", "'\r=1+1"},
      {"- Intro", "'- Intro"},
      {"-", "'-"},
      {"+", "'+"},
      {"-1e5", "'-1e5"},
      {"-5", "-5"},
      {"+3", "+3"},
      {"-1.5", "-1.5"},
      {"-0,25", "-0,25"},
      {"1-2", "1-2"},
      {"a=b", "a=b"},
      {" =1", " =1"},
      {"'quoted", "'quoted"},
      {"", ""},
  };
  for (const TCase& c : cases) {
    const std::optional<TRecords> read = ReadCsvStrictly(CsvLine({c.Value, "x"}) + u'\n');
    ASSERT_TRUE(read.has_value()) << c.Value.toStdString();
    EXPECT_EQ(read->at(0), QStringList({c.Written, "x"})) << c.Value.toStdString();
  }
}

}  // namespace
