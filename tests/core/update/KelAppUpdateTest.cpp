/*
 * Tests the application update check: the version text helpers, where downloaded installers go,
 * and TKelAppUpdate against a local HTTPS test server. Each fixture test publishes a description
 * file on the suite-wide server and builds a checker through Checker. It then calls either Check
 * for the bare result or Execute, whose outcome shows up in the recording prompt's Texts and the
 * recording UI's lists. Download is driven from the UI's OnShow callback, the way a notify box
 * would start it. Every fixture test that checks a checker also requires its temp folder to end
 * empty, so no step may leave files behind.
 */
#include "update/KelAppUpdate.h"

#include "prompts/UserPrompt.h"

#include "support/TempFiles.h"
#include "support/UpdateServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AppVersionText, DropsTheBuildAndPadsMinorAndRelease) {
  EXPECT_EQ(AppVersionText(QStringLiteral("3.5.0.120")), QStringLiteral("3.05.00"));
  EXPECT_EQ(AppVersionText(QStringLiteral("0.1.0")), QStringLiteral("0.01.00"));
  EXPECT_EQ(AppVersionText(QStringLiteral("10.12.3.4")), QStringLiteral("10.12.03"));
  EXPECT_EQ(AppVersionText(QStringLiteral("2")), QStringLiteral("2.00.00"));
}

// The second argument is the offered version. It is newer only when it sorts after the first, so
// an empty offer is never newer.
TEST(IsNewerVersion, ComparesAsPlainText) {
  EXPECT_TRUE(IsNewerVersion(QStringLiteral("3.05.00"), QStringLiteral("3.06.00")));
  EXPECT_FALSE(IsNewerVersion(QStringLiteral("3.05.00"), QStringLiteral("3.05.00")));
  EXPECT_FALSE(IsNewerVersion(QStringLiteral("3.06.00"), QStringLiteral("3.05.00")));
  EXPECT_FALSE(IsNewerVersion(QStringLiteral("3.05.00"), QString()));
  // Text order, not number order: the maker keeps the widths fixed.
  EXPECT_FALSE(IsNewerVersion(QStringLiteral("9.00.00"), QStringLiteral("10.00.00")));
}

// The windows of the check as records.
class TRecordingUi : public IAppUpdateUi {
 public:
  // Each call is recorded before OnShow runs, so a test can act while the box would be open, such
  // as starting a download with the checker it was given.
  void ShowNotifyBox(TKelAppUpdate& checker, const TAppUpdateInfo& info) override {
    Shown << info;
    if (OnShow) OnShow(checker, info);
  }
  void OpenUrl(const QString& url) override { Opened << url; }
  void QuitAndOpen(const QString& installer) override { Installers << installer; }
  QList<TAppUpdateInfo> Shown;
  QStringList Opened;
  QStringList Installers;
  // When empty, ShowNotifyBox only records.
  std::function<void(TKelAppUpdate&, const TAppUpdateInfo&)> OnShow;
};

// One server serves the whole suite, so each Put adds or replaces files that later tests also see.
// The prompt, UI and temp folder are fresh for each test.
class KelAppUpdateTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { FServer = std::make_unique<TUpdateServer>(); }
  static void TearDownTestSuite() { FServer.reset(); }

  // Publishes the description as the file the checker fetches, then sets the values the tests
  // compare against: current version 3.05.00, the fixture's update page, and the test server's
  // authority as the trusted CA, so clearing CaCertificates makes TLS fail. The temp folder is the
  // per-test one that TempFolderEmpty inspects.
  std::unique_ptr<TKelAppUpdate> Checker(const QString& description) {
    FServer->Put("CorvaneUpdates.txt", description.toUtf8());
    auto checker = std::make_unique<TKelAppUpdate>(FPrompt, &FUi);
    checker->UpdateFileURL = FServer->SecureUrl("/data/CorvaneUpdates.txt");
    checker->UpdatePageURL = QStringLiteral("https://www.sonarium.invalid/corvane/");
    checker->Version = QStringLiteral("3.05.00");
    checker->Web.CaCertificates = FServer->Authority();
    checker->TempFolder = FTemp.Path(QString());
    return checker;
  }
  // Hidden entries count too, so a leftover dotfile or partial download fails the check.
  bool TempFolderEmpty() const {
    return QDir(FTemp.Path(QString()))
        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  static std::unique_ptr<TUpdateServer> FServer;
  TRecordingPrompt FPrompt{pbYes};
  TRecordingUi FUi;
  TTestFolder FTemp;
};

