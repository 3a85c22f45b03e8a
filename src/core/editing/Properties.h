#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/StopProtocol.h"
#include "editing/WritePath.h"
#include "fileio/WriteLock.h"
#include "prompts/CommandProgress.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class TFixer;
class TID3v1;
class TID3v2;
class TKelFlatFile;
struct TOptionValues;
struct TTagComponents;

// What the Properties dialog edits for one file: the texts as typed, and the front cover as
// the bytes of the picture file (stored as they are, never re-encoded) with its type.
struct TPropertiesValues {
  QString Artist, Title, TrackNumber, AlbumTitle, Year, Genre, Comments;
  QByteArray Picture;  // empty: no front cover
  QString PictureMIME;
  // When the dialog was opened; set back after writing when times are preserved.
  QDateTime Modified;
};

// Takes a picture file as the front cover to be: its bytes as they are and the MIME type of its
// extension. Empty on success, else why the file could not be read.
QString LoadPictureFile(const QString& path, TPropertiesValues& values);

// Reads and writes the values of the Properties dialog. The texts come from the row, the
// picture from the file's tag; writing puts them into both tags without renaming the file.
class TPropertiesEditor {
 public:
  TPropertiesEditor(TApplicationState& state, TTagComponents& tags, TFixer& fixer,
                    const TKelFlatFile& artistExceptions, const TOptionValues& options);

  TEventPump EventPump = ProcessPendingEvents;
  QString WriteLockFile = DefaultWriteLockFile();
  void SetProgress(ICommandProgress* progress) { FProgress = progress; }

  // The values the dialog opens with; false when the row's file does not exist. An empty
  // Track Number column shows as "0".
  bool Load(const TListRow& row, TPropertiesValues& values);
  // Writes the values into the file and, when that worked, into the entry, then shows the row
  // again. An empty track number removes the track frame and writes 0 into the ID3v1 tag.
  TCommandOutcome Write(TListRow* row, const TPropertiesValues& values);
  TWritePath& WritePath() { return FWrite; }

 private:
  // The texts as the row shows them.
  void LoadTexts(const TListRow& row, TPropertiesValues& values) const;
  void ChangeTexts(TID3v1& v1, TID3v2& v2, const TPropertiesValues& values,
                   const TPropertiesValues& shown);
  // Returns the front cover's type afterwards (empty without one).
  std::optional<QString> ChangeTags(TID3v1& v1, TID3v2& v2, const TPropertiesValues& values,
                                    const TPropertiesValues& shown);

  TApplicationState& FState;
  TTagComponents& FTags;
  TFixer& FFixer;
  const TKelFlatFile& FArtistExceptions;
  const TOptionValues& FOptions;
  TWritePath FWrite;
  ICommandProgress* FProgress = nullptr;
};
