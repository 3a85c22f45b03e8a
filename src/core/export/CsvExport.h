#pragma once

#include "catalogue/ListColumns.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whether a spreadsheet program would take the value for a formula: it begins with "=", "+",
// "-", "@", a tab or a carriage return and is no plain number such as "-5" or "+1.5".
bool IsFormulaLike(const QString& value);
// Every field in double quotes, a quote inside doubled, joined by commas; a formula-like value
// gets a leading apostrophe, which keeps it text. Line breaks inside a value stay inside its
// quotes.
QString CsvLine(const QStringList& fields);
// The header line and the line of a row, of the columns given in their order.
QString CsvHeaderLine(const TColumnList& columns = DefaultColumns());
QString CsvRowLine(const TListRow& row, const TColumnList& columns = DefaultColumns());

// The bytes of a text file the program writes, a CSV file or a playlist: UTF-8 behind a byte
// order mark, with CR LF after every line, the last included. One rule for all of them: no
// character is lost, and spreadsheet programs take the text for UTF-8 only with the mark.
QByteArray EncodeExportText(const QStringList& lines);
QByteArray EncodeCsvText(const QStringList& lines);

// Replaces a file's content; the old content stays when the write fails. Returns why it
// failed, empty on success. A read-only file or folder, or a missing folder, is a failure, and
// so is a name that ExportTargetTypeRefusal turns down.
QString WriteExportFile(const QString& fileName, const QByteArray& bytes);
// Copies an existing file to its backup name (list.csv -> list.~csv), over an older backup.
// Returns why the copy failed; a file that does not exist needs no backup, and a file that
// holds MPEG audio gets none.
QString BackupExportFile(const QString& fileName);
