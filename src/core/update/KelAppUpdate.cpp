#include "update/KelAppUpdate.h"

#include "catalogue/DataFiles.h"
#include "components/AnsiCodePage.h"
#include "components/KelIniFile.h"
#include "prompts/UserPrompt.h"
#include "update/SourceName.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// Taken as the expected size when a web source announces no Content-Length, so the progress still
// has a maximum.
constexpr qint64 kUnknownSize = 4194304;
constexpr qint64 kCopyBlock = 16384;
// Description files and release notes are a few lines; nothing beyond this is read.
constexpr qint64 kMaxTextSize = 4 * 1024 * 1024;

// Copies in blocks, letting the interface run between them; false when stopped or failed.
bool CopyInBlocks(QFile& in, QIODevice& out, const std::function<bool(qint64)>& goOn) {
  QByteArray block(kCopyBlock, Qt::Uninitialized);
  qint64 copied = 0;
  for (;;) {
    const qint64 count = in.read(block.data(), kCopyBlock);
    if (count < 0) return false;
    if (count == 0) return true;
    if (out.write(block.constData(), count) != count) return false;
    copied += count;
    // Lets the interface handle events between blocks, a click on Cancel included.
    QCoreApplication::processEvents();
    if (!goOn(copied)) return false;
  }
}

// UTF-8 when the bytes are valid UTF-8, else the ANSI code page.
QString DecodeText(const QByteArray& bytes) {
  // Any invalid UTF-8 sequence sends the whole text to the ANSI code page.
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  return utf8.hasError() ? AnsiToUnicode(bytes) : text;
}

bool IsHttpsUrl(const QString& source) {
  return IsWebUrl(source) && QUrl(source).scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

// Exactly 64 hex digits after trimming, in either case.
bool IsSha256Text(const QString& text) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
  return hex.match(text.trimmed()).hasMatch();
}

// What a description names is fetched, opened or handed to the desktop, so it must come over
// a verified connection: a local path or plain address there could read the user's files or
// be changed on the way. Why the description cannot be used, or empty.
QString UntrustedName(const TAppUpdateInfo& info) {
  for (const QString* name : {&info.DownloadFileURL, &info.ReadmeFileURL, &info.UpdatePageURL}) {
    if (!name->isEmpty() && !IsHttpsUrl(*name))
      return QStringLiteral("the description names %1, which is not an https:// address")
          .arg(*name);
  }
  // Only the SHA-256 digest is required here; MD5 and SHA-1 digests stay optional.
  if (!info.DownloadFileURL.isEmpty() && !IsSha256Text(info.SHA256Hash))
    return QStringLiteral("the description gives no valid SHA-256 digest for %1")
        .arg(info.DownloadFileURL);
  return QString();
}

