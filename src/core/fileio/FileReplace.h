#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Which file a path named when it was read: a rename or a replacement by another program
// changes it, a change of the bytes in place does not.
struct TFileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool IsValid() const { return Inode != 0; }
  bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity IdentityOf(int fd);
// Follows symbolic links; invalid when the path names nothing.
TFileIdentity IdentityOf(const QString& path);

// Raises EGeneralError "what "path": the system's text for errno".
[[noreturn]] void ThrowFileError(const QString& what, const QString& path);

// The prefix of the names a rebuild gives its file while it is being linked in.
inline constexpr char kRebuildPrefix[] = ".ChangeTagSize";

// Gives a file new content made of head followed by its own bytes from keepFrom on. The new
// file is written beside the old one (beside the file a symbolic link points to, so the link
// stays a link), anonymously where the file system allows, flushed, and renamed over the old
// one only while the path still names the file that was read (expected). On any failure the
// old file is left as it was and EGeneralError says why.
void ReplaceFileContent(const QString& path, const TFileIdentity& expected, const QByteArray& head,
                        qint64 keepFrom);

// Removes the rebuild files a killed run left in the folder, sparing those a running process
// still holds.
void RemoveStaleRebuildFiles(const QString& folder);
