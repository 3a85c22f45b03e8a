#include "export/CsvExport.h"

namespace {

QString QuoteAll(const QStringList& fields) {
  qsizetype size = 0;
  for (const QString& field : fields) size += field.size() + 3;
  QString line;
  line.reserve(size);
  for (const QString& field : fields) {
    if (!line.isEmpty()) line += u',';
    line += u'"';
    // A quote inside a value is written twice, or every reader would end the field there.
    if (field.contains(u'"'))
      line += QString(field).replace(u'"', QStringLiteral("\"\""));
    else
      line += field;
    line += u'"';
  }
  return line;
}

}  // namespace

const QStringList& ListColumnCaptions() {
  static const QStringList captions = {"Name",         "Location",  "MP3 Name (Computed)",
                                       "Mismatch",     "Artist",    "Title",
                                       "Track Number", "Album Title", "Year",
                                       "Genre",        "Comments",  "Cover Art"};
  return captions;
}

QString CsvHeaderLine() { return QuoteAll(ListColumnCaptions()); }

QString CsvRowLine(const TListRow& row) {
  QStringList fields{row.Caption};
  for (const QString& sub : row.SubItems) fields << sub;
  return QuoteAll(fields);
}
