#pragma once

#include "catalogue/ListRows.h"

#include <QString>
#include <QStringList>

// The column captions of the main list, in column order.
const QStringList& ListColumnCaptions();
// The header line and the line of a row: every field in double quotes, joined by commas,
// written as it is (no doubling of quotes inside).
QString CsvHeaderLine();
QString CsvRowLine(const TListRow& row);
