#pragma once

#include <QString>

// Moves a file to a new name in the same folder without ever replacing another file: two files
// whose computed names collide must both survive. A change of letter case alone works too, on
// case-folding file systems as well, and so does a file system with neither RENAME_NOREPLACE
// nor hard links (FAT32 and exFAT through FUSE), where the caller's write lock stands in for
// them.
// Returns false, leaving the file where it was, when the target exists or the move fails.
// error: the system's error number when it fails (EEXIST when the target exists).
bool RenameWithoutReplacing(const QString& from, const QString& to, int* error = nullptr);
