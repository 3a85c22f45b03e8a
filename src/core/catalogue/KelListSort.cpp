#include "catalogue/KelListSort.h"

#include "components/KelCommonUnit.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <vector>

namespace {

const QDate kBaseDate(1899, 12, 30);

std::optional<QDate> ParseDate(const QString& text) {
  const QStringList parts = text.split(u'-');
  if (parts.size() != 3) return std::nullopt;
  bool ok[3] = {};
  int year = parts[0].trimmed().toInt(&ok[0]);
  const int month = parts[1].toInt(&ok[1]), day = parts[2].toInt(&ok[2]);
  if (!ok[0] || !ok[1] || !ok[2]) return std::nullopt;
  if (parts[0].trimmed().size() <= 2) year += year < 50 ? 2000 : 1900;
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<double> ParseTime(const QString& text) {
  const QStringList parts = text.trimmed().split(u':');
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  int values[3] = {};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    bool ok = false;
    values[i] = parts[i].toInt(&ok);
    if (!ok || parts[i].isEmpty()) return std::nullopt;
  }
  const QTime time(values[0], values[1], values[2]);
  if (!time.isValid()) return std::nullopt;
  return time.msecsSinceStartOfDay() / 86400000.0;
}

std::optional<double> DateValue(const QString& text) {
  const qsizetype dates = text.count(u'-'), times = text.count(u':');
  std::optional<double> value;
  if ((times == 1 || times == 2) && dates == 2 && text.size() < 23) {
    const QString trimmed = text.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    if (space < 0) return std::nullopt;
    const auto date = ParseDate(trimmed.left(space));
    const auto time = ParseTime(trimmed.mid(space + 1));
    if (date && time) value = kBaseDate.daysTo(*date) + *time;
  } else if (dates == 2 && text.size() <= 10) {
    if (const auto date = ParseDate(text)) value = double(kBaseDate.daysTo(*date));
  } else if ((times == 1 || times == 2) && text.size() < 12) {
    value = ParseTime(text);
  }
  if (value && *value == 0) return std::nullopt;
  return value;
}

std::optional<double> NumberValue(const QString& text) {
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
}

std::optional<double> DottedValue(const QString& text) {
  if (text.count(u'.') != 3 || text.size() < 7 || text.size() > 15) return std::nullopt;
  for (const QChar c : text) {
    if (c != u'.' && (c < u'0' || c > u'9')) return std::nullopt;
  }
  const QStringList parts = text.split(u'.');
  double value = 0;
  const double weights[4] = {1e9, 1e6, 1e3, 1};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int part = parts[i].toInt(&ok);
    if (!ok || (i < 3 && part > 255)) return std::nullopt;
    value += part * weights[i];
  }
  return value > 0 ? std::optional<double>(value) : std::nullopt;
}

int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

TSortKey MakeSortKey(const QString& text) {
  return {DateValue(text), NumberValue(text), DottedValue(text), text};
}

int CompareSortKeys(const TSortKey& a, const TSortKey& b, const QCollator& collator) {
  if (a.Date && b.Date) return Sign(*a.Date, *b.Date);
  if (a.Number && b.Number) return Sign(*a.Number, *b.Number);
  if (a.Dotted && b.Dotted) return Sign(*a.Dotted, *b.Dotted);
  return collator.compare(a.Text, b.Text);
}

const QString& ColumnText(const TListRow& row, int column) {
  return column == 0 ? row.Caption : row.SubItems.at(column - 1);
}

void SortListRows(TListRows& rows, int column, bool ascending, const QCollator& collator) {
  const qsizetype count = rows.Count();
  if (count < 2 || column < 0 || column > kListSubItemCount) return;
  std::vector<TSortKey> keys;
  keys.reserve(count);
  for (qsizetype i = 0; i < count; ++i) keys.push_back(MakeSortKey(ColumnText(*rows.At(i), column)));
  // Bottom-up merge sort over positions: every step takes from one of two bounded runs, so
  // an inconsistent comparison can only give an odd order, never leave the range.
  std::vector<qsizetype> order(count), scratch(count);
  for (qsizetype i = 0; i < count; ++i) order[i] = i;
  for (qsizetype width = 1; width < count; width *= 2) {
    for (qsizetype left = 0; left < count; left += 2 * width) {
      const qsizetype mid = std::min(left + width, count), right = std::min(left + 2 * width, count);
      qsizetype i = left, j = mid, k = left;
      while (i < mid && j < right) {
        int c = CompareSortKeys(keys[order[j]], keys[order[i]], collator);
        if (!ascending) c = -c;
        scratch[k++] = c < 0 ? order[j++] : order[i++];
      }
      while (i < mid) scratch[k++] = order[i++];
      while (j < right) scratch[k++] = order[j++];
    }
    order.swap(scratch);
  }
  rows.Reorder(order);
}

QString NormaliseForFind(const QString& text, int options) {
  QString result = text;
  if (options & foIgnoreAccentedChars) {
    for (QChar& c : result) {
      const char16_t u = c.unicode();
      if (u >= 0xE0 && u <= 0xE5) c = u'a';
      else if (u == 0xE7) c = u'c';
      else if (u >= 0xE8 && u <= 0xEB) c = u'e';
      else if (u >= 0xED && u <= 0xEF) c = u'i';
      else if (u == 0xF1) c = u'n';
      else if ((u >= 0xF2 && u <= 0xF6) || u == 0xF8) c = u'o';
      else if (u == 0xF9 || u == 0xFB || u == 0xFC) c = u'u';
      else if (u >= 0xC0 && u <= 0xC5) c = u'A';
      else if (u == 0xC7) c = u'C';
      else if (u >= 0xC8 && u <= 0xCB) c = u'E';
      else if (u >= 0xCD && u <= 0xCF) c = u'I';
      else if (u == 0xD1) c = u'N';
      else if ((u >= 0xD2 && u <= 0xD6) || u == 0xD8) c = u'O';
      else if (u == 0xD9 || u == 0xDB || u == 0xDC) c = u'U';
      else if (u == 0x60 || u == 0xB4 || u == 0x2018 || u == 0x2019) c = u'\'';
    }
  }
  // Every letter that has a small form, Cyrillic and Greek as much as Latin.
  return (options & foCaseSensitive) ? result : result.toLower();
}

int FindListRow(const TListRows& rows, const QString& text, int start, int options) {
  const QString needle = NormaliseForFind(text, options);
  for (qsizetype i = std::max(start, 0); i < rows.Count(); ++i) {
    const TListRow& row = *rows.At(i);
    if (NormaliseForFind(row.Caption, options).contains(needle)) return static_cast<int>(i);
    for (const QString& sub : row.SubItems) {
      if (NormaliseForFind(sub, options).contains(needle)) return static_cast<int>(i);
    }
  }
  return -1;
}
