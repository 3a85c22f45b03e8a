#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/StopProtocol.h"
#include "editing/WritePath.h"
#include "fileio/WriteLock.h"
#include "prompts/CommandProgress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TFixer;
class TID3v1;
class TID3v2;
class TKelLogFile;
struct TCheckItem;
struct TOptionValues;

// The quick edits of the list's popup menu, each changing one value in every selected file.
enum TBulkEditKind {
  bkClearComments,
  bkClearCoverArt,
  bkClearGenre,
  bkClearTitleSuffix,
  bkClearTrackNumber,
  bkAddSuffixToTitle,
  bkLowercaseTitle,
  bkReplaceBrackets,
  bkSetGenreTo,
  bkEmbedCoverArt,
};

struct TBulkEdit {
  TBulkEditKind Kind;
  QString Value;  // the suffix to add, or the genre to set
};

// The command's name as its menu entry gives it.
QString BulkEditName(TBulkEditKind kind);

// The texts of the checked items, in list order.
QStringList CheckedTexts(const QList<TCheckItem>& items);

// The title cut before the first " " + suffix, for each suffix in turn (exact case); the
// suffix and whatever follows it go. Empty suffixes are passed over.
QString WithoutTitleSuffixes(QString title, const QStringList& suffixes);
// A to Z, and the accented capitals of the Western and Central European letters the tags
// commonly hold, become small; every other character stays as it is.
QString LowercaseTitle(const QString& title);
// "[" becomes "(" and "]" becomes ")".
QString ReplaceBrackets(const QString& title);

// The reason Embed Cover Art gives for a file that got no picture.
inline constexpr char kNoPictureBeside[] =
    "no picture beside it (Cover, Front or Folder with .jpg, .jpeg or .png)";

// Drops every comment frame but the ones players keep their own data in.
void RemoveSongComments(TID3v2& tag);

// Runs a quick edit over rows. Each file goes through the write path; a row and its entry
// change only when the file took the new value, and the files that did not are reported with
// their reason.
class TBulkEditor {
 public:
  TBulkEditor(TApplicationState& state, TFixer& fixer, TKelLogFile* log,
              const TOptionValues& options);

  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  TEventPump EventPump = ThrottledEventPump();
  QString WriteLockFile = DefaultWriteLockFile();

  // Not completed when another long command was running, or when stopped; the rows edited
  // until then keep their new values.
  TCommandOutcome Run(const TBulkEdit& edit, const QList<TListRow*>& rows);
  TWritePath& WritePath() { return FWrite; }

 private:
  // False when the file was there but could not be written.
  bool EditMP3ListItem(TListRow* row, const TBulkEdit& edit);
  // What a cleared value leaves in the file: the front cover's type (empty: none), and the
  // genre a further value of the content type gives.
  struct TLeft {
    std::optional<QString> Mime;  // none without a front cover, or one without a type
    QString Genre;
    bool NoPicture = false;
  };
  // Changes the open tags.
  TLeft ChangeTags(TID3v1& v1, TID3v2& v2, const TBulkEdit& edit, const QString& path,
                   const QString& newTitle, const TMP3TagData& shown);
  void UpdateRow(TListRow* row, const TBulkEdit& edit, const QString& newTitle, const TLeft& left);
  void RefreshAllRows();

  TApplicationState& FState;
  TFixer& FFixer;
  TKelLogFile* FLog;
  const TOptionValues& FOptions;
  TWritePath FWrite;
  QList<TFileFailure> FFailures;
  ICommandProgress* FProgress = nullptr;
};
