#pragma once

#include "catalogue/ListRows.h"

#include <QString>
#include <QStringList>

// The column captions of the main list, in column order.
const QStringList& ListColumnCaptions();
// The header line and the line of a row: every field in double quotes, a quote inside doubled,
// joined by commas. Line breaks inside a value stay inside its quotes.
QString CsvHeaderLine();
QString CsvRowLine(const TListRow& row);
