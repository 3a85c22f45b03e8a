#pragma once

#include "prompts/FileFailure.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TWriteJournal;

// The M3U and M3U8 playlists below the folders and the playlists named, each once, in a
// stable order.
QStringList PlaylistsToLookAt(const QStringList& folders, const QStringList& playlists);

// A playlist's bytes with every line that names a renamed file (old path to new path, both
// clean and absolute) naming it by its new name. The line keeps its form (absolute, relative,
// "./" or "../"), every other byte stays, and so do the line ends and the encoding.
struct TPlaylistRewrite {
  QByteArray Bytes;
  bool Changed = false;
  QString Error;  // why the playlist cannot take the new names; then nothing is to be written
};
TPlaylistRewrite RewritePlaylist(const QByteArray& bytes, const QString& playlistPath,
                                 const QHash<QString, QString>& renamed);

// Rewrites the playlists that name renamed files, each recorded in the journal first so that
// Undo puts it back. Updated: the playlists changed; failures: those that could not be.
struct TPlaylistOutcome {
  QStringList Updated;
  QList<TFileFailure> Failures;
};
TPlaylistOutcome UpdatePlaylists(const QStringList& playlists,
                                 const QHash<QString, QString>& renamed, TWriteJournal& journal);

// "2 playlists updated: a.m3u, b.m3u8", or empty when none was.
QString PlaylistsUpdatedText(const QStringList& updated);
