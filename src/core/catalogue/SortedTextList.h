#pragma once

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

// How sorted text lists order lines: without regard to letter case, in the user's locale.
class TTextCollation {
 public:
  explicit TTextCollation(const QLocale& locale = QLocale());
  int Compare(const QString& a, const QString& b) const { return FCollator.compare(a, b); }
  void Sort(QStringList& lines) const;

 private:
  QCollator FCollator;
};

// A text list kept in ascending order in which a line equal to one already present (under the
// same comparison, so letter case does not count) is not added again.
class TSortedTextList {
 public:
  explicit TSortedTextList(const QLocale& locale = QLocale());

  // False when an equal line is already there.
  bool Add(const QString& line);
  // Replaces the content by lines, sorted, duplicates dropped.
  void SetLines(const QStringList& lines);
  qsizetype IndexOf(const QString& line) const;
  void RemoveAt(qsizetype index);
  void Clear();

  qsizetype Count() const { return FLines.size(); }
  const QString& At(qsizetype index) const { return FLines.at(index); }
  const QStringList& Lines() const { return FLines; }
  const TTextCollation& Collation() const { return FCollation; }
  // Grows with every change, so that look-up caches know when they are stale.
  quint64 Revision() const { return FRevision; }

 private:
  // First position whose line is not less than line.
  qsizetype LowerBound(const QString& line) const;

  TTextCollation FCollation;
  QStringList FLines;
  quint64 FRevision = 0;
};

// Lines of the form Artist, TAB, Genre.
class TArtistGenreList : public TSortedTextList {
 public:
  using TSortedTextList::TSortedTextList;

  // The text after the first TAB of the first line that begins with artist and a TAB
  // (letter case counts); empty for an empty artist or when no line does.
  QString GetGenreByArtist(const QString& artist) const;

 private:
  void RebuildIndex() const;

  // First field -> rest of the first line with that first field; rebuilt when the list changed.
  mutable QHash<QString, QString> FIndex;
  mutable quint64 FIndexRevision = ~quint64(0);
};
