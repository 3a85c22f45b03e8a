#include "components/KelCommonUnit.h"

QString UpperCasePerChar(const QString& text) {
  QString upper(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) upper[i] = text[i].toUpper();
  return upper;
}

QString LowerCaseAZ(const QString& text) {
  QString lower = text;
  for (QChar& ch : lower) {
    if (ch >= u'A' && ch <= u'Z') ch = QChar(ch.unicode() + (u'a' - u'A'));
  }
  return lower;
}

qsizetype PosOfMarker(const QString& text, const QString& marker) {
  if (marker.isEmpty()) return -1;
  return UpperCasePerChar(text).indexOf(UpperCasePerChar(marker));
}

QString TextBeforeMarker(const QString& text, const QString& marker) {
  const qsizetype pos = PosOfMarker(text, marker);
  return pos < 0 ? text : text.left(pos);
}

QString TextAfterMarker(const QString& text, const QString& marker) {
  const qsizetype pos = PosOfMarker(text, marker);
  return pos < 0 ? QString() : text.mid(pos + marker.size());
}

QString ExtractFileName(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString ExtractFileDir(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return QString();
  if (slash == 0) return QStringLiteral("/");
  return path.left(slash);
}

QString WithSlash(const QString& folder) {
  return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

QString ExtractFileExt(const QString& path) {
  const QString name = ExtractFileName(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

QString BackupFileName(const QString& path) {
  const QString ext = ExtractFileExt(path);
  const QString stem = path.left(path.size() - ext.size());
  return stem + QStringLiteral(".~") + ext.mid(1);
}