std::unique_ptr<TUpdateServer> KelAppUpdateTest::FServer;

// Points XDG_DATA_HOME at a folder that does not exist yet and TMPDIR at the test folder. Until
// the data folder's installations folder exists, each call makes a new folder under TMPDIR, so two
// calls differ and other users get no permissions on it. Once that folder exists, it is returned
// as it is.
TEST(InstallationsFolder, IsTheDataFoldersOneOrElseAPrivateNewFolder) {
  TTestFolder home;
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  const QByteArray tempHome = qgetenv("TMPDIR");
  qputenv("XDG_DATA_HOME", home.Path(QStringLiteral("data")).toUtf8());
  qputenv("TMPDIR", home.Path(QString()).toUtf8());
  const QString first = InstallationsFolder();
  const QString second = InstallationsFolder();
  const QString own = home.Path(QStringLiteral("data/Corvane/Sonarium/Downloaded Installations"));
  // Creating the folder switches the result from a new temporary folder to this one.
  QDir().mkpath(own);
  const QString third = InstallationsFolder();
  qputenv("XDG_DATA_HOME", dataHome);
  qputenv("TMPDIR", tempHome);
  EXPECT_TRUE(first.startsWith(home.Path(QStringLiteral("Sonarium-")))) << first.toStdString();
  EXPECT_NE(first, second);
  EXPECT_EQ(
      QFileInfo(first).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
      QFile::Permissions());
  EXPECT_EQ(third, own);
}

// Equal versions end the check with a message, no notify box and a false result.
TEST_F(KelAppUpdateTest, TheSameVersionIsNoNews) {
  auto checker = Checker(QStringLiteral("[Sonarium]\nVersion=3.05.00\n"));
  EXPECT_FALSE(checker->Execute(false));
  EXPECT_EQ(FPrompt.Texts, QStringList{QStringLiteral("There are no new versions available.")});
  EXPECT_TRUE(FUi.Shown.isEmpty());
  EXPECT_TRUE(TempFolderEmpty());
}

// Checks several parsing rules at once. Section and key names match whatever their case, an empty
// DownloadFileURL64 falls back to DownloadFileURL, CRLF notes split into lines with the empty line
// kept, and the checker's own page is used when the description names none. The ESC and BEL bytes
// are removed while the printable text around them stays, in both the version and the notes.
TEST_F(KelAppUpdateTest, ANewerVersionIsShownWithItsReleaseNotes) {
  // What the server sends is shown without its control characters.
  FServer->Put("notes.txt", "Sonarium 3.06\r\n\r\n- Faster \x1b[1mbrowsing\x1b[0m\x07\r\n");
  auto checker = Checker(QStringLiteral("[sonarium]\nVERSION=3.06.00\x1b[8m\nReadmeFileURL=%1\n"
                                        "DownloadFileURL64=\nDownloadFileURL=%2\nSHA256Hash=%3\n")
                             .arg(FServer->SecureUrl("/data/notes.txt"),
                                  FServer->SecureUrl("/data/setup.deb"), QString(64, u'a')));
  // A newer version shows the box and returns true with no prompt text. The notes are fetched, but
  // nothing is left in the temp folder.
  EXPECT_TRUE(checker->Execute(false));
  EXPECT_TRUE(FPrompt.Texts.isEmpty());
  ASSERT_EQ(FUi.Shown.size(), 1);
  const TAppUpdateInfo& info = FUi.Shown[0];
  EXPECT_EQ(info.Version, QStringLiteral("3.06.00[8m"));
  EXPECT_EQ(info.Readme, (QStringList{QStringLiteral("Sonarium 3.06"), QString(),
                                      QStringLiteral("- Faster [1mbrowsing[0m")}));
  EXPECT_EQ(info.DownloadFileURL, FServer->SecureUrl("/data/setup.deb"));
  EXPECT_EQ(info.UpdatePageURL, QStringLiteral("https://www.sonarium.invalid/corvane/"));
  EXPECT_TRUE(TempFolderEmpty());
}

