#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// A small reader of INI text: "[section]" lines and "key=value" lines below them; lines
// starting with ";" or "#" are comments. Section and key names match without regard to case;
// names and values lose surrounding blanks, and a value in double quotes loses the quotes.
// Of a key given twice in a section the first one counts.
class TKelIniFile {
 public:
  explicit TKelIniFile(const QString& text = QString());
  void SetText(const QString& text);
  QString ReadString(const QString& section, const QString& key,
                     const QString& defaultValue = QString()) const;
  bool ValueExists(const QString& section, const QString& key) const;
  bool SectionExists(const QString& section) const;

 private:
  static QString Name(const QString& section, const QString& key);
  QHash<QString, QString> FValues;
  QSet<QString> FSections;
};
