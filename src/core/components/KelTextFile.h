#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files as the program reads them: a byte order mark selects UTF-8 or UTF-16 (either
// order), otherwise the bytes are in the ANSI code page.
QString DecodeTextFile(const QByteArray& bytes);
// Lines end in CR LF, LF or CR; the last line needs no end.
QStringList SplitLines(const QString& text);