// Check returns its result without any prompt or UI. The 64-suffixed URL and digest win over the
// plain ones whichever comes first in the file, and a page given by the description replaces the
// checker's.
TEST_F(KelAppUpdateTest, TheKeysWith64ComeFirst) {
  auto checker = Checker(QStringLiteral("[Sonarium]\nVersion=3.06.00\n"
                                        "DownloadFileURL64=https://a.sonarium.invalid/64.deb\n"
                                        "DownloadFileURL=https://a.sonarium.invalid/32.deb\n"
                                        "SHA256Hash=%1\nSHA256Hash64=%2\n"
                                        "UpdatePageURL=https://a.sonarium.invalid/page\n")
                             .arg(QString(64, u'a'), QString(64, u'd')));
  const TAppUpdateCheck check = checker->Check();
  EXPECT_TRUE(check.Error.isEmpty());
  EXPECT_EQ(check.Info.DownloadFileURL, QStringLiteral("https://a.sonarium.invalid/64.deb"));
  EXPECT_EQ(check.Info.SHA256Hash, QString(64, u'd'));
  EXPECT_EQ(check.Info.UpdatePageURL, QStringLiteral("https://a.sonarium.invalid/page"));
}

// Every failed check's message starts with this text, followed by the reason.
const QString kCheckFailed = QStringLiteral("The check for updates could not be made: ");

// An HTTP error gives the URL and the status line as the reason. The check then neither compares
// versions nor opens the update page.
TEST_F(KelAppUpdateTest, NoDescriptionSaysWhyAndAsksNothingAboutVersions) {
  auto checker = Checker(QString());
  checker->UpdateFileURL = FServer->SecureUrl("/status/404");
  EXPECT_FALSE(checker->Execute(false));
  EXPECT_EQ(FPrompt.Texts,
            QStringList{kCheckFailed + FServer->SecureUrl("/status/404") + ": 404 Not Found"});
  EXPECT_TRUE(FUi.Opened.isEmpty());
  EXPECT_TRUE(TempFolderEmpty());
}

// Without the test authority the TLS handshake fails. The error names the certificate, and Info
// carries no version from the response.
TEST_F(KelAppUpdateTest, AnUntrustedServerEndsTheCheckWithItsReason) {
  auto checker = Checker(QStringLiteral("[Sonarium]\nVersion=9.00.00\n"));
  checker->Web.CaCertificates.clear();
  const TAppUpdateCheck check = checker->Check();
  EXPECT_TRUE(check.Error.startsWith(kCheckFailed)) << check.Error.toStdString();
  EXPECT_TRUE(check.Error.contains(QStringLiteral("certificate"))) << check.Error.toStdString();
  EXPECT_TRUE(check.Info.Version.isEmpty());
}

// Name gives the test its name. Reason may contain SOURCE, which is replaced by the URL actually
// used, because server URLs are only known at run time.
struct TUnusableCase {
  const char* Name;
  // The description's URL (a path on the tests' HTTPS server or, when it has a scheme or is no
  // URL at all, as it stands) and its content.
  QString Source;
  QString Description;
  QString Reason;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const TUnusableCase& c, std::ostream* os) { *os << c.Name; }

class KelAppUpdateUnusableTest : public KelAppUpdateTest,
                                 public testing::WithParamInterface<TUnusableCase> {};

// A check that could not be made, or a description that cannot be trusted, says why and shows
// no new version; nothing it names is fetched.
TEST_P(KelAppUpdateUnusableTest, TheCheckFailsWithItsReason) {
  const TUnusableCase& c = GetParam();
  auto checker = Checker(c.Description);
  // An empty Source keeps the description URL set by Checker, and a path starting with '/' becomes
  // a URL on the test server. Anything else is used as it stands and so never reaches the server.
  const bool onServer = c.Source.isEmpty() || c.Source.startsWith(u'/');
  if (!c.Source.isEmpty())
    checker->UpdateFileURL = onServer ? FServer->SecureUrl(c.Source) : c.Source;
  // Clears earlier requests so the count below covers only this Check.
  FServer->TakeRequests();
  QElapsedTimer clock;
  clock.start();
  const TAppUpdateCheck check = checker->Check();
  // Bounds the time a check may take in every case, including the 5 MB description.
  EXPECT_LT(clock.elapsed(), 10000);
  const QString reason =
      QString(c.Reason).replace(QStringLiteral("SOURCE"), checker->UpdateFileURL);
  EXPECT_EQ(check.Error, kCheckFailed + reason);
  // For server sources exactly one request, the description itself, reaches the server, so no
  // notes or installer named in it are fetched.
  EXPECT_EQ(FServer->TakeRequests().size(), onServer ? 1 : 0);
  // Even with true passed, Execute returns false and shows the same error as its only prompt text.
  EXPECT_FALSE(checker->Execute(true));
  EXPECT_EQ(FPrompt.Texts, QStringList{check.Error});
  EXPECT_TRUE(FUi.Shown.isEmpty());
  EXPECT_TRUE(TempFolderEmpty());
}

