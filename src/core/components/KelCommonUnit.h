#pragma once

#include <QString>

// Small text and file-name rules used all over the program.

// Upper-cases each UTF-16 unit on its own, so positions in the result match the input
// (a whole-string upper-casing may turn one character into two).
QString UpperCasePerChar(const QString& text);

// Lowers the letters A to Z only; every other character is kept as it is.
QString LowerCaseAZ(const QString& text);

// Position of the first occurrence of marker in text, comparing upper-case forms; -1 if absent.
qsizetype PosOfMarker(const QString& text, const QString& marker);

// The text before the first occurrence of marker (the whole text when it is absent).
QString TextBeforeMarker(const QString& text, const QString& marker);

// The text after the first occurrence of marker (empty when it is absent).
QString TextAfterMarker(const QString& text, const QString& marker);

// The file name without its folder.
QString ExtractFileName(const QString& path);

// The folder part of a path, without the file name and without a trailing separator
// (except for the root "/").
QString ExtractFileDir(const QString& path);

// The folder with one trailing separator, to put a name behind; an empty folder stays empty,
// so that no name lands in the root by accident.
QString WithSlash(const QString& folder);

// The extension of a file name including its dot ("" when the name has no dot).
QString ExtractFileExt(const QString& path);

// The name a file is copied to before it is replaced: list.csv -> list.~csv.
QString BackupFileName(const QString& path);
