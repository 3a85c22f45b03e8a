#include "dialogs/AppUpdateDialogs.h"
#include "dialogs/TransferPanel.h"
#include "dialogs/UpdateDataFilesDialog.h"
#include "mainwindow/MainWindow.h"

#include "WindowTestBase.h"
#include "catalogue/DataFiles.h"
#include "support/UpdateServer.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

bool Screenshots() { return !qEnvironmentVariableIsEmpty("SONARIUM_SCREENSHOT_DIR"); }

// The transfers are slow enough to be seen; pictures for the documentation want a longer one,
// caught later, so that speed and times have values.
const qint64 kSize = Screenshots() ? 1800000 : 200000;
const QString kSlow = Screenshots() ? QStringLiteral("/slow/12/") : QStringLiteral("/slow/40/");
const int kFirstPercent = Screenshots() ? 60 : 1;

// A transfer field in the middle of a transfer, such as "123 KB of 195 KB (63%)".
bool MidTransfer(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^([\\d,]+) KB of ") +
      QRegularExpression::escape(FormatFileSize(kSize, fsuKiloBytes)) +
      QStringLiteral(" \\((\\d+)%\\)$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return false;
  const int percent = match.captured(2).toInt();
  return percent >= kFirstPercent && percent < 100;
}

// Looks at a dialog every few milliseconds until its transfer field shows a transfer under way.
void WhenTransferring(QWidget& dialog, TTransferPanel& panel, const std::function<void()>& then) {
  auto* poll = new QTimer(&dialog);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, &panel, then] {
    if (!MidTransfer(panel.TransferLabel->text())) return;
    poll->stop();
    then();
  });
  poll->start();
}

// The program's own picture of a dialog, for the documentation, when asked for.
void Screenshot(QWidget& dialog, const char* name) {
  const QString folder = qEnvironmentVariable("SONARIUM_SCREENSHOT_DIR");
  if (!folder.isEmpty()) dialog.grab().save(folder + u'/' + QLatin1String(name));
}

class UpdateDialogsTest : public TWindowTestBase {
 protected:
  static void SetUpTestSuite() { FServer = std::make_unique<TUpdateServer>(); }
  static void TearDownTestSuite() { FServer.reset(); }
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }

  static std::unique_ptr<TUpdateServer> FServer;
  TTestFolder FData;
  TRecordingPrompt FYes{pbYes};
};

std::unique_ptr<TUpdateServer> UpdateDialogsTest::FServer;

TEST_F(UpdateDialogsTest, TheDataFileDialogShowsTheTransferAndCancels) {
  FServer->Put("MP3Genres.def", AudioBytes(kSize));
  TDataFiles files;
  files.UpdateDataFilesKelFlatFile.FileName =
      FData.Write("Sonarium.def",
                  ("Genres\t" + FServer->Url(kSlow + "MP3Genres.def") + "|MP3Genres.def").toUtf8());
  files.UpdateDataFilesKelFlatFile.Initialize();
  const QByteArray old("Rock\r\n");
  files.MP3GenresKelFlatFile.FileName = FData.Write("MP3Genres.def", old);

  UpdateDataFilesDialog dialog(files, FData.Path(QString()), FYes, TWebSettings{});
  QString file, status, transfer;
  bool visible = false, cancelEnabled = false;
  int fileBar = 0, runBar = 0;
  WhenTransferring(dialog, *dialog.Panel, [&] {
    visible = dialog.isVisible();
    file = dialog.Panel->KelFileLabel->text();
    status = dialog.Panel->StatusLabel->text();
    transfer = dialog.Panel->TransferLabel->text();
    cancelEnabled = dialog.CancelButton->isEnabled();
    fileBar = dialog.Panel->FileProgressBar->value();
    runBar = dialog.Panel->RunProgressBar->value();
    Screenshot(dialog, "update-data-files.png");
    dialog.CancelButton->click();
  });
  EXPECT_EQ(dialog.Execute({TCheckItem{QStringLiteral("Genres"), true}}),
            TDataFileUpdate::rrCancelled);
  EXPECT_TRUE(visible);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Update Data Files"));
  EXPECT_EQ(file, FServer->Url(kSlow + "MP3Genres.def"));
  EXPECT_EQ(status, QStringLiteral("Downloading file"));
  EXPECT_TRUE(MidTransfer(transfer)) << transfer.toStdString();
  EXPECT_TRUE(cancelEnabled);
  EXPECT_GT(fileBar, 0);
  EXPECT_EQ(fileBar, runBar);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.CancelButton->isEnabled());
  EXPECT_EQ(FYes.Texts, (QStringList{QStringLiteral("Do you want to cancel the download?"),
                                     QStringLiteral("The update was not completed.")}));
  EXPECT_EQ(TTestFolder::Read(files.MP3GenresKelFlatFile.FileName), old);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A cancelled transfer does not end looking done.
  EXPECT_LT(dialog.Panel->FileProgressBar->value(), dialog.Panel->FileProgressBar->maximum());
  EXPECT_LT(dialog.Panel->RunProgressBar->value(), dialog.Panel->RunProgressBar->maximum());
}