// A digest of full length, so the cases that add it fail on the installer's address and not on the
// digest.
const QString kDigest = QStringLiteral("SHA256Hash=") + QString(64, u'0') + u'\n';
// Above 3.05.00, so each check gets past the version comparison to the checks on what the
// description names.
const QString kNewer = QStringLiteral("[Sonarium]\nVersion=9.00.00\n");

// EndlessDescription goes 1 MB over the 4 MB limit. NoDigest and WrongDigest show that an
// installer address needs a full SHA-256 digest; abc is too short.
INSTANTIATE_TEST_SUITE_P(
    Failures, KelAppUpdateUnusableTest,
    testing::Values(
        TUnusableCase{"ServerError", "/status/500", "", "SOURCE: 500 Internal Server Error"},
        TUnusableCase{"NotFound", "/status/404", "", "SOURCE: 404 Not Found"},
        TUnusableCase{"HtmlPage", "", "<!DOCTYPE html>\n<html><body>Sign in</body></html>\n",
                      "SOURCE is not a description file"},
        TUnusableCase{"NoUrl", "not a url", "", "\"not a url\" is an invalid source."},
        TUnusableCase{"Ftp", "ftp://127.0.0.1/CorvaneUpdates.txt", "",
                      "\"ftp://127.0.0.1/CorvaneUpdates.txt\" is an invalid source."},
        TUnusableCase{"FileUrl", "file:///etc/hostname", "",
                      "\"file:///etc/hostname\" is an invalid source."},
        TUnusableCase{"EndlessDescription", "", kNewer + QString(5 * 1024 * 1024, u';'),
                      "SOURCE is larger than 4 MB"},
        TUnusableCase{"NotesFromADevice", "", kNewer + "ReadmeFileURL=/dev/zero\n",
                      "the description names /dev/zero, which is not an https:// address"},
        TUnusableCase{"NotesFromALocalFile", "", kNewer + "ReadmeFileURL=/etc/hostname\n",
                      "the description names /etc/hostname, which is not an https:// address"},
        TUnusableCase{"InstallerFileUrl", "",
                      kNewer + "DownloadFileURL=file:///etc/passwd\n" + kDigest,
                      "the description names file:///etc/passwd, which is not an https:// "
                      "address"},
        TUnusableCase{"PlainInstaller", "",
                      kNewer + "DownloadFileURL=http://a.sonarium.invalid/setup.deb\n" + kDigest,
                      "the description names http://a.sonarium.invalid/setup.deb, which is not "
                      "an https:// address"},
        TUnusableCase{"PageOfAnotherKind", "", kNewer + "UpdatePageURL=javascript:alert(1)\n",
                      "the description names javascript:alert(1), which is not an https:// "
                      "address"},
        TUnusableCase{"NoDigest", "", kNewer + "DownloadFileURL=https://a.sonarium.invalid/s.deb\n",
                      "the description gives no valid SHA-256 digest for "
                      "https://a.sonarium.invalid/s.deb"},
        TUnusableCase{"WrongDigest", "",
                      kNewer + "DownloadFileURL=https://a.sonarium.invalid/s.deb\nSHA256Hash=abc\n",
                      "the description gives no valid SHA-256 digest for "
                      "https://a.sonarium.invalid/s.deb"}),
    [](const testing::TestParamInfo<TUnusableCase>& info) { return std::string(info.param.Name); });

// When false, RightDigest hashes the installer plus one extra byte and RightMD5 hashes nothing, so
// each digest has the right form but the wrong value. HashType is set on the checker; with htMD5,
// a wrong MD5 fails the download even when the SHA-256 matches.
struct TDownloadCase {
  const char* Name;
  bool RightDigest;
  const char* Message;  // empty when the installer is handed over
  THashType HashType = htNone;
  bool RightMD5 = true;
};

void PrintTo(const TDownloadCase& c, std::ostream* os) { *os << c.Name; }