// Lower-case hex, or empty when the file cannot be read, which matches no non-empty advertised
// digest.
QString FileDigest(const QString& fileName, QCryptographicHash::Algorithm algorithm) {
  QFile file(fileName);
  QCryptographicHash hash(algorithm);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return QString();
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

QString AppVersionText(const QString& fileVersion) {
  const QStringList parts = fileVersion.split(u'.');
  const auto part = [&parts](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
  return QStringLiteral("%1.%2.%3")
      .arg(part(0))
      .arg(part(1), 2, 10, QLatin1Char('0'))
      .arg(part(2), 2, 10, QLatin1Char('0'));
}

// Compares the texts character by character: "2.05.13" is older than "2.10.00" because '0' sorts
// before '1'.
bool IsNewerVersion(const QString& own, const QString& advertised) {
  return QString::compare(own, advertised, Qt::CaseSensitive) < 0;
}

// Prefers the folder under the data folder. Otherwise it makes a new unique folder under the
// system's temporary folder, and returns empty when that fails.
QString InstallationsFolder() {
  const QString folder = DefaultDataFolder() + QStringLiteral("Downloaded Installations");
  if (QFileInfo(folder).isDir()) return folder;
  QTemporaryDir temp(QDir(QDir::tempPath()).filePath(QStringLiteral("Sonarium-XXXXXX")));
  // The installer is opened after the program has ended, so the folder must outlive it.
  temp.setAutoRemove(false);
  return temp.isValid() ? temp.path() : QString();
}

// The download ---------------------------------------------------------------------------

TKelAppUpdateDownload::TKelAppUpdateDownload(IUserPrompt& prompt, ITransferView* view,
                                             TWebSettings web, TKelAppUpdateFileSizeUnit unit)
    : FPrompt(prompt), FView(view), FClient(std::move(web)), FUnit(unit) {
  FClock.setInterval(1000);
  QObject::connect(&FClock, &QTimer::timeout, [this] { ClockTick(); });
}

void TKelAppUpdateDownload::Changed() {
  if (FView) FView->FieldsChanged(FFields);
}

// Returns the installer's path, or empty once an error has been shown or the user cancelled. A
// file that failed or could not be verified is removed.
QString TKelAppUpdateDownload::Run(const TAppUpdateInfo& info, const QString& folder) {
  const QString source = info.DownloadFileURL;
  const TSourceKind kind = SourceKind(source);
  const QString name = InstallerNameFromSource(source);
  if (kind == skInvalid || name.isEmpty()) {
    FPrompt.MessageBox(pkError, InvalidSourceText(source), pbOK);
    return QString();
  }
  const QString target = folder.isEmpty() ? InstallationsFolder() : folder;
  if (target.isEmpty()) {
    FPrompt.MessageBox(pkError, QStringLiteral("Cannot create a folder for the download."), pbOK);
    return QString();
  }
  const QString destination = QDir(target).filePath(name);
  // Every field is reset, so each run starts from zero.
  FFields = TTransferFields{};
  FFields.File = name;
  FReceived = 0;
  qint64 size = 0;
  QString failure;
  if (kind == skWeb) {
    FFields.Status = QStringLiteral("Getting file information");
    Changed();
    const TFetchResult head = FClient.Head(source);
    if (head.Ok) {
      size = head.ContentLength >= 0 ? head.ContentLength : kUnknownSize;
      const TWebSettings& web = FClient.Settings();
      FFields.Status = web.ProxyAddress.isEmpty()
                           ? QStringLiteral("Downloading file")
                           : QStringLiteral("Downloading file using proxy server (%1:%2)")
                                 .arg(web.ProxyAddress, web.ProxyPort);
    } else {
      failure = head.FailureText();
    }
  } else {
    const QFileInfo file(source);
    // A missing or unreadable local file gets size 0 and so fails below.
    size = file.isFile() && file.isReadable() ? file.size() : 0;
    FFields.Status = QStringLiteral("Downloading file");
  }
  FFields.FileMaximum = size;
  FFields.Transfer = FormatFileSize(0, FUnit) + QStringLiteral(" of ") +
                     FormatFileSize(size, FUnit) + QStringLiteral(" (0%)");
  // CancelEnabled doubles as the running flag: it stays true until the fetch ends or the user
  // cancels.
  FFields.CancelEnabled = size > 0;
  Changed();
  if (size <= 0) {
    FPrompt.MessageBox(pkError,
                       QStringLiteral("The size of the new version could not be learnt.") +
                           (failure.isEmpty() ? QString() : u'\n' + failure),
                       pbOK);
    return QString();
  }

  FClock.start();
  FStart.start();
  if (Show) Show();
  bool ok = Fetch(source, destination, size);
  // If CancelEnabled is already false, CancelButtonClick ran, so the run counts as failed even
  // when the fetch completed.
  if (FFields.CancelEnabled)
    FFields.CancelEnabled = false;
  else
    ok = false;
  FClock.stop();
  FFields.FilePosition = FFields.FileMaximum;
  Changed();

  if (ok) {
    if (info.SHA256Hash.trimmed().isEmpty()) {
      FPrompt.MessageBox(pkError, QStringLiteral("The downloaded file could not be verified."),
                         pbOK);
      ok = false;
    } else if (!DigestsMatch(destination, info)) {
      FPrompt.MessageBox(pkError, QStringLiteral("The downloaded file is corrupted."), pbOK);
      ok = false;
    }
  }
  if (!ok) {
    QFile::remove(destination);
    return QString();
  }
  return destination;
}

// The SHA-256 digest must always match. An MD5 or SHA-1 digest is checked in addition only when
// HashType asks for it and the description gives one.
bool TKelAppUpdateDownload::DigestsMatch(const QString& fileName,
                                         const TAppUpdateInfo& info) const {
  const auto matches = [&fileName](const QString& advertised, QCryptographicHash::Algorithm kind) {
    return FileDigest(fileName, kind) == advertised.trimmed().toLower();
  };
  if (!matches(info.SHA256Hash, QCryptographicHash::Sha256)) return false;
  if (HashType == htMD5 && !info.MD5Hash.isEmpty())
    return matches(info.MD5Hash, QCryptographicHash::Md5);
  if (HashType == htSHA1 && !info.SHA1Hash.isEmpty())
    return matches(info.SHA1Hash, QCryptographicHash::Sha1);
  return true;
}

bool TKelAppUpdateDownload::Fetch(const QString& source, const QString& destination, qint64 size) {
  QFile out(destination);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    FPrompt.MessageBox(
        pkError, QStringLiteral("Cannot create %1: %2").arg(destination, out.errorString()), pbOK);
    return false;
  }
  if (SourceKind(source) == skLocalFile) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    // A cancel shows up here through CancelEnabled after each block.
    return CopyInBlocks(in, out, [this, size](qint64 copied) {
      if (!FFields.CancelEnabled) return false;
      Received(copied, size);
      return true;
    });
  }
  const TFetchResult got =
      FClient.Get(source, out, [this, size](qint64 bytes) { Received(bytes, size); });
  // An aborted fetch was cancelled by the user, who has already been told, so it fails without
  // another message.
  if (got.Ok || got.Aborted) return got.Ok;
  FFields.Status = got.FailureText();
  Changed();
  // Only failures without an HTTP status get a message box; the others are shown in the status
  // field alone.
  if (got.HttpStatus == 0) FPrompt.MessageBox(pkError, got.FailureText(), pbOK);
  return false;
}

