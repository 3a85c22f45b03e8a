#pragma once

#include "catalogue/ListRows.h"

#include <QString>

// Why an export must not write to fileName, empty when it may. An export makes a new file or
// replaces a regular one; it never replaces a folder, a device, a pipe or a socket, a file of
// the list (by any name or link), or any file that holds MPEG audio.
QString ExportTargetRefusal(const QString& fileName, const TListRows& rows);
// The same without the look at the list: for the moment right before the file is replaced.
QString ExportTargetTypeRefusal(const QString& fileName);