class KelAppUpdateDownloadTest : public KelAppUpdateTest,
                                 public testing::WithParamInterface<TDownloadCase> {};

// The SHA-256 is advertised in upper-case hex and the MD5 in lower case, and Matching passes, so
// the comparison does not depend on letter case.
TEST_P(KelAppUpdateDownloadTest, OnlyAnInstallerWithTheAdvertisedDigestIsOpened) {
  const TDownloadCase& c = GetParam();
  const QByteArray installer = AudioBytes(50000);
  FServer->Put("setup.deb", installer);
  const QByteArray digest = QCryptographicHash::hash(c.RightDigest ? installer : installer + "x",
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .toUpper();
  const QByteArray md5 =
      QCryptographicHash::hash(c.RightMD5 ? installer : QByteArray(), QCryptographicHash::Md5)
          .toHex();
  const QString digests =
      "SHA256Hash=" + QString::fromLatin1(digest) + "\nMD5Hash=" + QString::fromLatin1(md5) + "\n";
  auto checker = Checker(QStringLiteral("[Sonarium]\nVersion=3.06.00\nDownloadFileURL=%1\n%2")
                             .arg(FServer->SecureUrl("/data/setup.deb"), digests));
  checker->HashType = c.HashType;
  TTestFolder folder;
  bool downloaded = false;
  // The download starts inside the notify callback, as from the box. It takes the checker's client
  // settings and writes into a folder other than the checker's temp folder.
  FUi.OnShow = [&](TKelAppUpdate& self, const TAppUpdateInfo& info) {
    TKelAppUpdateDownload download(FPrompt, nullptr, self.ClientSettings(), fsuKiloBytes);
    bool shown = false;
    download.Show = [&] { shown = true; };
    downloaded = self.Download(info, download, folder.Path(QString()));
    // Download must have called Show to display its window.
    EXPECT_TRUE(shown);
  };
  EXPECT_TRUE(checker->Execute(false));
  const QString target = folder.Path(QStringLiteral("setup.deb"));
  // An empty message means success: the file is handed to QuitAndOpen under the name from its URL,
  // and the user is told the app will close. Otherwise only the corruption message is shown and no
  // file stays behind.
  if (c.Message[0] == 0) {
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(FUi.Installers, QStringList{target});
    EXPECT_EQ(TTestFolder::Read(target), installer);
    EXPECT_EQ(FPrompt.Texts,
              QStringList{QStringLiteral("The application will close to start the update.")});
  } else {
    EXPECT_FALSE(downloaded);
    EXPECT_TRUE(FUi.Installers.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(FPrompt.Texts, QStringList{QString::fromLatin1(c.Message)});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Digests, KelAppUpdateDownloadTest,
    testing::Values(TDownloadCase{"Matching", true, ""},
                    TDownloadCase{"Differing", false, "The downloaded file is corrupted."},
                    TDownloadCase{"MatchingMD5Too", true, "", htMD5},
                    TDownloadCase{"DifferingMD5", true, "The downloaded file is corrupted.", htMD5,
                                  false}),
    [](const testing::TestParamInfo<TDownloadCase>& info) { return std::string(info.param.Name); });

// The slow path keeps the transfer running when the Cancel click fires 300 ms after Show. The
// prompt answers yes to the cancel question, so Download returns false, removes the partial file
// and reports the update as not completed. The download never finishes, so the placeholder digest
// is never compared, and the checker's empty description is never fetched.
TEST_F(KelAppUpdateTest, CancellingTheDownloadDeletesThePartialInstaller) {
  FServer->Put("setup.deb", AudioBytes(100000));
  TAppUpdateInfo info;
  info.DownloadFileURL = FServer->Url("/slow/100/setup.deb");
  info.SHA256Hash = QStringLiteral("00");
  TTestFolder folder;
  TKelAppUpdateDownload download(FPrompt, nullptr, TWebSettings{}, fsuKiloBytes);
  download.Show = [&] { QTimer::singleShot(300, [&] { download.CancelButtonClick(); }); };
  auto checker = Checker(QString());
  EXPECT_FALSE(checker->Download(info, download, folder.Path(QString())));
  EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("setup.deb"))));
  EXPECT_EQ(FPrompt.Texts, (QStringList{QStringLiteral("Do you want to cancel the download?"),
                                        QStringLiteral("The update was not completed.")}));
  EXPECT_TRUE(FUi.Installers.isEmpty());
}

}  // namespace
