#pragma once

#include "update/TransferFields.h"
#include "update/TransferText.h"
#include "update/WebClient.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class IUserPrompt;
class TKelAppUpdate;

// The maker's description file and updates page. Until the project publishes them these are
// placeholders under a reserved domain; a build points them elsewhere with
// -DSONARIUM_UPDATE_SITE=https://host/path/ (the folder that holds CorvaneUpdates.txt).
#ifndef SONARIUM_UPDATE_SITE
#define SONARIUM_UPDATE_SITE "https://updates.sonarium.invalid/corvane/"
#endif
inline constexpr const char* kUpdatePageURL = SONARIUM_UPDATE_SITE;
inline constexpr const char* kUpdateFileURL = SONARIUM_UPDATE_SITE "CorvaneUpdates.txt";

enum THashType { htNone, htMD5, htSHA1, htSHA256 };

// What the description file advertises, and the release notes.
struct TAppUpdateInfo {
  QString DownloadFileURL;
  QString ReadmeFileURL;
  QString UpdatePageURL;
  QString Version;
  QString MD5Hash;
  QString SHA1Hash;
  QString SHA256Hash;
  QStringList Readme;
};

struct TAppUpdateCheck {
  TAppUpdateInfo Info;
  // Why no check could be made (the description could not be had, is none, or names what
  // cannot be trusted), as a message; empty when the check was made.
  QString Error;
  // The user ended the check (Error then says how far it got): the window tells nothing.
  bool Cancelled = false;
};

// The windows of the update check.
class IAppUpdateUi {
 public:
  virtual ~IAppUpdateUi() = default;
  // "New Version Available", shown modally; its Download button starts the download.
  virtual void ShowNotifyBox(TKelAppUpdate& checker, const TAppUpdateInfo& info) = 0;
  // A web page or file with the desktop's handler.
  virtual void OpenUrl(const QString& url) = 0;
  // Closes the windows and ends the program, then opens the installer.
  virtual void QuitAndOpen(const QString& installer) = 0;
};

// "3.5.0.120" -> "3.05.00": the build number dropped, minor and release two digits wide.
QString AppVersionText(const QString& fileVersion);
// Plain text order, so "3.05.00" < "3.06.00" and nothing is newer than an empty version.
bool IsNewerVersion(const QString& own, const QString& advertised);
// "Downloaded Installations" in the program's data folder when it exists, else a new private
// folder in the temporary folder (a fixed name there could be a link another user laid out);
// empty when none can be made.
QString InstallationsFolder();

// Downloads an installer with progress and Cancel, and checks its digest.
class TKelAppUpdateDownload {
 public:
  TKelAppUpdateDownload(IUserPrompt& prompt, ITransferView* view, TWebSettings web,
                        TKelAppUpdateFileSizeUnit unit);
  // The verified installer, or empty (any partial or refused file is deleted). An empty folder
  // stands for InstallationsFolder().
  QString Run(const TAppUpdateInfo& info, const QString& folder = QString());
  void CancelButtonClick();
  const TTransferFields& Fields() const { return FFields; }
  // A digest checked besides SHA-256 when the description file advertises it.
  THashType HashType = htNone;
  // Called once the transfer starts: the dialog appears.
  std::function<void()> Show;

 private:
  bool Fetch(const QString& source, const QString& destination, qint64 size);
  bool DigestsMatch(const QString& fileName, const TAppUpdateInfo& info) const;
  void Received(qint64 bytes, qint64 size);
  void ClockTick();
  void Changed();

  IUserPrompt& FPrompt;
  ITransferView* FView;
  TWebClient FClient;
  TKelAppUpdateFileSizeUnit FUnit;
  TTransferFields FFields;
  QTimer FClock;
  QElapsedTimer FStart;
  qint64 FReceived = 0;
};

// Learns whether a newer version of the program is advertised, and offers it.
class TKelAppUpdate {
 public:
  TKelAppUpdate(IUserPrompt& prompt, IAppUpdateUi* ui);

  QString UpdateFileURL;
  QString UpdatePageURL;
  QString Version;
  QString ProxyAddress;
  QString ProxyPort = QStringLiteral("80");
  TKelAppUpdateFileSizeUnit FileSizeUnit = fsuAuto;
  // A digest an installer must also match when it is advertised. Whatever is chosen here, the
  // SHA-256 digest is always checked, and an installer without one is never opened: MD5 and
  // SHA-1 alone prove nothing.
  THashType HashType = htNone;
  // The section of the description file: the program file's name.
  QString SectionName = QStringLiteral("Sonarium");
  QString TempFolder;
  // The web settings every client of the check starts from (tests bring their authority here).
  TWebSettings Web;

  // Reads the description file and the release notes; shows nothing.
  TAppUpdateCheck Check();
  bool Execute(bool NoMessageDlg);
  // The notifying dialog's Download: fetches, verifies, and hands the installer over.
  bool Download(const TAppUpdateInfo& info, TKelAppUpdateDownload& download,
                const QString& folder = QString());
  TWebSettings ClientSettings() const;
  // Ends the fetch under way; the check then fails as cancelled.
  void Abort();

 private:
  // Fetches a source into a temporary file and reads its text; returns why it could not, and
  // when the server refused, its "Failed: " line goes to refusal too.
  QString FetchText(const QString& source, QString& text, QString* refusal);
  TAppUpdateCheck CheckSources();

  IUserPrompt& FPrompt;
  IAppUpdateUi* FUi;
  // The client of the fetch under way, if any.
  TWebClient* FClient = nullptr;
  bool FAborted = false;
};
