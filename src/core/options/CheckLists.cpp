#include "options/CheckLists.h"

#include "catalogue/ListColumns.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace {
const QChar kCheckMark(0x221A);
}

QString CheckItemsToText(const QList<TCheckItem>& items) {
  QStringList lines;
  for (const TCheckItem& item : items) lines << (item.Checked ? kCheckMark + item.Text : item.Text);
  return lines.join(u'\n');
}

QList<TCheckItem> TextToCheckItems(const QString& text) {
  QList<TCheckItem> items;
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString& line : normalised.split(u'\n')) {
    if (line.startsWith(kCheckMark)) items.append({line.mid(line.indexOf(kCheckMark) + 1), true});
    else items.append({line, false});
  }
  return items;
}

QList<TCheckItem> AllChecked(const QStringList& texts) {
  QList<TCheckItem> items;
  for (const QString& text : texts) items.append({text, true});
  SortCheckItems(items);
  return items;
}

void SortCheckItems(QList<TCheckItem>& items) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(items.begin(), items.end(), [&](const TCheckItem& a, const TCheckItem& b) {
    return collator.compare(a.Text, b.Text) < 0;
  });
}

QList<TCheckItem> FirstStartSuffixes() {
  return AllChecked({"(Acoustic)", "(Demo)", "(Instrumental)", "(Live)", "(Remix)"});
}

QList<TCheckItem> DefaultSuffixes() {
  return AllChecked(
      {"(Acoustic)", "(Demo)", "(Instrumental)", "(Live)", "(Reimagined)", "(Remix)"});
}

QList<TCheckItem> GenresOfRows(const TListRows& rows) {
  QList<TCheckItem> items;
  QSet<QString> taken;
  for (qsizetype i = 0; i < rows.Count(); ++i) {
    const QString genre = ColumnText(*rows.At(i), TColumnId::Genre);
    if (genre.isEmpty() || taken.contains(genre.toCaseFolded())) continue;
    taken.insert(genre.toCaseFolded());
    items.append({genre, true});
  }
  return items;
}
