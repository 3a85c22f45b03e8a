/*
 * Runs the built command-line tool as a child process against the shared local test server and
 * checks its exit code, standard output and standard error. Each test gets its own home and temp
 * folders, and Start points the XDG folders and TMPDIR at them. update-data reads a list of data
 * files from the data folder and replaces those that changed, while check-update --from fetches a
 * description. Several tests also check that data files stay unchanged on failure and that the
 * temp folder ends empty.
 */
#include "support/TempFiles.h"
#include "support/UpdateServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace {

struct TCliRun {
  int ExitCode = -1;
  QString Out;
  QString Err;
};

class UpdateCliTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { FServer = std::make_unique<TUpdateServer>(); }
  static void TearDownTestSuite() { FServer.reset(); }

  // The tool's data folder under the test's XDG data home, where update-data finds its list and
  // the files it updates.
  QString DataFolder() const { return FHome.Path(QStringLiteral("data/Corvane/Sonarium")); }
  void WriteData(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(DataFolder());
    QFile file(DataFolder() + u'/' + name);
    // An ASSERT in a void helper only returns from the helper, so the test goes on without the
    // file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // Waits up to a minute; if the tool hangs, the expectation fails and whatever output exists is
  // still returned.
  TCliRun Run(const QStringList& arguments) const {
    QProcess cli;
    Start(cli, arguments);
    EXPECT_TRUE(cli.waitForFinished(60000));
    return Finished(cli);
  }
  static TCliRun Finished(QProcess& cli) {
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
  }
  // Only these variables change and the rest of the environment is inherited. The binary's path
  // comes from a macro defined when the tests are built.
  void Start(QProcess& cli, const QStringList& arguments) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), FTemp.Path(QString()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.Path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), FHome.Path(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), FHome.Path(QStringLiteral("state")));
    // Removing the proxy settings keeps plain HTTP requests to the local server from being sent
    // through a proxy.
    env.remove(QStringLiteral("http_proxy"));
    env.remove(QStringLiteral("HTTP_PROXY"));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(SONARIUM_CLI), arguments);
  }
  // Hidden entries count, so any leftover download fails the check.
  bool TempFolderEmpty() const {
    return QDir(FTemp.Path(QString()))
        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  static std::unique_ptr<TUpdateServer> FServer;
  TTestFolder FHome;
  TTestFolder FTemp;
};

std::unique_ptr<TUpdateServer> UpdateCliTest::FServer;

// Each list line holds a name, a tab, then the URL and the local file name joined by |. A changed
// file is replaced, and its previous content is kept beside it with ~ before the extension. The
// success message goes to standard error.
TEST_F(UpdateCliTest, UpdateDataReplacesChangedFilesAndSaysSo) {
  FServer->Put("MP3Genres.def", "Rock\r\nSynthwave\r\n");
  WriteData("MP3Genres.def", "Rock\r\n");
  WriteData("Sonarium.def",
            ("Genres\t" + FServer->Url("/data/MP3Genres.def") + "|MP3Genres.def\r\n").toUtf8());
  const TCliRun run = Run({QStringLiteral("update-data")});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(
      QStringLiteral("The update has been completed successfully. All files are up-to-date.")));
  EXPECT_EQ(TTestFolder::Read(DataFolder() + QStringLiteral("/MP3Genres.def")),
            QByteArray("Rock\r\nSynthwave\r\n"));
  EXPECT_EQ(TTestFolder::Read(DataFolder() + QStringLiteral("/MP3Genres.~def")),
            QByteArray("Rock\r\n"));
}

// With --all both entries are tried even though the first fails, and both names are listed after
// the failure message. The 503 reason text comes out without its escape byte. The HTML page is
// refused as not a data file, so the old file stays and no backup is made.
TEST_F(UpdateCliTest, UpdateDataFailsWhenAFileStaysOutOfDate) {
  FServer->Put("MP3Genres.def",
               "<!DOCTYPE html>\n<html><body>Sign in to the network</body></html>\n");
  WriteData("MP3Genres.def", "Rock\r\n");
  WriteData("Sonarium.def", ("Artists\t" + FServer->Url("/reason/503/%1B%5B2JDown") +
                             "|MP3ArtistExceptions.def\r\n" + "Genres\t" +
                             FServer->Url("/data/MP3Genres.def") + "|MP3Genres.def\r\n")
                                .toUtf8());
  const TCliRun run = Run({QStringLiteral("update-data"), QStringLiteral("--all")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.contains(QStringLiteral("Failed: 503 [2JDown\n"))) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("Failed: not a data file\n")))
      << run.Err.toStdString();
  EXPECT_FALSE(run.Err.contains(u'\x1b'));
  EXPECT_TRUE(run.Err.contains(
      QStringLiteral("The update has not been completed successfully. One or more files may not be "
                     "up-to-date.\nArtists\nGenres\n")))
      << run.Err.toStdString();
  EXPECT_EQ(TTestFolder::Read(DataFolder() + QStringLiteral("/MP3Genres.def")),
            QByteArray("Rock\r\n"));
  EXPECT_FALSE(QFileInfo::exists(DataFolder() + QStringLiteral("/MP3Genres.~def")));
}

