#include "catalogue/KelListSort.h"

#include <gtest/gtest.h>

namespace {

QCollator Collator() {
  QCollator collator{QLocale(QLocale::English)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

QStringList SortedYears(const QStringList& values, bool ascending) {
  TListRows rows;
  for (const QString& value : values) {
    TListRow row;
    row.SubItems[siYear] = value;
    rows.Add(row);
  }
  SortListRows(rows, siYear + 1, ascending, Collator());
  QStringList sorted;
  for (qsizetype i = 0; i < rows.Count(); ++i) sorted << rows.At(i)->SubItems[siYear];
  return sorted;
}

TEST(ListSort, NumbersDatesDottedAndText) {
  EXPECT_EQ(SortedYears({"2004", "999", ""}, true), QStringList({"", "999", "2004"}));
  EXPECT_EQ(SortedYears({"10", "2", "1"}, true), QStringList({"1", "2", "10"}));
  EXPECT_EQ(SortedYears({"10", "2", "1"}, false), QStringList({"10", "2", "1"}));
  EXPECT_EQ(SortedYears({"2004-11-02", "2004-05-12", "1999-12-31"}, true),
            QStringList({"1999-12-31", "2004-05-12", "2004-11-02"}));
  EXPECT_EQ(SortedYears({"10.0.0.1", "9.255.0.1", "9.3.0.12"}, true),
            QStringList({"9.3.0.12", "9.255.0.1", "10.0.0.1"}));
  EXPECT_EQ(SortedYears({"beta", "Alpha", "gamma"}, true), QStringList({"Alpha", "beta", "gamma"}));
  EXPECT_EQ(SortedYears({"1 000", "20"}, true), QStringList({"20", "1 000"}));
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

TEST(ListSort, MixedKindsStillSortEveryRow) {
  QStringList values;
  for (int i = 0; i < 500; ++i) {
    values << QString::number(i * 7 % 101) << QStringLiteral("2004-0%1-1%2").arg(i % 9 + 1).arg(i % 10)
           << QStringLiteral("text %1").arg(i) << QStringLiteral("1.2.3.%1").arg(i % 250);
  }
  QStringList sorted = SortedYears(values, true);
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