void TKelAppUpdateDownload::Received(qint64 bytes, qint64 size) {
  FReceived = bytes;
  // Capped at FileMaximum, since the guessed size can be smaller than what actually arrives.
  FFields.FilePosition = qMin(bytes, FFields.FileMaximum);
  FFields.Transfer = TransferText(bytes, size, FUnit);
  Changed();
}

void TKelAppUpdateDownload::ClockTick() {
  // The average over the whole run in whole seconds: 300000 bytes after 3 s shows 100000 per
  // second, and during the first second it shows 0.
  const qint64 s = FStart.elapsed() / 1000;
  FFields.Speed = FormatFileSize(s == 0 ? 0 : FReceived / s, FUnit) + QStringLiteral("/sec");
  SetTransferTimes(FFields, s, FReceived, FFields.FileMaximum);
  Changed();
}

void TKelAppUpdateDownload::CancelButtonClick() {
  if (!FFields.CancelEnabled) return;
  if (FPrompt.MessageBox(pkConfirmation, QStringLiteral("Do you want to cancel the download?"),
                         pbYes | pbNo) != pbYes)
    return;
  FClient.Abort();
  FFields.CancelEnabled = false;
  FClock.stop();
  Changed();
  FPrompt.MessageBox(pkError, QStringLiteral("The update was not completed."), pbOK);
}

// The check -------------------------------------------------------------------------------

TKelAppUpdate::TKelAppUpdate(IUserPrompt& prompt, IAppUpdateUi* ui)
    : TempFolder(QDir::tempPath()), FPrompt(prompt), FUi(ui) {
  // Sent as the Accept header of every web fetch this object makes.
  Web.Accept = QByteArrayLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
}

TWebSettings TKelAppUpdate::ClientSettings() const {
  TWebSettings web = Web;
  web.ProxyAddress = ProxyAddress;
  web.ProxyPort = ProxyPort;
  return web;
}

// Copies the source, local or web, into a temporary file under TempFolder, limited to
// kMaxTextSize, then decodes it. Returns an error text or empty; refusal gets the server's failure
// text whenever it answered with an HTTP status.
QString TKelAppUpdate::FetchText(const QString& source, QString& text, QString* refusal) {
  const QString tooLarge = QStringLiteral("%1 is larger than %2")
                               .arg(source, FormatFileSize(kMaxTextSize, fsuMegaBytes));
  const TSourceKind kind = SourceKind(source);
  if (kind == skInvalid) return InvalidSourceText(source);
  QTemporaryFile temp(QDir(TempFolder).filePath(QStringLiteral("AUXXXXXX")));
  if (!temp.open()) return QStringLiteral("%1: %2").arg(temp.fileName(), temp.errorString());
  if (kind == skLocalFile) {
    QFile in(source);
    qint64 copied = 0;
    // Returning false once the total passes the limit stops the copy, and copied then tells the
    // failure apart from a read error.
    const auto goOn = [&copied](qint64 count) {
      copied = count;
      return count <= kMaxTextSize;
    };
    if (!in.open(QIODevice::ReadOnly) || !CopyInBlocks(in, temp, goOn))
      return copied > kMaxTextSize ? tooLarge
                                   : QStringLiteral("%1: %2").arg(source, in.errorString());
  } else {
    TWebSettings web = ClientSettings();
    web.MaxBytes = kMaxTextSize;
    TWebClient client(web);
    // FClient points at the client only while it fetches, so Abort, called from an event handled
    // during Get, can reach it.
    FClient = &client;
    const TFetchResult got = client.Get(source, temp);
    FClient = nullptr;
    if (got.TooLarge) return tooLarge;
    if (!got.Ok) {
      if (refusal && got.HttpStatus > 0) *refusal = got.FailureText();
      return QStringLiteral("%1: %2").arg(source, got.Why());
    }
  }
  // Rewinds the written file so it can be read back whole.
  temp.flush();
  temp.seek(0);
  text = DecodeText(temp.readAll());
  return QString();
}

