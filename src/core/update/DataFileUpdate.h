#pragma once

#include "components/KelRegistryEnhanced.h"
#include "update/TransferFields.h"
#include "update/WebClient.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

class IUserPrompt;
struct TDataFiles;

struct TDataFileData {
  QString DisplayName;
  QString UpdateURL;
  QString OutputFileName;
  // The source's size as learnt before the download; 0 for a file that failed or did not change.
  qint64 FileSize = 0;
};

// How the fetch of one file ended.
enum TFileFetch { ffReplaced, ffUnchanged, ffFailed, ffCancelled };

// Fetches the chosen data files from their sources, replaces those whose content changed
// (keeping the old one as a backup) and reloads the ones the program holds in memory.
class TDataFileUpdate {
 public:
  enum TRunResult { rrUpToDate, rrFailed, rrCancelled };

  TDataFileUpdate(TDataFiles& files, QString dataFolder, IUserPrompt& prompt,
                  ITransferView* view = nullptr, TWebSettings web = {});

  // One whole run over the checked items of the list.
  TRunResult UpdateDataFiles(const QList<TCheckItem>& items);
  qint64 GetRemoteFileSize(const QString& source);
  TFileFetch UpdateFileFromWeb(const QString& source, const QString& fileName, qint64 fileSize);
  // Asks whether to stop; on Yes the run ends where it is.
  void CancelButtonClick();
  // Ends the run where it is, without asking.
  void Stop();

  const TTransferFields& Fields() const { return FFields; }
  // Where the downloads are put before they replace a file.
  QString TempFolder;
  // Files above this size are refused: they would be read into memory on reload.
  qint64 MaxFileSize = 64 * 1024 * 1024;

 private:
  bool Cancelled() const { return !FFields.CancelEnabled; }
  void Changed();
  void ShowTransfer(qint64 fileBytes);
  TFileFetch CopyUNCFile(const QString& source, QIODevice& destination);
  TFileFetch ReplaceIfChanged(const QString& downloaded, const QString& fileName);
  void ClockTick();
  QString TooLargeText() const;
  // The checked items with where each comes from and goes to, and its size on the server.
  QList<TDataFileData> CheckedFiles(const QList<TCheckItem>& items);
  void Reload(const QList<TDataFileData>& files);

  TDataFiles& FFiles;
  QString FDataFolder;
  IUserPrompt& FPrompt;
  ITransferView* FView;
  TWebClient FClient;
  TTransferFields FFields;
  QTimer FClock;
  QElapsedTimer FStart;
  qint64 FRunBytes = 0;
  qint64 FFileBytes = 0;
};
