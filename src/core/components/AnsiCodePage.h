#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The one place where text crosses between UTF-16 and the ANSI code page (Windows-1252) that
// ID3v1 tags, Latin-1 frames and the program's text files use. Every reader and writer goes
// through here so that a byte means the same character everywhere.

// Each byte becomes one character. The five bytes Windows-1252 leaves undefined map to the
// control characters of the same value, as Windows itself does.
QString AnsiToUnicode(QByteArrayView bytes);

// Each UTF-16 unit becomes one byte, so sizes can be predicted from the text's length; a unit
// the code page lacks becomes "?".
QByteArray UnicodeToAnsi(const QString& text);

// True when every character of text has a byte of its own in the code page.
bool IsAnsiRepresentable(const QString& text);