// --from takes the description's URL. A version not newer than the tool's prints the no-news line,
// and a newer one prints its version, download and page on one line each, with the escape byte
// removed from the version. Both runs exit with 0.
TEST_F(UpdateCliTest, CheckUpdatePrintsTheNewVersionOrThatThereIsNone) {
  FServer->Put("same.txt", "[Sonarium]\nVersion=0.01.00\n");
  FServer->Put("newer.txt",
               "[Sonarium]\nVersion=9.00.00\x1b[2J\n"
               "DownloadFileURL=https://a.sonarium.invalid/setup.deb\nSHA256Hash=" +
                   QByteArray(64, 'f') + "\nUpdatePageURL=https://a.sonarium.invalid/\n");
  const TCliRun same = Run(
      {QStringLiteral("check-update"), QStringLiteral("--from"), FServer->Url("/data/same.txt")});
  EXPECT_EQ(same.ExitCode, 0) << same.Err.toStdString();
  EXPECT_EQ(same.Out, QStringLiteral("There are no new versions available.\n"));
  const TCliRun newer = Run(
      {QStringLiteral("check-update"), QStringLiteral("--from"), FServer->Url("/data/newer.txt")});
  EXPECT_EQ(newer.ExitCode, 0) << newer.Err.toStdString();
  EXPECT_EQ(newer.Out, QStringLiteral("Version: 9.00.00[2J\n"
                                      "Download: https://a.sonarium.invalid/setup.deb\n"
                                      "Web page: https://a.sonarium.invalid/\n"));
}

// C1 controls (a terminal takes U+009B for an escape) and bidirectional overrides, which turn
// what follows around, are shown nowhere: not in the version, the addresses nor the notes.
TEST_F(UpdateCliTest, CheckUpdatePrintsNoControlOrBidirectionalCharacter) {
  // Each inserted sequence disappears entirely, so the printed version, address and page read as
  // if it had never been there.
  FServer->Put("newer.txt",
               "[Sonarium]\nVersion=9.00.00\xC2\x9B\xE2\x80\xAA\n"
               "DownloadFileURL=https://a.sonarium.invalid/set\xE2\x80\xAEup.deb\n"
               "SHA256Hash=" +
                   QByteArray(64, 'f') +
                   "\nUpdatePageURL=https://a.sonarium.invalid/\xC2\x85\xE2\x81\xA9"
                   "page\n");
  const TCliRun newer = Run(
      {QStringLiteral("check-update"), QStringLiteral("--from"), FServer->Url("/data/newer.txt")});
  EXPECT_EQ(newer.ExitCode, 0) << newer.Err.toStdString();
  EXPECT_EQ(newer.Out, QStringLiteral("Version: 9.00.00\n"
                                      "Download: https://a.sonarium.invalid/setup.deb\n"
                                      "Web page: https://a.sonarium.invalid/page\n"));
}

