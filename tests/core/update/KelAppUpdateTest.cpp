#include "components/KelAppUpdate.h"

#include "prompts/UserPrompt.h"

#include "support/TempFiles.h"
#include "support/UpdateServer.h"

#include <QCryptographicHash>
#include <QDir>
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
  void ShowNotifyBox(TKelAppUpdate& checker, const TAppUpdateInfo& info) override {
    Shown << info;
    if (OnShow) OnShow(checker, info);
  }
  void OpenUrl(const QString& url) override { Opened << url; }
  void QuitAndOpen(const QString& installer) override { Installers << installer; }
  QList<TAppUpdateInfo> Shown;
  QStringList Opened;
  QStringList Installers;
  std::function<void(TKelAppUpdate&, const TAppUpdateInfo&)> OnShow;
};

class KelAppUpdateTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { FServer = std::make_unique<TUpdateServer>(); }
  static void TearDownTestSuite() { FServer.reset(); }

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

TEST(InstallationsFolder, IsTheDataFoldersOneOrElseAPrivateNewFolder) {
  TTestFolder home;
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  const QByteArray tempHome = qgetenv("TMPDIR");
  qputenv("XDG_DATA_HOME", home.Path(QStringLiteral("data")).toUtf8());
  qputenv("TMPDIR", home.Path(QString()).toUtf8());
  const QString first = InstallationsFolder();
  const QString second = InstallationsFolder();
  const QString own = home.Path(QStringLiteral("data/Corvane/Sonarium/Downloaded Installations"));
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

TEST_F(KelAppUpdateTest, TheSameVersionIsNoNews) {
  auto checker = Checker(QStringLiteral("[Sonarium]\nVersion=3.05.00\n"));
  EXPECT_FALSE(checker->Execute(false));
  EXPECT_EQ(FPrompt.Texts, QStringList{QStringLiteral("There are no new versions available.")});
  EXPECT_TRUE(FUi.Shown.isEmpty());
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(KelAppUpdateTest, ANewerVersionIsShownWithItsReleaseNotes) {
  FServer->Put("notes.txt", "Sonarium 3.06\r\n\r\n- Faster browsing\r\n");
  auto checker =
      Checker(QStringLiteral("[sonarium]\nVERSION=3.06.00\nReadmeFileURL=%1\n"
                             "DownloadFileURL64=\nDownloadFileURL=%2\n")
                  .arg(FServer->Url("/data/notes.txt"), FServer->Url("/data/setup.deb")));
  EXPECT_TRUE(checker->Execute(false));
  EXPECT_TRUE(FPrompt.Texts.isEmpty());
  ASSERT_EQ(FUi.Shown.size(), 1);
  const TAppUpdateInfo& info = FUi.Shown[0];
  EXPECT_EQ(info.Version, QStringLiteral("3.06.00"));
  EXPECT_EQ(info.Readme, (QStringList{QStringLiteral("Sonarium 3.06"), QString(),
                                      QStringLiteral("- Faster browsing")}));
  EXPECT_EQ(info.DownloadFileURL, FServer->Url("/data/setup.deb"));
  EXPECT_EQ(info.UpdatePageURL, QStringLiteral("https://www.sonarium.invalid/corvane/"));
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(KelAppUpdateTest, TheKeysWith64ComeFirst) {
  auto checker =
      Checker(QStringLiteral("[Sonarium]\nVersion=3.06.00\n"
                             "DownloadFileURL64=https://a.sonarium.invalid/64.deb\n"
                             "DownloadFileURL=https://a.sonarium.invalid/32.deb\n"
                             "SHA256Hash=abc\nSHA256Hash64=def\n"
                             "UpdatePageURL=https://a.sonarium.invalid/page\n"));
  const TAppUpdateCheck check = checker->Check();
  EXPECT_TRUE(check.Error.isEmpty());
  EXPECT_EQ(check.Info.DownloadFileURL, QStringLiteral("https://a.sonarium.invalid/64.deb"));
  EXPECT_EQ(check.Info.SHA256Hash, QStringLiteral("def"));
  EXPECT_EQ(check.Info.UpdatePageURL, QStringLiteral("https://a.sonarium.invalid/page"));
}

TEST_F(KelAppUpdateTest, NoDescriptionAndAKnownPageAsksToOpenThePage) {
  auto checker = Checker(QString());
  checker->UpdateFileURL = FServer->SecureUrl("/status/404");
  EXPECT_FALSE(checker->Execute(false));
  EXPECT_EQ(FPrompt.Texts,
            QStringList{QStringLiteral("There are no advertised versions available.\n"
                                       "Do you want to open the update web page?")});
  EXPECT_EQ(FUi.Opened, QStringList{QStringLiteral("https://www.sonarium.invalid/corvane/")});
  EXPECT_EQ(checker->Check().Info.Readme, QStringList{QStringLiteral("Failed: 404 Not Found")});
}

TEST_F(KelAppUpdateTest, ADescriptionWithoutEndIsRefused) {
  auto checker =
      Checker(QStringLiteral("[Sonarium]\nVersion=9.00.00\n") + QString(5 * 1024 * 1024, u';'));
  EXPECT_FALSE(checker->Execute(false));
  ASSERT_EQ(FPrompt.Texts.size(), 1);
  EXPECT_TRUE(FPrompt.Texts[0].endsWith(QStringLiteral(" is larger than 4 MB")))
      << FPrompt.Texts[0].toStdString();
  EXPECT_TRUE(FUi.Shown.isEmpty());
}

TEST_F(KelAppUpdateTest, AnUntrustedServerEndsTheCheckWithItsReason) {
  auto checker = Checker(QStringLiteral("[Sonarium]\nVersion=9.00.00\n"));
  checker->Web.CaCertificates.clear();
  EXPECT_FALSE(checker->Execute(false));
  ASSERT_EQ(FPrompt.Texts.size(), 1);
  EXPECT_TRUE(FPrompt.Texts[0].startsWith(QStringLiteral("Failed: ")))
      << FPrompt.Texts[0].toStdString();
  EXPECT_TRUE(FUi.Shown.isEmpty());
}

struct TDownloadCase {
  const char* Name;
  bool AdvertiseDigest;
  bool RightDigest;
  const char* Message;  // empty when the installer is handed over
  THashType HashType = htNone;
  bool RightMD5 = true;
};

void PrintTo(const TDownloadCase& c, std::ostream* os) { *os << c.Name; }

class KelAppUpdateDownloadTest : public KelAppUpdateTest,
                                 public testing::WithParamInterface<TDownloadCase> {};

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
      (c.AdvertiseDigest ? "SHA256Hash=" + QString::fromLatin1(digest) : QString()) +
      "\nMD5Hash=" + QString::fromLatin1(md5) + "\n";
  auto checker = Checker(QStringLiteral("[Sonarium]\nVersion=3.06.00\nDownloadFileURL=%1\n%2")
                             .arg(FServer->Url("/data/setup.deb"), digests));
  checker->HashType = c.HashType;
  TTestFolder folder;
  bool downloaded = false;
  FUi.OnShow = [&](TKelAppUpdate& self, const TAppUpdateInfo& info) {
    TKelAppUpdateDownload download(FPrompt, nullptr, self.ClientSettings(), fsuKiloBytes);
    bool shown = false;
    download.Show = [&] { shown = true; };
    downloaded = self.Download(info, download, folder.Path(QString()));
    EXPECT_TRUE(shown);
  };
  EXPECT_TRUE(checker->Execute(false));
  const QString target = folder.Path(QStringLiteral("setup.deb"));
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
    testing::Values(TDownloadCase{"Matching", true, true, ""},
                    TDownloadCase{"Differing", true, false, "The downloaded file is corrupted."},
                    TDownloadCase{"NotAdvertised", false, false,
                                  "The downloaded file could not be verified."},
                    TDownloadCase{"OnlyMD5Advertised", false, false,
                                  "The downloaded file could not be verified.", htMD5},
                    TDownloadCase{"MatchingMD5Too", true, true, "", htMD5},
                    TDownloadCase{"DifferingMD5", true, true, "The downloaded file is corrupted.",
                                  htMD5, false}),
    [](const testing::TestParamInfo<TDownloadCase>& info) { return std::string(info.param.Name); });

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
