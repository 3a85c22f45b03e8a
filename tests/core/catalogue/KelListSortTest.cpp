#include "catalogue/KelListSort.h"

#include <gtest/gtest.h>

namespace {

QCollator Collator() {
  QCollator collator{QLocale(QLocale::English)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

// The texts of one column after sorting rows that hold the values there.
QStringList Sorted(TListSubItem item, const QStringList& values, bool ascending) {
  TListRows rows;
  for (const QString& value : values) {
    TListRow row;
    row.SubItems[item] = value;
    row.Mismatch = item == siMismatch && value == u"Yes";
    rows.Add(row);
  }
  SortListRows(rows, item + 1, ascending, Collator());
  QStringList sorted;
  for (qsizetype i = 0; i < rows.Count(); ++i) sorted << rows.At(i)->SubItems[item];
  return sorted;
}

TEST(ListSort, EachColumnByItsKind) {
  const struct {
    TListSubItem item;
    QStringList values;
    bool ascending;
    QStringList sorted;
  } cases[] = {
      {siYear, {"2004", "999", ""}, true, {"", "999", "2004"}},
      {siYear, {"10", "2", "1"}, true, {"1", "2", "10"}},
      {siYear, {"10", "2", "1"}, false, {"10", "2", "1"}},
      {siYear, {"1 000", "20"}, true, {"20", "1 000"}},
      {siTrackNumber, {"10", "2", "A1"}, true, {"2", "10", "A1"}},
      {siArtist, {"beta", "Alpha", "gamma"}, true, {"Alpha", "beta", "gamma"}},
      {siMismatch, {"Yes", "No", "Yes"}, true, {"No", "Yes", "Yes"}},
      {siCoverArt,
       {"Yes (image/png)", "No", "Yes (image/jpeg)"},
       true,
       {"No", "Yes (image/jpeg)", "Yes (image/png)"}},
      // A text column compares texts, even those that look like numbers or dates.
      {siComments,
       {"10", "9", "2004-11-02", "2004-05-12"},
       true,
       {"10", "2004-05-12", "2004-11-02", "9"}},
      {siTitle, {"9.3.0.12", "10.0.0.1"}, true, {"10.0.0.1", "9.3.0.12"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Sorted(c.item, c.values, c.ascending), c.sorted) << c.values.join(u',').toStdString();
}

TEST(ListSort, NumbersInTheProgramsFormat) {
  const struct {
    const char* text;
    std::optional<double> number;
  } cases[] = {{"12", 12},          {" -1.5e3", -1500},           {"1 234.5", 1234.5},
               {"", std::nullopt},  {"2004-05-12", std::nullopt}, {"1.2.3.4", std::nullopt},
               {"A1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(NumberOfText(c.text), c.number) << c.text;
}

TEST(ListSort, MixedKindsStillSortEveryRow) {
  QStringList values;
  for (int i = 0; i < 500; ++i) {
    values << QString::number(i * 7 % 101) << QStringLiteral("2004-0%1-1%2").arg(i % 9 + 1).arg(i % 10)
           << QStringLiteral("text %1").arg(i) << QStringLiteral("1.2.3.%1").arg(i % 250);
  }
  QStringList sorted = Sorted(siYear, values, true);
  EXPECT_EQ(sorted.size(), values.size());
  std::sort(sorted.begin(), sorted.end());
  std::sort(values.begin(), values.end());
  EXPECT_EQ(sorted, values);
}

TEST(ListFind, AccentsAndLetterCase) {
  TListRows rows;
  TListRow first;
  first.Caption = "a.mp3";
  rows.Add(first);
  TListRow second;
  second.Caption = "b.mp3";
  second.SubItems[siArtist] = QString::fromUtf8("Éric");
  rows.Add(second);
  EXPECT_EQ(FindListRow(rows, "eric", 0, foIgnoreAccentedChars), 1);
  EXPECT_EQ(FindListRow(rows, "ERIC", 0, foIgnoreAccentedChars), 1);
  EXPECT_EQ(FindListRow(rows, "eric", 0, 0), -1);
  EXPECT_EQ(FindListRow(rows, "ERIC", 0, foIgnoreAccentedChars | foCaseSensitive), -1);
  EXPECT_EQ(FindListRow(rows, "Eric", 0, foIgnoreAccentedChars | foCaseSensitive), 1);
  EXPECT_EQ(FindListRow(rows, "mp3", 1, foIgnoreAccentedChars), 1);
  EXPECT_EQ(FindListRow(rows, "mp3", 2, foIgnoreAccentedChars), -1);
  EXPECT_EQ(NormaliseForFind(QString::fromUtf8("ÀÇÈÍÑÒØÙ àçèíñòøù ìúý ‘x’"), foIgnoreAccentedChars),
            QString::fromUtf8("aceinoou aceinoou ìúý 'x'"));
}

}  // namespace
