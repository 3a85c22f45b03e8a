#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files as the program reads them: a byte order mark selects UTF-8 or UTF-16 (either
// order), otherwise the bytes are in the ANSI code page.
QString DecodeTextFile(const QByteArray& bytes);
// Playlists as the program reads them: UTF-8 with or without a byte order mark (a UTF-16 mark
// is followed too); a byte that is not part of valid UTF-8 is read as Windows-1252, so older
// playlists written in the ANSI code page still name their files.
QString DecodePlaylistText(const QByteArray& bytes);
// Lines end in CR LF, LF or CR; the last line needs no end.
QStringList SplitLines(const QString& text);
