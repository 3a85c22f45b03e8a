/*
 * Tests list sorting and searching. SortListRows orders rows by one column through a sort key that
 * reads each text as a date, a number, a dotted number or plain text. FindListRow searches the
 * rows' texts with accent and letter-case options. A helper builds an application state with one
 * row per value, sorts it and reads the column back, so each case compares displayed texts only.
 */
#include "catalogue/KelListSort.h"
#include "support/ListRowFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An English, case-insensitive collator, so plain texts such as "Alpha" and "beta" order
// alphabetically whatever their case.
QCollator Collator() {
  QCollator collator{QLocale(QLocale::English)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

// The texts of one column after sorting rows that hold the values there.
QStringList Sorted(TColumnId column, const QStringList& values, bool ascending) {
  // Every row gets the same file name, so the order can only come from the tested column.
  TApplicationState state;
  for (const QString& value : values) SetColumn(*AddRow(state, {.Name = "a.mp3"}), column, value);
  SortListRows(state.Rows, int(column), ascending, Collator());
  QStringList sorted;
  for (qsizetype i = 0; i < state.Rows.Count(); ++i)
    sorted << ColumnText(*state.Rows.At(i), column);
  return sorted;
}

TEST(ListSort, EachColumnByItsKind) {
  // Each case gives the column, the values put in, the direction and the texts expected after
  // sorting.
  const struct {
    TColumnId column;
    QStringList values;
    bool ascending;
    QStringList sorted;
  } cases[] = {
      {TColumnId::Year, {"2004", "999", ""}, true, {"", "999", "2004"}},
      {TColumnId::Year, {"10", "2", "1"}, true, {"1", "2", "10"}},
      {TColumnId::Year, {"10", "2", "1"}, false, {"10", "2", "1"}},
      {TColumnId::Year, {"1 000", "20"}, true, {"20", "1 000"}},
      {TColumnId::TrackNumber, {"10", "2", "A1"}, true, {"2", "10", "A1"}},
      {TColumnId::Artist, {"beta", "Alpha", "gamma"}, true, {"Alpha", "beta", "gamma"}},
      {TColumnId::Mismatch, {"Yes", "No", "Yes"}, true, {"No", "Yes", "Yes"}},
      {TColumnId::CoverArt,
       {"image/png", "No", "image/jpeg"},
       true,
       {"No", "Yes (image/jpeg)", "Yes (image/png)"}},
      // Every column sorts what it shows: numbers, dates and dotted numbers by their values.
      {TColumnId::Comments, {"10", "9", "1"}, true, {"1", "9", "10"}},
      {TColumnId::Comments,
       {"2004-11-02", "2004-05-12", "1999-12-31"},
       true,
       {"1999-12-31", "2004-05-12", "2004-11-02"}},
      {TColumnId::Title,
       {"10.0.0.1", "9.255.0.1", "9.3.0.12"},
       true,
       {"9.3.0.12", "9.255.0.1", "10.0.0.1"}},
      {TColumnId::Year,
       {"2004-11-02", "2004-05-12", "1999-12-31"},
       true,
       {"1999-12-31", "2004-05-12", "2004-11-02"}},
  };
  // In Year an empty text sorts first ascending, and "1 000" reads as 1000, so it follows 20. In
  // TrackNumber "A1", not a number, comes after the numbers. CoverArt rows show "Yes (type)" for a
  // stored type and sort by that shown text.
  for (const auto& c : cases)
    EXPECT_EQ(Sorted(c.column, c.values, c.ascending), c.sorted)
        << c.values.join(u',').toStdString();
}

TEST(ListSort, KindsOfText) {
  const struct {
    const char* text;
    bool date, number, dotted;
  } cases[] = {{"2004-05-12", true, false, false},     {"2004-05-12 10:20:30", true, false, false},
               {"10:20", true, false, false},          {"1899-12-30", false, false, false},
               {"2004-13-01", false, false, false},    {"12", false, true, false},
               {" -1.5e3", false, true, false},        {"1 234.5", false, true, false},
               {"", false, false, false},              {"1.2.3.4", false, false, true},
               {"256.1.1.1", false, false, false},     {"0.0.0.0", false, false, false},
               {"1.2.3", false, false, false}};
  for (const auto& c : cases) {
    const TSortKey key = MakeSortKey(c.text);
    EXPECT_EQ(key.Date.has_value(), c.date) << c.text;
    EXPECT_EQ(key.Number.has_value(), c.number) << c.text;
    EXPECT_EQ(key.Dotted.has_value(), c.dotted) << c.text;
  }
}

// NumberOfText skips leading spaces and accepts exponents and spaces between digit groups, so "
// -1.5e3" gives -1500 and "1 234.5" gives 1234.5. Dates, dotted texts and "A1" give none.
TEST(ListSort, NumbersInTheProgramsFormat) {
  const struct {
    const char* text;
    std::optional<double> number;
  } cases[] = {{"12", 12},          {" -1.5e3", -1500},        {"1 234.5", 1234.5},
               {"", std::nullopt},  {"2004-05-12", std::nullopt}, {"1.2.3.4", std::nullopt},
               {"A1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(NumberOfText(c.text), c.number) << c.text;
}

// Texts with a letter no number holds are ruled out before parsing: every short text of the
// characters numbers are made of, and of letters beside them, reads as the parser reads it.
TEST(ListSort, NumbersRuledOutByTheirLettersAreNoneToTheParserEither) {
  // The reference reading drops leading spaces and parses the rest with the C locale. Failing
  // that, it removes every space and tries once more, which is how "1 234.5" gets its value.
  const auto parsed = [](const QString& text) -> std::optional<double> {
    if (text.isEmpty()) return std::nullopt;
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ') ++start;
    bool ok = false;
    const double value = QLocale::c().toDouble(QStringView(text).mid(start), &ok);
    if (ok) return value;
    QString plain = text;
    plain.remove(u' ');
    const double again = QLocale::c().toDouble(plain, &ok);
    return ok ? std::optional<double>(again) : std::nullopt;
  };
  // These 27 characters include digits, sign, separators and the letters of inf, nan and infinity.
  // All 27³ = 19683 three-character texts are tried besides the named ones.
  const QString alphabet = QStringLiteral("0 1.,+-eEiInNfFaAtTyYxXlLdD");
  QStringList texts = {"inf",  "-INF", "nan",     "NaN",   "Infinity", "1e5",
                       "1E-3", "0x10", "12 kbps", "1,000", "\t5"};
  for (const QChar a : alphabet) {
    for (const QChar b : alphabet) {
      for (const QChar c : alphabet) texts << QString(a) + b + c;
    }
  }
  // Counting the parseable texts keeps the test from passing vacuously: more than 100 of them must
  // read as numbers.
  int numbers = 0;
  for (const QString& text : texts) {
    const auto expected = parsed(text);
    numbers += expected.has_value();
    const auto got = NumberOfText(text);
    ASSERT_EQ(got.has_value(), expected.has_value()) << text.toStdString();
    // NaN never equals itself, so for it only whether a value exists is compared.
    if (got && !std::isnan(*got)) EXPECT_EQ(*got, *expected) << text.toStdString();
  }
  EXPECT_GT(numbers, 100);
}

TEST(ListSort, MixedKindsStillSortEveryRow) {
  QStringList values;
  for (int i = 0; i < 500; ++i) {
    values << QString::number(i * 7 % 101) << QStringLiteral("2004-0%1-1%2").arg(i % 9 + 1).arg(i % 10)
           << QStringLiteral("text %1").arg(i) << QStringLiteral("1.2.3.%1").arg(i % 250);
  }
  // 500 rounds of four kinds give 2000 values, all sorted in the Year column.
  QStringList sorted = Sorted(TColumnId::Year, values, true);
  EXPECT_EQ(sorted.size(), values.size());
  // Sorting both lists plainly makes the comparison order-free: it proves only that every row
  // comes back exactly once.
  std::sort(sorted.begin(), sorted.end());
  std::sort(values.begin(), values.end());
  EXPECT_EQ(sorted, values);
}

TEST(ListFind, AccentsAndLetterCase) {
  TApplicationState state;
  AddRow(state, {.Name = "a.mp3"});
  AddRow(state, {.Name = "b.mp3", .Artist = QString::fromUtf8("Éric")});
  const TListRows& rows = state.Rows;
  // FindListRow returns the index of the first matching row from the start index, or -1. With
  // foIgnoreAccentedChars, "eric" meets "Éric" in any case; without it there is no match, and
  // foCaseSensitive still requires the capital E.
  EXPECT_EQ(FindListRow(rows, "eric", 0, foIgnoreAccentedChars), 1);
  EXPECT_EQ(FindListRow(rows, "ERIC", 0, foIgnoreAccentedChars), 1);
  EXPECT_EQ(FindListRow(rows, "eric", 0, 0), -1);
  EXPECT_EQ(FindListRow(rows, "ERIC", 0, foIgnoreAccentedChars | foCaseSensitive), -1);
  EXPECT_EQ(FindListRow(rows, "Eric", 0, foIgnoreAccentedChars | foCaseSensitive), 1);
  // The file names hold "mp3"; starting at 2, past the last row, nothing is found.
  EXPECT_EQ(FindListRow(rows, "mp3", 1, foIgnoreAccentedChars), 1);
  EXPECT_EQ(FindListRow(rows, "mp3", 2, foIgnoreAccentedChars), -1);
  // Accented capitals and small letters fold to plain small ones, ì, ú and ý stay as they are, and
  // the curly quotes become straight ones.
  EXPECT_EQ(NormaliseForFind(QString::fromUtf8("ÀÇÈÍÑÒØÙ àçèíñòøù ìúý ‘x’"), foIgnoreAccentedChars),
            QString::fromUtf8("aceinoou aceinoou ìúý 'x'"));
}

}  // namespace