TEST_F(UpdateDialogsTest, AFailedDataFileIsNamedWithItsReasonAndLeftUnfinished) {
  FServer->Put("MP3ArtistExceptions.def", "Band\r\n");
  FServer->Put("MP3Genres.def", "Jazz\r\n");
  // The address is long enough for the file field to shorten it.
  const QString refused =
      FServer->Url("/gone/" + QString("a-long-folder-name-of-the-data-file-site/").repeated(3) +
                   "MP3Genres.def");
  TDataFiles files;
  files.UpdateDataFilesKelFlatFile.FileName = FData.Write(
      "Sonarium.def", ("Artists\t" + FServer->Url("/data/MP3ArtistExceptions.def") +
                       "|MP3ArtistExceptions.def\nGenres\t" + refused + "|MP3Genres.def")
                          .toUtf8());
  files.UpdateDataFilesKelFlatFile.Initialize();
  files.MP3GenresKelFlatFile.FileName = FData.Write("MP3Genres.def", "Rock\r\n");
  files.MP3ArtistExceptionsKelFlatFile.FileName = FData.Write("MP3ArtistExceptions.def", "");

  UpdateDataFilesDialog dialog(files, FData.Path(QString()), FPrompt, TWebSettings{});
  EXPECT_EQ(dialog.Execute({TCheckItem{"Artists", true}, TCheckItem{"Genres", true}}),
            TDataFileUpdate::rrFailed);
  ASSERT_EQ(FPrompt.Texts.size(), 1);
  EXPECT_EQ(FPrompt.Texts[0],
            "The update has not been completed successfully. One or more files may not be "
            "up-to-date.\nGenres\r\r" +
                refused + ": Failed: 404 Not Found");
  EXPECT_NE(dialog.Panel->Shortened(refused), refused)
      << "the file field cuts what the message names";
  EXPECT_LT(dialog.Panel->FileProgressBar->value(), dialog.Panel->FileProgressBar->maximum());
  EXPECT_LT(dialog.Panel->RunProgressBar->value(), dialog.Panel->RunProgressBar->maximum());
}

// Records the bar of the download dialog as each message comes.
class TBarWatchingPrompt : public TRecordingPrompt {
 public:
  using TRecordingPrompt::TRecordingPrompt;
  TPromptButton MessageBox(TPromptKind kind, const QString& text, int buttons) override {
    if (Download)
      Bars << QStringLiteral("%1/%2")
                  .arg(Download->Panel->FileProgressBar->value())
                  .arg(Download->Panel->FileProgressBar->maximum());
    return TRecordingPrompt::MessageBox(kind, text, buttons);
  }
  TKelAppUpdateDownloadBox* Download = nullptr;
  QStringList Bars;
};

