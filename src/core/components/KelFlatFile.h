#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

#include <vector>

struct TFlatFileData {
  QString Value;      // the key, never empty
  QString ValueData;  // may be empty
};

// The ".def" data files: key and data per line, separated by a tab; "#" starts a comment line
// and ends the data field.
class TKelFlatFile {
 public:
  TKelFlatFile() { FKeyCollator.setCaseSensitivity(Qt::CaseInsensitive); }
  QString FileName;
  QString Separator = QStringLiteral("\t");
  QChar Wildcard = u'*';

  // -1 before the first Initialize.
  int Count() const { return FCount; }
  // The keys, parallel to the entries.
  const QStringList& StringList() const { return FStringList; }
  // Position of a key in StringList, letter case aside (locale-aware); -1 when absent.
  int IndexOfKey(const QString& key) const;
  const QStringList& SearchResults() const { return FSearchResults; }

  // Reads FileName again; a missing file leaves the component empty. Throws EGeneralError
  // when the file exists but cannot be read.
  void Initialize();
  // Writes the entries back, replacing the file in one step. Throws EGeneralError on failure.
  void Persist() const;
  bool AddVolatileData(const QString& AValue, const QString& AValueData, bool AllowOverride);
  QString GetValueData(const QString& AValue) const;
  QString GetValueDataByIndex(int Index) const;
  QString GetValueByIndex(int Index) const;
  QString GetValue(const QString& AValueData) const;
  QString GetValueDataWildcard(const QString& AValue) const;
  // Perl-compatible regular expression over the keys (data) of every entry; the data (keys) of
  // the matching ones go to SearchResults.
  int SearchValue(const QString& AValue, bool CaseSensitive);
  int SearchValueData(const QString& AValueData, bool CaseSensitive);

  // One line of a data file as an entry; false for comments, blank lines and lines with
  // nothing but separators.
  bool ParseLine(const QString& line, TFlatFileData& entry) const;

 private:
  int Search(const QString& expression, bool caseSensitive, bool overKeys);

  std::vector<TFlatFileData> FEntries;
  QStringList FStringList;
  QStringList FSearchResults;
  int FCount = -1;
  QCollator FKeyCollator;  // case-insensitive, user's locale
};
