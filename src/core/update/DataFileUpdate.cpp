/*
 * Fetches the checked data files into the data folder and reloads the lists that read them.
 * UpdateDataFiles drives a run: CheckedFiles turns each checked item into a source, an output name
 * and a size from GetRemoteFileSize, then UpdateFileFromWeb downloads or copies each file with a
 * size into a temporary file. ReplaceIfChanged keeps the fetched bytes only when they read as a
 * data file and differ from the present file, whose old copy it backs up first. FFields holds the
 * transfer view's state and is pushed through Changed after each change, while ShowTransfer and
 * the one-second FClock keep positions, speed and times current.
 */
#include "update/DataFileUpdate.h"

#include "catalogue/DataFiles.h"
#include "components/AtomicFile.h"
#include "components/GeneralError.h"
#include "components/KelCommonUnit.h"
#include "components/KelFlatFile.h"
#include "components/KelTextFile.h"
#include "prompts/UserPrompt.h"
#include "update/SourceName.h"
#include "update/TransferText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// What a server that gives no length is expected to send.
constexpr qint64 kUnknownSize = 4194304;
// Bytes read per step by CopyUNCFile; events are processed after every block, so a cancel can be
// seen within 16384 bytes.
constexpr qint64 kCopyBlock = 16384;

QByteArray Sha256(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A missing or unreadable file has no digest, and so never matches.
QByteArray Sha256OfFile(const QString& fileName) {
  QFile file(fileName);
  // A folder or a file that cannot be opened gives the empty digest rather than an error.
  if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) return QByteArray();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return QByteArray();
  return hash.result();
}

// Why bytes do not read as a data file: text in UTF-8 or the ANSI code page, without NUL
// bytes or other control characters than line ends and tabs, not markup, with one entry at
// least; empty when they do.
QString DataFileProblem(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QStringLiteral("the file is empty");
  const QString notDataFile = QStringLiteral("not a data file");
  // Bytes of 0x80 and above pass, since the cast makes them large; only C0 control bytes other
  // than tab, CR and LF reject the file before any decoding.
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n')
      return notDataFile;
  }
  const QStringList lines = SplitLines(DecodeTextFile(bytes));
  // Blank lines hold no entry either: taken, they would empty the list they replace.
  if (std::all_of(lines.cbegin(), lines.cend(),
                  [](const QString& line) { return line.trimmed().isEmpty(); }))
    return QStringLiteral("the file is empty");
  for (const QString& line : lines) {
    const QString text = line.trimmed();
    if (text.isEmpty()) continue;
    // Only the first non-blank line is tested: one starting with '<' marks an HTML or XML page.
    if (text.startsWith(u'<')) return notDataFile;
    break;
  }
  // One line that the flat-file reader accepts as an entry is enough for the whole file to count
  // as a data file.
  const TKelFlatFile reader;
  TFlatFileData entry;
  for (const QString& line : lines) {
    if (reader.ParseLine(line, entry)) return QString();
  }
  return notDataFile;
}

}  // namespace

// WithSlash lets FDataFolder + name form a path directly; TempFolder starts as the system
// temporary folder.
TDataFileUpdate::TDataFileUpdate(TDataFiles& files, QString dataFolder, IUserPrompt& prompt,
                                 ITransferView* view, TWebSettings web)
    : TempFolder(QDir::tempPath()),
      FFiles(files),
      FDataFolder(WithSlash(dataFolder)),
      FPrompt(prompt),
      FView(view),
      FClient(std::move(web)) {
  FClock.setInterval(1000);
  QObject::connect(&FClock, &QTimer::timeout, [this] { ClockTick(); });
}

void TDataFileUpdate::Changed() {
  if (FView) FView->FieldsChanged(FFields);
}

// A value "src|MP3Genres.def" gives UpdateURL "src" and OutputFileName "MP3Genres.def"; with no
// bar the whole value is the source and the output name stays empty.
QList<TDataFileData> TDataFileUpdate::CheckedFiles(const QList<TCheckItem>& items) {
  QList<TDataFileData> files;
  for (const TCheckItem& item : items) {
    if (!item.Checked) continue;
    TDataFileData file;
    file.DisplayName = item.Text;
    const QString data = FFiles.UpdateDataFilesKelFlatFile.GetValueData(item.Text);
    const qsizetype bar = data.indexOf(u'|');
    file.UpdateURL = bar < 0 ? data : data.left(bar);
    file.OutputFileName = bar < 0 ? QString() : data.mid(bar + 1);
    // A size of 0 stands for a failed, empty, cancelled or invalid source, never for a file to
    // fetch.
    file.FileSize = GetRemoteFileSize(file.UpdateURL);
    files << file;
  }
  return files;
}

