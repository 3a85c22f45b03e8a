#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content in one step: the bytes go to a temporary file in the same folder,
// are flushed to disk, and the temporary file is renamed over the old one. A crash at any
// moment leaves either the old file or the new one. Returns an error text, empty on success.
// Without sync the bytes are not flushed first: a crash may leave the new file empty or cut
// short, which suits only what is checked when read and can be made again.
QString WriteFileAtomically(const QString& fileName, const QByteArray& bytes, bool sync = true);
