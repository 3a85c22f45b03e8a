#include "editing/PlaylistUpdate.h"

#include "components/AnsiCodePage.h"
#include "components/AtomicFile.h"
#include "components/KelCommonUnit.h"
#include "components/KelTextFile.h"
#include "components/PosixFile.h"
#include "editing/WriteJournal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>
#include <cerrno>

namespace {

bool IsPlaylistName(const QString& name) {
  const QString ext = LowerCaseAZ(ExtractFileExt(name));
  return ext == u".m3u" || ext == u".m3u8";
}

// A byte that is no part of valid UTF-8 comes back as another: the round trip tells.
bool IsValidUtf8(QByteArrayView bytes) {
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The file a path line names, as the playlist reader finds it; empty for no path line.
QString NamedFile(const QString& line, const QString& folder) {
  if (line.trimmed().isEmpty() || line.startsWith(u'#')) return QString();
  return QDir::cleanPath(QDir::isAbsolutePath(line) ? line : folder + u'/' + line);
}

// The line naming the renamed file: only the name after the last "/" changes, since a
// command renames a file inside its own folder.
QString RenamedLine(const QString& line, const QString& newPath) {
  return line.left(line.lastIndexOf(u'/') + 1) + ExtractFileName(newPath);
}

// One line's bytes in the playlist's encoding; false when the text has no bytes there.
bool Encode(const QString& text, bool utf8, QByteArray& bytes) {
  if (utf8) {
    bytes = text.toUtf8();
    return true;
  }
  if (!IsAnsiRepresentable(text)) return false;
  bytes = UnicodeToAnsi(text);
  return true;
}

}  // namespace

QStringList PlaylistsToLookAt(const QStringList& folders, const QStringList& playlists) {
  QStringList found;
  QSet<QString> seen;
  const auto add = [&](const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (!seen.contains(clean)) {
      seen.insert(clean);
      found << clean;
    }
  };
  for (const QString& folder : folders) {
    QStringList below;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (IsPlaylistName(path)) below << path;
    }
    below.sort();
    for (const QString& path : below) add(path);
  }
  for (const QString& playlist : playlists) add(playlist);
  return found;
}

TPlaylistRewrite RewritePlaylist(const QByteArray& bytes, const QString& playlistPath,
                                 const QHash<QString, QString>& renamed) {
  TPlaylistRewrite result;
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    result.Error = QStringLiteral("a UTF-16 playlist is left as it is");
    return result;
  }
  const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  // The program's own playlists and plain ASCII ones are UTF-8; others were written in the
  // ANSI code page, and their new lines are too.
  const bool utf8 = bom > 0 || LowerCaseAZ(ExtractFileExt(playlistPath)) == u".m3u8" ||
                    IsValidUtf8(QByteArrayView(bytes).sliced(bom));
  const QString folder = QFileInfo(playlistPath).absolutePath();
  result.Bytes = bytes.left(bom);
  qsizetype start = bom;
  while (start < bytes.size()) {
    qsizetype end = start;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    qsizetype next = end;
    if (next < bytes.size())
      next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
    const QByteArray lineBytes = bytes.mid(start, end - start);
    const QString line = DecodePlaylistText(lineBytes);
    const auto target = renamed.constFind(NamedFile(line, folder));
    QByteArray encoded = lineBytes;
    if (target != renamed.constEnd()) {
      const QString newLine = RenamedLine(line, *target);
      if (!Encode(newLine, utf8, encoded)) {
        result.Error = QStringLiteral("\"%1\" cannot be written in the playlist's code page")
                           .arg(ExtractFileName(*target));
        return result;
      }
      result.Changed = true;
    }
    result.Bytes += encoded;
    result.Bytes += bytes.mid(end, next - end);
    start = next;
  }
  return result;
}

TPlaylistOutcome UpdatePlaylists(const QStringList& playlists,
                                 const QHash<QString, QString>& renamed, TWriteJournal& journal) {
  TPlaylistOutcome outcome;
  if (renamed.isEmpty()) return outcome;
  for (const QString& playlist : playlists) {
    QFile file(playlist);
    if (!file.open(QIODevice::ReadOnly)) continue;  // gone, or never one to read
    const TPlaylistRewrite rewrite = RewritePlaylist(file.readAll(), playlist, renamed);
    file.close();
    QString failure = rewrite.Error;
    if (failure.isEmpty() && !rewrite.Changed) continue;
    // A link's own file is the playlist; a file the user may not write is not replaced.
    const QString real = QFileInfo(playlist).canonicalFilePath();
    if (failure.isEmpty() && ::access(QFile::encodeName(real).constData(), W_OK) != 0)
      failure = SystemErrorText(errno);
    if (failure.isEmpty()) failure = journal.RecordWholeFile(real);
    if (failure.isEmpty()) failure = WriteFileAtomically(real, rewrite.Bytes);
    if (failure.isEmpty()) {
      journal.Written(real, real);
      outcome.Updated << playlist;
    } else {
      outcome.Failures.append(
          {playlist, QStringLiteral("the playlist names renamed files but could not be "
                                    "updated: %1")
                         .arg(failure)});
    }
  }
  return outcome;
}

QString PlaylistsUpdatedText(const QStringList& updated) {
  if (updated.isEmpty()) return QString();
  QStringList names;
  for (const QString& path : updated) names << ExtractFileName(path);
  return QStringLiteral("%1 %2 updated: %3")
      .arg(updated.size())
      .arg(updated.size() == 1 ? QStringLiteral("playlist") : QStringLiteral("playlists"),
           names.join(QStringLiteral(", ")));
}