TDataFileUpdate::TRunResult TDataFileUpdate::UpdateDataFiles(const QList<TCheckItem>& items) {
  FFields = TTransferFields{};
  FFields.CancelEnabled = true;
  // FRunBytes counts only this run's bytes, so ClockTick's speed starts again from zero.
  FRunBytes = 0;
  Changed();
  FClock.start();
  FStart.start();

  QList<TDataFileData> files;
  QSet<QString> failed;
  try {
    files = CheckedFiles(items);
    if (Cancelled()) return rrCancelled;

    for (const TDataFileData& file : files) {
      FFields.RunMaximum += file.FileSize;
      // A file with no size is failed from the start and is skipped by the fetch loop below.
      if (file.FileSize == 0) failed.insert(file.DisplayName);
    }
    Changed();
    for (TDataFileData& file : files) {
      if (file.FileSize <= 0) continue;
      bool invalid = false;
      // An invalid source is reported, but a non-empty name still lets the fetch go ahead.
      const QString name = FileNameFromSource(file.UpdateURL, &invalid);
      if (invalid) FPrompt.MessageBox(pkError, InvalidSourceText(file.UpdateURL), pbOK);
      const TFileFetch fetch =
          name.isEmpty() ? ffFailed
                         : UpdateFileFromWeb(file.UpdateURL, FDataFolder + name, file.FileSize);
      // From here on FileSize above 0 means the file was replaced, which is the only case Reload
      // acts on.
      if (fetch != ffReplaced) file.FileSize = 0;
      // A download that failed leaves its file out of date, whatever its size was.
      if (fetch == ffFailed) failed.insert(file.DisplayName);
      // Files after a cancelled one are neither fetched nor marked failed.
      if (fetch == ffCancelled) break;
    }
  } catch (const EGeneralError& error) {
    FClock.stop();
    FFields.CancelEnabled = false;
    Changed();
    FPrompt.MessageBox(pkError, error.Message(), pbOK);
    return rrFailed;
  }

  FClock.stop();
  FFields.RunPosition = FFields.RunMaximum;
  Changed();
  if (Cancelled()) return rrCancelled;
  FFields.CancelEnabled = false;
  Changed();
  if (FFields.RunMaximum > 0) {
    // Each field is set and pushed in turn; Status is set twice, so the view shows "Converting
    // file" before it settles on "-".
    for (auto [field, text] : {std::pair{&FFields.Speed, "0 KB/sec"},
                               {&FFields.Status, "Converting file"},
                               {&FFields.RemainingTime, "00:00:00"},
                               {&FFields.File, "-"},
                               {&FFields.Status, "-"}}) {
      *field = QString::fromLatin1(text);
      Changed();
    }
    // Skipped when no file had a size, as nothing can have been replaced.
    Reload(files);
  }
  if (failed.isEmpty()) {
    FPrompt.MessageBox(
        pkInformation,
        QStringLiteral("The update has been completed successfully. All files are up-to-date."),
        pbOK);
    return rrUpToDate;
  }
  QString message = QStringLiteral(
      "The update has not been completed successfully. One or more files may not be up-to-date.");
  // Failed names follow in list order, one per line.
  for (const TDataFileData& file : files)
    if (failed.contains(file.DisplayName)) message += u'\n' + file.DisplayName;
  FPrompt.MessageBox(pkError, message, pbOK);
  return rrFailed;
}

// Only the two lists with a matching output name are reinitialised; an error on one is reported
// and the others still load.
void TDataFileUpdate::Reload(const QList<TDataFileData>& files) {
  for (const TDataFileData& file : files) {
    if (file.FileSize <= 0) continue;
    try {
      if (file.OutputFileName == u"MP3ArtistExceptions.def")
        FFiles.MP3ArtistExceptionsKelFlatFile.Initialize();
      else if (file.OutputFileName == u"MP3Genres.def")
        FFiles.MP3GenresKelFlatFile.Initialize();
    } catch (const EGeneralError& error) {
      FPrompt.MessageBox(pkError, error.Message(), pbOK);
    }
  }
}