// A check that could not be made is never reported as "no new versions".
TEST_F(UpdateCliTest, CheckUpdateFailsWithTheReasonWhenNoCheckCouldBeMade) {
  FServer->Put("portal.html", "<!DOCTYPE html>\n<html><body>Sign in</body></html>\n");
  FServer->Put("local-notes.txt", "[Sonarium]\nVersion=9.00.00\nReadmeFileURL=/etc/hostname\n");
  FServer->Put("passwd.txt",
               "[Sonarium]\nVersion=9.00.00\nDownloadFileURL=file:///etc/passwd\n"
               "SHA256Hash=" +
                   QByteArray(64, 'f') + "\n");
  // For the unreachable port, only the URL and its colon are compared; every other reason is given
  // in full.
  const struct {
    QString From;
    QString Reason;
  } cases[] = {
      {QStringLiteral("http://127.0.0.1:1/CorvaneUpdates.txt"),
       "http://127.0.0.1:1/CorvaneUpdates.txt: "},
      {FServer->Url("/status/500"), FServer->Url("/status/500") + ": 500 Internal Server Error"},
      {FServer->Url("/status/404"), FServer->Url("/status/404") + ": 404 Not Found"},
      {FServer->Url("/data/portal.html"),
       FServer->Url("/data/portal.html") + " is not a description file"},
      {QStringLiteral("not a url"), "\"not a url\" is an invalid source."},
      {QStringLiteral("ftp://127.0.0.1/x.txt"), "\"ftp://127.0.0.1/x.txt\" is an invalid source."},
      {QStringLiteral("file:///etc/hostname"), "\"file:///etc/hostname\" is an invalid source."},
      {FServer->Url("/data/local-notes.txt"),
       "the description names /etc/hostname, which is not an https:// address"},
      {FServer->Url("/data/passwd.txt"),
       "the description names file:///etc/passwd, which is not an https:// address"},
  };
  // Each failure exits with 1, prints nothing to standard output and exactly one line to standard
  // error, so a failed check cannot be read as no news.
  for (const auto& c : cases) {
    const TCliRun run = Run({QStringLiteral("check-update"), QStringLiteral("--from"), c.From});
    EXPECT_EQ(run.ExitCode, 1) << c.From.toStdString();
    EXPECT_EQ(run.Out, QString()) << c.From.toStdString();
    EXPECT_TRUE(run.Err.startsWith(
        QStringLiteral("sonarium-cli: The check for updates could not be made: ") + c.Reason))
        << run.Err.toStdString();
    EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
  }
}

// Ctrl+C stops the transfer under way as Cancel does: the command says so, and neither a
// changed data file nor a partial download stays behind.
TEST_F(UpdateCliTest, CtrlCStopsTheTransferAndLeavesNothingBehind) {
  // The remote file differs from the local one, so a finished transfer would change it; the data
  // file checks below show none did.
  FServer->Put("MP3Genres.def", "Rock\r\nPop\r\n" + QByteArray(100000, '#'));
  WriteData("MP3Genres.def", "Rock\r\n");
  WriteData("Sonarium.def",
            ("Genres\t" + FServer->Url("/slow/500/MP3Genres.def") + "|MP3Genres.def\r\n").toUtf8());
  // In both cases the expected message shows the transfer was stopped, not finished or failed on
  // its own.
  const struct {
    QStringList Arguments;
    QString Request;
    QString Err;
  } cases[] = {
      {{QStringLiteral("update-data"), QStringLiteral("--all")},
       QStringLiteral("GET\t/slow/500/MP3Genres.def"),
       QStringLiteral("sonarium-cli: The update was not completed.\n")},
      {{QStringLiteral("check-update"), QStringLiteral("--from"), FServer->Url("/hang/x.txt")},
       QStringLiteral("GET\t/hang/x.txt"),
       QStringLiteral("sonarium-cli: The check for updates could not be made: ") +
           FServer->Url("/hang/x.txt") + QStringLiteral(": the request was cancelled\n")},
  };
  for (const auto& c : cases) {
    // Drops requests from the previous case so the wait below sees only this run's.
    FServer->TakeRequests();
    QProcess cli;
    Start(cli, c.Arguments);
    QElapsedTimer clock;
    clock.start();
    QStringList requests;
    // Polls the server's request log every 50 ms for up to 20 s, so SIGINT is sent only once the
    // tool's request has reached the server.
    while (requests.filter(c.Request).isEmpty() && clock.elapsed() < 20000) {
      QThread::msleep(50);
      requests += FServer->TakeRequests();
    }
    ASSERT_FALSE(requests.filter(c.Request).isEmpty()) << requests.join(" | ").toStdString();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    // A normal exit with code 1, rather than death by the signal, shows the tool handles SIGINT
    // and ends the way Cancel does.
    ASSERT_TRUE(cli.waitForFinished(10000)) << c.Request.toStdString();
    const TCliRun run = Finished(cli);
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.ExitCode, 1) << c.Request.toStdString();
    EXPECT_TRUE(run.Err.endsWith(c.Err)) << run.Err.toStdString();
    // The data file is checked after both cases, so the interrupted update-data run must not have
    // replaced it.
    EXPECT_EQ(TTestFolder::Read(DataFolder() + QStringLiteral("/MP3Genres.def")),
              QByteArray("Rock\r\n"));
    EXPECT_TRUE(TempFolderEmpty());
  }
}

}  // namespace