TEST_F(UpdateDialogsTest, ARefusedDownloadSaysWhyAndItsBarStaysShort) {
  const QByteArray installer = AudioBytes(5000);
  FServer->Put("setup.deb", installer);
  const QString refused = FServer->SecureUrl("/gone/setup.deb");
  FServer->Put(
      "CorvaneUpdates.txt",
      QStringLiteral("[Sonarium]\nVersion=3.06.00\nDownloadFileURL=%1\nSHA256Hash=%2\n")
          .arg(refused,
               QString::fromLatin1(
                   QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex()))
          .toUtf8());
  TBarWatchingPrompt prompt(pbYes);
  TQtAppUpdateUi ui(nullptr, prompt);
  ui.DialogShown = [&](QDialog& dialog) {
    if (auto* box = dynamic_cast<TKelAppUpdateNotifyBox*>(&dialog))
      box->DownloadButton->click();
    else
      prompt.Download = dynamic_cast<TKelAppUpdateDownloadBox*>(&dialog);
  };
  TKelAppUpdate checker(ui.CheckPrompt(), &ui);
  checker.UpdateFileURL = FServer->SecureUrl("/data/CorvaneUpdates.txt");
  checker.Version = QStringLiteral("3.05.00");
  checker.Web.CaCertificates = FServer->Authority();
  TTestFolder downloads;
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", downloads.Path(QString()).toUtf8());
  QDir().mkpath(downloads.Path(QStringLiteral("Corvane/Sonarium/Downloaded Installations")));
  EXPECT_TRUE(ui.Run(checker));
  qputenv("XDG_DATA_HOME", dataHome);
  EXPECT_EQ(prompt.Texts, QStringList{"The new version could not be downloaded.\r\r" + refused +
                                      ": Failed: 404 Not Found"});
  ASSERT_EQ(prompt.Bars.size(), 1);
  EXPECT_NE(prompt.Bars[0], "5000/5000") << "a refused download does not end looking done";
  EXPECT_FALSE(QFile::exists(
      downloads.Path(QStringLiteral("Corvane/Sonarium/Downloaded Installations/setup.deb"))));
}

TEST_F(UpdateDialogsTest, CheckForUpdatesShowsItsWaitAndCancelEndsIt) {
  MainWindow window(Setup());
  window.SetPrompt(&FPrompt);
  window.UpdateFileURL = FServer->Url("/hang/CorvaneUpdates.txt");
  QString status;
  bool busy = false, shown = false;
  auto* poll = new QTimer(&window);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, &window, [&] {
    auto* box = dynamic_cast<TKelAppUpdateCheckBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll->stop();
    shown = box->isVisible();
    status = box->StatusLabel->text();
    busy = box->BusyBar->maximum() == 0 && box->BusyBar->isVisible();
    QTest::mouseClick(box->CancelButton, Qt::LeftButton);
  });
  poll->start();
  window.Action(QStringLiteral("Check for Updates"))->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(status, "Looking for a new version at " + window.UpdateFileURL);
  EXPECT_TRUE(busy);
  // The check ends at once; the user asked for that, so nothing more is said or asked.
  EXPECT_EQ(FPrompt.Texts, QStringList());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A check that could not be made says why, and asks nothing about versions it never learnt.
TEST_F(UpdateDialogsTest, CheckForUpdatesThatFailedSaysSoAndAsksNothing) {
  struct TCase {
    const char* Name;
    QString Source;
    QString Proxy;  // host:port, empty for none
    QString Reason;
  };
  const TCase cases[] = {
      {"NotFound", FServer->Url("/status/404"), {}, "404 Not Found"},
      {"ServerError", FServer->Url("/status/500"), {}, "500 Internal Server Error"},
      {"ProxyRefused", FServer->Url("/data/CorvaneUpdates.txt"), QStringLiteral("127.0.0.1:1"),
       ""},  // nothing listens on port 1
      {"NoUrl", "not a url", {}, "is an invalid source."},
  };
  for (const TCase& c : cases) {
    MainWindow window(Setup());
    TRecordingPrompt prompt(pbYes);
    window.SetPrompt(&prompt);
    window.UpdateFileURL = c.Source;
    window.Core().UpdateProxy.Address = c.Proxy.section(u':', 0, 0);
    if (!c.Proxy.isEmpty()) window.Core().UpdateProxy.Port = c.Proxy.section(u':', 1);
    window.Action(QStringLiteral("Check for Updates"))->trigger();
    ASSERT_EQ(prompt.Texts.size(), 1) << c.Name << ": " << prompt.Texts.join(" | ").toStdString();
    EXPECT_TRUE(prompt.Texts[0].startsWith("The check for updates could not be made: "))
        << c.Name << ": " << prompt.Texts[0].toStdString();
    EXPECT_TRUE(prompt.Texts[0].contains(c.Reason))
        << c.Name << ": " << prompt.Texts[0].toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.Name;
  }
}