// Returns 0 when cancelled, on any failure and for an invalid source, which UpdateDataFiles then
// counts as failed.
qint64 TDataFileUpdate::GetRemoteFileSize(const QString& source) {
  if (Cancelled()) return 0;
  switch (SourceKind(source)) {
    case skWeb: {
      FFields.File = FView ? FView->ShortenSource(source) : source;
      FFields.Status = QStringLiteral("Getting file information");
      Changed();
      const TFetchResult head = FClient.Head(source);
      if (!head.Ok) {
        // The reason stays in view: a refused certificate must not pass unnoticed.
        if (!Cancelled()) {
          FFields.Status = head.FailureText();
          Changed();
        }
        return 0;
      }
      // An empty file is shown as failed and its 0 returned, so it is never fetched.
      if (head.ContentLength == 0) {
        FFields.Status = QStringLiteral("Failed: the file is empty");
        Changed();
      }
      if (head.ContentLength >= 0) return head.ContentLength;
      // With no length given, the local copy's size serves as the estimate, or kUnknownSize (4
      // MiB) when there is none.
      const QString name = FileNameFromSource(source);
      const QFileInfo local(FDataFolder + name);
      return !name.isEmpty() && local.isFile() ? local.size() : kUnknownSize;
    }
    case skLocalFile: {
      QFile file(source);
      if (!QFileInfo(source).isFile() || !file.open(QIODevice::ReadOnly)) return 0;
      return file.size();
    }
    case skInvalid:
      break;
  }
  // Only skInvalid leaves the switch and reaches this message.
  FPrompt.MessageBox(pkError, InvalidSourceText(source), pbOK);
  return 0;
}

// fileBytes is the current file's total so far; after 16384 then 32768, step is 16384. The clamps
// keep the bars within their maxima when an estimated size was too small.
void TDataFileUpdate::ShowTransfer(qint64 fileBytes) {
  const qint64 step = fileBytes - FFileBytes;
  FFileBytes = fileBytes;
  FRunBytes += step;
  FFields.RunPosition = qMin(FFields.RunPosition + step, FFields.RunMaximum);
  FFields.FilePosition = qMin(fileBytes, FFields.FileMaximum);
  if (FFields.RunMaximum > 0)
    FFields.Transfer = TransferText(FFields.RunPosition, FFields.RunMaximum, fsuKiloBytes);
  Changed();
}

TFileFetch TDataFileUpdate::UpdateFileFromWeb(const QString& source, const QString& fileName,
                                              qint64 fileSize) {
  if (Cancelled()) return ffCancelled;
  // The XXXXXX part is made unique, and the file is removed when temp goes out of scope, so a
  // failed or cancelled fetch leaves nothing behind.
  QTemporaryFile temp(WithSlash(TempFolder) + QStringLiteral("MP3XXXXXX"));
  if (!temp.open())
    throw EGeneralError(QStringLiteral("Cannot create a temporary file in %1: %2")
                            .arg(QDir::toNativeSeparators(TempFolder), temp.errorString()));
  FFields.File = FView ? FView->ShortenSource(source) : source;
  const bool web = SourceKind(source) == skWeb;
  const TWebSettings& web_ = FClient.Settings();
  FFields.Status = web && !web_.ProxyAddress.isEmpty()
                       ? QStringLiteral("Downloading file using proxy server (%1:%2)")
                             .arg(web_.ProxyAddress, web_.ProxyPort)
                       : QStringLiteral("Downloading file");
  FFields.FilePosition = 0;
  FFields.FileMaximum = fileSize;
  Changed();
  // The status is shown first, so the view names the file even though nothing is fetched.
  if (fileSize < 1) return ffFailed;

  // Reset per file so ShowTransfer's first step is the bytes of this file alone.
  FFileBytes = 0;
  TFileFetch fetch = ffReplaced;
  if (web) {
    // A server that sends without end must not fill the disk.
    FClient.SetMaxBytes(MaxFileSize);
    const TFetchResult got = FClient.Get(source, temp, [this](qint64 n) { ShowTransfer(n); });
    // TooLarge is tested first, so an oversized body counts as failed rather than cancelled.
    if (got.TooLarge) {
      FFields.Status = TooLargeText();
      fetch = ffFailed;
    } else if (got.Aborted || Cancelled()) {
      fetch = ffCancelled;
    } else if (!got.Ok) {
      FFields.Status = got.FailureText();
      fetch = ffFailed;
    }
  } else {
    ShowTransfer(0);
    fetch = CopyUNCFile(source, temp);
  }
  // The file bar ends full whatever the outcome.
  FFields.FilePosition = FFields.FileMaximum;
  Changed();
  if (fetch != ffReplaced) return fetch;
  // Buffered bytes must reach disk before ReplaceIfChanged reopens the file by name.
  if (!temp.flush())
    throw EGeneralError(
        QStringLiteral("Cannot write %1: %2").arg(temp.fileName(), temp.errorString()));
  return ReplaceIfChanged(temp.fileName(), fileName);
}

