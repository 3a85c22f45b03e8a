#include "catalogue/SortedTextList.h"

#include <algorithm>

TTextCollation::TTextCollation(const QLocale& locale) : FCollator(locale) {
  FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

void TTextCollation::Sort(QStringList& lines) const {
  std::stable_sort(lines.begin(), lines.end(),
                   [this](const QString& a, const QString& b) { return Compare(a, b) < 0; });
}

TSortedTextList::TSortedTextList(const QLocale& locale) : FCollation(locale) {}

qsizetype TSortedTextList::LowerBound(const QString& line) const {
  const auto it = std::lower_bound(
      FLines.cbegin(), FLines.cend(), line,
      [this](const QString& a, const QString& b) { return FCollation.Compare(a, b) < 0; });
  return it - FLines.cbegin();
}

bool TSortedTextList::Add(const QString& line) {
  const qsizetype pos = LowerBound(line);
  if (pos < FLines.size() && FCollation.Compare(FLines[pos], line) == 0) return false;
  FLines.insert(pos, line);
  ++FRevision;
  return true;
}

void TSortedTextList::SetLines(const QStringList& lines) {
  QStringList sorted = lines;
  FCollation.Sort(sorted);
  FLines.clear();
  for (const QString& line : sorted) {
    if (FLines.isEmpty() || FCollation.Compare(FLines.last(), line) != 0) FLines.append(line);
  }
  ++FRevision;
}

qsizetype TSortedTextList::IndexOf(const QString& line) const {
  const qsizetype pos = LowerBound(line);
  if (pos < FLines.size() && FCollation.Compare(FLines[pos], line) == 0) return pos;
  return -1;
}

void TSortedTextList::RemoveAt(qsizetype index) {
  FLines.removeAt(index);
  ++FRevision;
}

void TSortedTextList::Clear() {
  FLines.clear();
  ++FRevision;
}

void TArtistGenreList::RebuildIndex() const {
  FIndex.clear();
  for (const QString& line : Lines()) {
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0) continue;
    const QString artist = line.left(tab);
    if (!FIndex.contains(artist)) FIndex.insert(artist, line.mid(tab + 1));
  }
  FIndexRevision = Revision();
}

QString TArtistGenreList::GetGenreByArtist(const QString& artist) const {
  if (artist.isEmpty()) return QString();
  if (artist.contains(u'\t')) {
    // The index is keyed by the first field only; an artist holding a TAB needs the plain scan.
    const QString prefix = artist + u'\t';
    for (const QString& line : Lines()) {
      if (line.startsWith(prefix)) return line.mid(line.indexOf(u'\t') + 1);
    }
    return QString();
  }
  if (FIndexRevision != Revision()) RebuildIndex();
  return FIndex.value(artist);
}
