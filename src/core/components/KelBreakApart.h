#pragma once

#include <QString>
#include <QStringList>

// Splits a text at a separator and joins pieces back with it. Shared by the catalogue,
// the data files, the settings store and the file search, so the empty-piece and letter-case
// rules stay identical everywhere.
class TKelBreakApart {
 public:
  QString BaseString;
  QString BreakString;
  QStringList StringList;
  bool AllowEmptyString = false;
  bool CaseSensitive = false;

  // BaseString -> StringList.
  void BreakApart();
  // StringList -> BaseString.
  void ReverseBreakApart();

  static QStringList Split(const QString& text, const QString& separator,
                           bool allowEmptyString = false, bool caseSensitive = false);
  static QString Join(const QStringList& pieces, const QString& separator,
                      bool allowEmptyString = false);
};
