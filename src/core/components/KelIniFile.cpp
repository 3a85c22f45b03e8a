#include "components/KelIniFile.h"

#include <QStringList>

TKelIniFile::TKelIniFile(const QString& text) { SetText(text); }

QString TKelIniFile::Name(const QString& section, const QString& key) {
  return section.trimmed().toCaseFolded() + QChar(0) + key.trimmed().toCaseFolded();
}

void TKelIniFile::SetText(const QString& text) {
  FValues.clear();
  FSections.clear();
  QString section;
  bool inSection = false;
  for (QString line : text.split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      const qsizetype end = line.indexOf(u']');
      inSection = end > 0;
      section = inSection ? line.mid(1, end - 1) : QString();
      if (inSection) FSections.insert(section.trimmed().toCaseFolded());
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (!inSection || equals <= 0) continue;
    QString value = line.mid(equals + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
      value = value.mid(1, value.size() - 2);
    const QString name = Name(section, line.left(equals));
    if (!FValues.contains(name)) FValues.insert(name, value);
  }
}

QString TKelIniFile::ReadString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
  return FValues.value(Name(section, key), defaultValue);
}

bool TKelIniFile::ValueExists(const QString& section, const QString& key) const {
  return FValues.contains(Name(section, key));
}

bool TKelIniFile::SectionExists(const QString& section) const {
  return FSections.contains(section.trimmed().toCaseFolded());
}
