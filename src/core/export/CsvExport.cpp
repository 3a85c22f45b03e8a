#include "export/CsvExport.h"

#include "components/KelCommonUnit.h"
#include "export/ExportTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool IsPlainNumber(QStringView text) {
  if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) text = text.sliced(1);
  bool digits = false, point = false;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') {
      digits = true;
    } else if ((c == u'.' || c == u',') && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

}  // namespace

bool IsFormulaLike(const QString& value) {
  if (value.isEmpty()) return false;
  const QChar first = value.front();
  const bool trigger = first == u'=' || first == u'+' || first == u'-' || first == u'@' ||
                       first == u'\t' || first == u'\r';
  return trigger && !IsPlainNumber(value);
}

QString CsvLine(const QStringList& fields) {
  qsizetype size = 0;
  for (const QString& field : fields) size += field.size() + 4;
  QString line;
  line.reserve(size);
  for (const QString& field : fields) {
    if (!line.isEmpty()) line += u',';
    line += u'"';
    // Spreadsheet programs would run such a value as a formula on import.
    if (IsFormulaLike(field)) line += u'\'';
    // A quote inside a value is written twice, or every reader would end the field there.
    if (field.contains(u'"'))
      line += QString(field).replace(u'"', QStringLiteral("\"\""));
    else
      line += field;
    line += u'"';
  }
  return line;
}

QString CsvHeaderLine(const TColumnList& columns) {
  QStringList captions;
  for (const TColumnId id : columns) captions << QString::fromLatin1(ListColumn(id).Caption);
  return CsvLine(captions);
}

QString CsvRowLine(const TListRow& row, const TColumnList& columns) {
  QStringList fields;
  fields.reserve(columns.size());
  for (const TColumnId id : columns) fields << ListColumn(id).Text(row);
  return CsvLine(fields);
}

QByteArray EncodeExportText(const QStringList& lines) {
  qsizetype size = 0;
  for (const QString& line : lines) size += line.size() + 2;
  QString text;
  text.reserve(size);
  for (const QString& line : lines) {
    text += line;
    text += QStringLiteral("\r\n");
  }
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray EncodeCsvText(const QStringList& lines) { return EncodeExportText(lines); }

QString WriteExportFile(const QString& fileName, const QByteArray& bytes) {
  const QString refusal = ExportTargetTypeRefusal(fileName);
  if (!refusal.isEmpty()) return refusal;
  // The bytes go to a temporary file beside the target, renamed over it when complete: a full
  // disk or a stop never leaves half a list behind. QSaveFile refuses a read-only target.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit()) return file.errorString();
  return QString();
}

QString BackupExportFile(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) return QString();
  // The backup keeps an earlier export, never a song.
  const QString refusal = ExportTargetTypeRefusal(fileName);
  if (!refusal.isEmpty()) return refusal;
  const QString backup = BackupFileName(fileName);
  QFile source(fileName);
  if (!source.open(QIODevice::ReadOnly)) return source.errorString();
  return WriteExportFile(backup, source.readAll());
}