void TKelAppUpdate::Abort() {
  FAborted = true;
  if (FClient) FClient->Abort();
}

TAppUpdateCheck TKelAppUpdate::Check() {
  FAborted = false;
  TAppUpdateCheck check = CheckSources();
  // However a fetch ended, once the user gave the check up its outcome is no news to them.
  check.Cancelled = FAborted;
  return check;
}

TAppUpdateCheck TKelAppUpdate::CheckSources() {
  TAppUpdateCheck check;
  TAppUpdateInfo& info = check.Info;
  const QString failed = QStringLiteral("The check for updates could not be made: ");
  QString text;
  if (!UpdateFileURL.isEmpty()) {
    QString error = FetchText(UpdateFileURL, text, nullptr);
    const TKelIniFile ini(text);
    // A fetched text without the section is not a description; a failed fetch keeps its own error.
    // The keys are read either way, but an error returns before they are used.
    if (error.isEmpty() && !ini.SectionExists(SectionName))
      error = QStringLiteral("%1 is not a description file").arg(UpdateFileURL);
    // A key with "64" appended wins when it is set: DownloadFileURL64 before DownloadFileURL.
    const auto read = [&](const char* key) {
      const QString name = QString::fromLatin1(key);
      const QString wide = ini.ReadString(SectionName, name + QStringLiteral("64"));
      return wide.isEmpty() ? ini.ReadString(SectionName, name) : wide;
    };
    info.Version = PrintableText(ini.ReadString(SectionName, QStringLiteral("Version")));
    info.DownloadFileURL = read("DownloadFileURL");
    info.ReadmeFileURL = read("ReadmeFileURL");
    info.UpdatePageURL = read("UpdatePageURL");
    info.MD5Hash = read("MD5Hash");
    info.SHA1Hash = read("SHA1Hash");
    info.SHA256Hash = read("SHA256Hash");
    if (error.isEmpty()) error = UntrustedName(info);
    if (!error.isEmpty()) {
      check.Error = PrintableText(failed + error);
      return check;
    }
  }
  // The description's page takes precedence over the one set on this object.
  if (info.UpdatePageURL.isEmpty()) info.UpdatePageURL = UpdatePageURL;
  // Without release notes the check is complete.
  if (info.ReadmeFileURL.isEmpty()) return check;
  QString refusal;
  const QString error = FetchText(info.ReadmeFileURL, text, &refusal);
  if (!refusal.isEmpty()) {
    // The new version is real all the same; its notes say what went wrong.
    info.Readme = QStringList{refusal};
  } else if (!error.isEmpty()) {
    check.Error = PrintableText(failed + error);
  } else {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : text.split(u'\n')) info.Readme << PrintableText(line);
    // A text that ends with a newline leaves one empty last line, dropped here.
    if (!info.Readme.isEmpty() && info.Readme.last().isEmpty()) info.Readme.removeLast();
  }
  return check;
}

bool TKelAppUpdate::Execute(bool NoMessageDlg) {
  const TAppUpdateCheck check = Check();
  const TAppUpdateInfo& info = check.Info;
  if (check.Cancelled) return false;
  if (check.Error.isEmpty() && IsNewerVersion(Version, info.Version)) {
    if (FUi) FUi->ShowNotifyBox(*this, info);
    return true;
  }
  // A check that could not be made says why; it learnt nothing about versions to ask about.
  if (!check.Error.isEmpty()) {
    FPrompt.MessageBox(pkError, check.Error, pbOK);
    return false;
  }
  if (NoMessageDlg) return false;
  const QString& page = info.UpdatePageURL;
  // A version was advertised but is not newer, or there is no page to offer, so the user is only
  // told there is nothing new.
  if (!info.Version.isEmpty() || page.isEmpty()) {
    FPrompt.MessageBox(pkInformation, QStringLiteral("There are no new versions available."), pbOK);
  } else if (FPrompt.MessageBox(pkConfirmation,
                                QStringLiteral("There are no advertised versions available.\n"
                                               "Do you want to open the update web page?"),
                                pbYes | pbNo) == pbYes) {
    if (FUi) FUi->OpenUrl(page);
  }
  return false;
}

bool TKelAppUpdate::Download(const TAppUpdateInfo& info, TKelAppUpdateDownload& download,
                             const QString& folder) {
  // The download verifies with the same kind of digest this object is set to.
  download.HashType = HashType;
  const QString installer = download.Run(info, folder);
  if (installer.isEmpty()) return false;
  FPrompt.MessageBox(pkInformation,
                     QStringLiteral("The application will close to start the update."), pbOK);
  if (FUi) FUi->QuitAndOpen(installer);
  return true;
}