// The description of a new version on the tests' HTTPS server, whose installer comes slowly.
QByteArray ServeNewVersion(const TUpdateServer& server, const QString& slow = kSlow) {
  const QByteArray installer = AudioBytes(kSize);
  server.Put("setup.deb", installer);
  server.Put("notes.txt", "Sonarium 3.06\n- Faster browsing\n");
  server.Put("CorvaneUpdates.txt",
             QStringLiteral("[Sonarium]\nVersion=3.06.00\nReadmeFileURL=%1\nDownloadFileURL=%2\n"
                            "SHA256Hash=%3\n")
                 .arg(server.SecureUrl("/data/notes.txt"), server.SecureUrl(slow + "setup.deb"),
                      QString::fromLatin1(
                          QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex()))
                 .toUtf8());
  return installer;
}

TEST_F(UpdateDialogsTest, TheNewVersionIsDownloadedInItsDialogAndHandedOver) {
  const QByteArray installer = ServeNewVersion(*FServer);
  TQtAppUpdateUi ui(nullptr, FYes);
  QStringList opened, handedOver, captions;
  QString notes, transfer, file;
  bool downloadEnabled = false;
  ui.Opener = [&](const QUrl& url) { opened << url.toString(); };
  ui.QuitForInstaller = [&](const QString& path) { handedOver << path; };
  ui.DialogShown = [&](QDialog& dialog) {
    captions << dialog.windowTitle();
    if (auto* box = dynamic_cast<TKelAppUpdateNotifyBox*>(&dialog)) {
      notes = box->ReadmeMemo->toPlainText();
      downloadEnabled = box->DownloadButton->isEnabled();
      Screenshot(*box, "new-version-available.png");
      box->OpenWebPageButton->click();
      box->DownloadButton->click();
    } else if (auto* download = dynamic_cast<TKelAppUpdateDownloadBox*>(&dialog)) {
      WhenTransferring(*download, *download->Panel, [&, download] {
        transfer = download->Panel->TransferLabel->text();
        file = download->Panel->KelFileLabel->text();
        Screenshot(*download, "download-new-version.png");
      });
    }
  };
  TKelAppUpdate checker(FYes, &ui);
  checker.UpdateFileURL = FServer->SecureUrl("/data/CorvaneUpdates.txt");
  checker.UpdatePageURL = QStringLiteral("https://www.sonarium.invalid/corvane/");
  checker.Version = QStringLiteral("3.05.00");
  checker.FileSizeUnit = fsuKiloBytes;
  checker.Web.CaCertificates = FServer->Authority();
  TTestFolder downloads;
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", downloads.Path(QString()).toUtf8());
  QDir().mkpath(downloads.Path(QStringLiteral("Corvane/Sonarium/Downloaded Installations")));
  EXPECT_TRUE(checker.Execute(false));
  qputenv("XDG_DATA_HOME", dataHome);

  EXPECT_EQ(captions, (QStringList{QStringLiteral("New Version Available"),
                                   QStringLiteral("Download New Version")}));
  EXPECT_EQ(notes, QStringLiteral("Sonarium 3.06\n- Faster browsing"));
  EXPECT_TRUE(downloadEnabled);
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.sonarium.invalid/corvane/")});
  EXPECT_EQ(file, QStringLiteral("setup.deb"));
  EXPECT_TRUE(MidTransfer(transfer)) << transfer.toStdString();
  const QString target =
      downloads.Path(QStringLiteral("Corvane/Sonarium/Downloaded Installations/setup.deb"));
  EXPECT_EQ(handedOver, QStringList{target});
  EXPECT_EQ(TTestFolder::Read(target), installer);
  EXPECT_EQ(FYes.Texts,
            QStringList{QStringLiteral("The application will close to start the update.")});
}

