#pragma once

#include <QString>
#include <QStringList>

// Tells whether a wildcard pattern occurs in a text or in the lines of text files, and can
// count how often.
class TKelMatch {
 public:
  // Stored with a "*" on each side, so a text matches when it holds the pattern anywhere.
  QString Pattern() const;
  void SetPattern(const QString& pattern) { FPattern = u'*' + pattern + u'*'; }
  // With SourceIsFile: file paths separated by ";"; otherwise the text itself.
  QString Source() const;
  void SetSource(const QString& source);

  bool SourceIsFile = false;
  bool CaseSensitive = false;
  // Without CaseSensitive, also fold the small accented letters of French.
  bool ExtraChars = false;
  bool HitsCountEnabled = false;
  bool SkipBinaryFile = false;
  int HitsCount() const { return FHitsCount; }

  bool Match();

  // The matchers on their own, for one text.
  bool PlainMatch(const QString& pattern, const QString& text) const;
  bool SetMatch(const QString& pattern, const QString& text) const;
  // Occurrences of the literal text in a line; each search restarts one character after a hit.
  int CountHits(const QString& literal, const QString& line) const;

 private:
  bool MatchLines(const QStringList& lines);
  bool MatchLine(const QString& line);
  QChar Fold(QChar c) const;

  QString FPattern = QStringLiteral("**");
  QString FSourceText;
  QStringList FSourceFiles;
  int FHitsCount = 0;
};
