#pragma once

#include "id3/ID3v2.h"
#include "id3/MP3File.h"
#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFileInfo>

// A small MP3 below folder with an ID3v2 tag of these values. A file that is already there
// keeps its audio and only gets the new tag, so a test can change a song behind a loaded list.
inline QString WriteSong(const TTestFolder& folder, const QString& relative, const QString& artist,
                         const QString& title, const QString& track = QString()) {
  const QString path = folder.Path(relative);
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!QFileInfo::exists(path)) folder.Write(relative, MpegFrames(3));
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  tag.Texts().SetLeadArtist({artist});
  tag.Texts().SetTitle(title);
  if (!track.isEmpty()) tag.Texts().SetTrackNum(track);
  file.CommitID3v2();
  return path;
}