// A read error fails with the reason in Status; a write error throws and ends the run.
TFileFetch TDataFileUpdate::CopyUNCFile(const QString& source, QIODevice& destination) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    FFields.Status = QStringLiteral("Failed: ") + in.errorString();
    return ffFailed;
  }
  QByteArray block(kCopyBlock, Qt::Uninitialized);
  qint64 copied = 0;
  for (;;) {
    const qint64 count = in.read(block.data(), kCopyBlock);
    if (count < 0) {
      FFields.Status = QStringLiteral("Failed: ") + in.errorString();
      return ffFailed;
    }
    if (count == 0) return ffReplaced;
    if (destination.write(block.constData(), count) != count)
      throw EGeneralError(
          QStringLiteral("Cannot write a temporary file: %1").arg(destination.errorString()));
    copied += count;
    QCoreApplication::processEvents();
    // The caller's temporary file goes with the partial copy.
    if (Cancelled()) return ffCancelled;
    ShowTransfer(copied);
  }
}

TFileFetch TDataFileUpdate::ReplaceIfChanged(const QString& downloaded, const QString& fileName) {
  QFile in(downloaded);
  if (!in.open(QIODevice::ReadOnly))
    throw EGeneralError(QStringLiteral("Cannot read %1: %2").arg(downloaded, in.errorString()));
  // Checked before readAll, so an oversized file is never loaded into memory.
  if (in.size() > MaxFileSize) {
    FFields.Status = TooLargeText();
    Changed();
    return ffFailed;
  }
  const QByteArray fresh = in.readAll();
  // A captive portal's page or a broken server must never replace a good file.
  const QString problem = DataFileProblem(fresh);
  if (!problem.isEmpty()) {
    FFields.Status = QStringLiteral("Failed: ") + problem;
    Changed();
    return ffFailed;
  }
  // A missing target has an empty digest and so is always written; an identical one is left
  // untouched.
  if (Sha256(fresh) == Sha256OfFile(fileName)) return ffUnchanged;
  QString error;
  // When the backup fails, the new bytes are not written and the old file stays as it was.
  if (QFileInfo::exists(fileName)) {
    QFile old(fileName);
    error = old.open(QIODevice::ReadOnly)
                ? WriteFileAtomically(BackupFileName(fileName), old.readAll())
                : old.errorString();
  }
  if (error.isEmpty()) error = WriteFileAtomically(fileName, fresh);
  if (error.isEmpty()) return ffReplaced;
  FFields.Status = QStringLiteral("Failed: ") + error;
  Changed();
  return ffFailed;
}

// Limits below 1 MiB are given in bytes, larger ones in MB.
QString TDataFileUpdate::TooLargeText() const {
  return QStringLiteral("Failed: the file is larger than %1")
      .arg(FormatFileSize(MaxFileSize, MaxFileSize < 1048576 ? fsuBytes : fsuMegaBytes));
}

void TDataFileUpdate::ClockTick() {
  // Whole seconds: 81920 bytes after 4 s give 20480 bytes per second, and during the first second
  // the speed shows 0.
  const qint64 s = FStart.elapsed() / 1000;
  FFields.Speed = s == 0 ? QStringLiteral("0 KB/sec")
                         : FormatFileSize(FRunBytes / s, fsuKiloBytes) + QStringLiteral("/sec");
  SetTransferTimes(FFields, s, FRunBytes, FFields.RunMaximum);
  Changed();
}

// Does nothing while cancelling is disabled or when the user answers No.
void TDataFileUpdate::CancelButtonClick() {
  if (!FFields.CancelEnabled) return;
  if (FPrompt.MessageBox(pkConfirmation, QStringLiteral("Do you want to cancel the download?"),
                         pbYes | pbNo) != pbYes)
    return;
  Stop();
  FPrompt.MessageBox(pkError, QStringLiteral("The update was not completed."), pbOK);
  if (FView) FView->CloseView();
}

void TDataFileUpdate::Stop() {
  // Guarded by CancelEnabled, so a second Stop does nothing; UpdateFileFromWeb reads an aborted
  // Get as cancelled.
  if (!FFields.CancelEnabled) return;
  FClient.Abort();
  FFields.CancelEnabled = false;
  FClock.stop();
  Changed();
}