TEST_F(UpdateDialogsTest, TheDownloadDialogShowsTheTransferAndCancels) {
  // Ten seconds for the whole installer.
  ServeNewVersion(*FServer, QStringLiteral("/slow/200/"));
  TQtAppUpdateUi ui(nullptr, FYes);
  QStringList handedOver;
  QString transfer, status;
  int bar = 0;
  bool cancelEnabled = false, visible = false;
  TKelAppUpdateDownloadBox* shown = nullptr;
  ui.QuitForInstaller = [&](const QString& path) { handedOver << path; };
  ui.DialogShown = [&](QDialog& dialog) {
    if (auto* box = dynamic_cast<TKelAppUpdateNotifyBox*>(&dialog)) {
      box->DownloadButton->click();
    } else if (auto* download = dynamic_cast<TKelAppUpdateDownloadBox*>(&dialog)) {
      shown = download;
      WhenTransferring(*download, *download->Panel, [&, download] {
        visible = download->isVisible();
        transfer = download->Panel->TransferLabel->text();
        status = download->Panel->StatusLabel->text();
        bar = download->Panel->FileProgressBar->value();
        cancelEnabled = download->CancelButton->isEnabled();
        download->CancelButton->click();
        cancelEnabled = cancelEnabled && !download->CancelButton->isEnabled();
      });
    }
  };
  TKelAppUpdate checker(FYes, &ui);
  checker.UpdateFileURL = FServer->SecureUrl("/data/CorvaneUpdates.txt");
  checker.Version = QStringLiteral("3.05.00");
  checker.FileSizeUnit = fsuKiloBytes;
  checker.Web.CaCertificates = FServer->Authority();
  TTestFolder downloads;
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", downloads.Path(QString()).toUtf8());
  const QString folder =
      downloads.Path(QStringLiteral("Corvane/Sonarium/Downloaded Installations"));
  QDir().mkpath(folder);
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(checker.Execute(false));
  qputenv("XDG_DATA_HOME", dataHome);

  EXPECT_NE(shown, nullptr);
  EXPECT_TRUE(visible);
  EXPECT_TRUE(MidTransfer(transfer)) << transfer.toStdString();
  EXPECT_EQ(status, QStringLiteral("Downloading file"));
  EXPECT_GT(bar, 0);
  EXPECT_TRUE(cancelEnabled);
  // Cancel stopped the transfer, not its end.
  EXPECT_LT(clock.elapsed(), 6000);
  EXPECT_TRUE(handedOver.isEmpty());
  EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_EQ(FYes.Texts, (QStringList{QStringLiteral("Do you want to cancel the download?"),
                                     QStringLiteral("The update was not completed.")}));
}

TEST_F(UpdateDialogsTest, TheWindowRunsTheUpdateOfItsCheckedDataFiles) {
  MainWindow window(Setup());
  window.SetPrompt(&FPrompt);
  EXPECT_TRUE(window.Action(QStringLiteral("Update Data Files"))->isEnabled());
  EXPECT_TRUE(window.Action(QStringLiteral("Check for Updates"))->isEnabled());
  EXPECT_EQ(window.Action(QStringLiteral("Check for Updates"))->shortcut(),
            QKeySequence(Qt::Key_F9));
  // Nothing checked: the run ends at once, without a request.
  for (TCheckItem& item : window.Core().Options.UpdateDataFiles) item.Checked = false;
  window.Action(QStringLiteral("Update Data Files"))->trigger();
  EXPECT_EQ(FPrompt.Texts,
            QStringList{QStringLiteral("The update has been completed successfully. All files are "
                                       "up-to-date.")});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
