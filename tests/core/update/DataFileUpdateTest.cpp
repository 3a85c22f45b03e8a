/*
 * Drives TDataFileUpdate against a TUpdateServer shared by the whole suite and a temporary data
 * folder holding two small data files. Each test writes the updatable-files list through List.
 * Each line pairs a caption with a URL or local path and, after "|", an optional local file name.
 * The test then calls UpdateDataFiles and checks the result code, the recorded statuses and prompt
 * texts, the data file, its ~def backup and the tmp folder. TRecordingView keeps the progress the
 * run reports and lets a test act in the middle of a run through OnChange. TRecordingPrompt
 * answers Yes and records every message. SetUp clears the server's request log and rewrites the
 * data files, so requests and content from one test do not reach the next.
 */
#include "update/DataFileUpdate.h"

#include "catalogue/DataFiles.h"
#include "prompts/UserPrompt.h"

#include "support/TempFiles.h"
#include "support/UpdateServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Both messages are compared as exact strings; on failure the tests expect "\n" plus the caption
// of each failed entry after kFailure.
const QString kSuccess =
    QStringLiteral("The update has been completed successfully. All files are up-to-date.");
const QString kFailure = QStringLiteral(
    "The update has not been completed successfully. One or more files may not be up-to-date.");

// Keeps every status the run shows, and lets a test step in while it runs.
class TRecordingView : public ITransferView {
 public:
  // Only a status that differs from the last one is kept, so progress updates that repeat a status
  // add nothing; a status counted twice therefore came back after some other status in between.
  // OnChange runs after recording, so a test sees the fields as already logged.
  void FieldsChanged(const TTransferFields& fields) override {
    if (Statuses.isEmpty() || Statuses.last() != fields.Status) Statuses << fields.Status;
    if (Transfers.isEmpty() || Transfers.last() != fields.Transfer) Transfers << fields.Transfer;
    if (OnChange) OnChange(fields);
  }
  void CloseView() override { Closed = true; }
  QStringList Statuses;
  QStringList Transfers;
  bool Closed = false;
  std::function<void(const TTransferFields&)> OnChange;
};

class DataFileUpdateTest : public testing::Test {
 protected:
  // One server lives from before the first test to after the last, and every test of the suite
  // shares it.
  static void SetUpTestSuite() { FServer = std::make_unique<TUpdateServer>(); }
  static void TearDownTestSuite() { FServer.reset(); }

  void SetUp() override {
    // Drops requests logged by earlier tests, so later TakeRequests calls see only this test's
    // traffic.
    FServer->TakeRequests();
    // The run needs this tmp folder; the test for an error that ends the run points TempFolder at
    // a missing folder instead.
    QDir().mkpath(FData.Path(QStringLiteral("tmp")));
    FFiles.MP3GenresKelFlatFile.FileName = FData.Write("MP3Genres.def", "Rock\r\nPop\r\n");
    FFiles.MP3ArtistExceptionsKelFlatFile.FileName =
        FData.Write("MP3ArtistExceptions.def", "AC/DC\r\n");
    FFiles.MP3GenresKelFlatFile.Initialize();
    FFiles.MP3ArtistExceptionsKelFlatFile.Initialize();
  }

  // The updatable-files list with these "name<tab>source|file" lines; every one checked.
  QList<TCheckItem> List(const QStringList& lines) {
    // The lines are joined with CRLF like the other data files and reloaded, and each key the list
    // file yields becomes one checked item; an empty list gives no items.
    FFiles.UpdateDataFilesKelFlatFile.FileName =
        FData.Write("Sonarium.def", lines.join(QStringLiteral("\r\n")).toUtf8());
    FFiles.UpdateDataFilesKelFlatFile.Initialize();
    QList<TCheckItem> items;
    for (const QString& key : FFiles.UpdateDataFilesKelFlatFile.StringList())
      items << TCheckItem{key, true};
    return items;
  }

  std::unique_ptr<TDataFileUpdate> Update(TWebSettings web = {}) {
    // Targets the data folder's root and uses tmp under it, with default web settings unless a
    // test passes limits, a proxy or certificates.
    auto update = std::make_unique<TDataFileUpdate>(FFiles, FData.Path(QString()), FPrompt, &FView,
                                                    std::move(web));
    update->TempFolder = FData.Path(QStringLiteral("tmp"));
    return update;
  }
  QString Local(const QString& name) const { return FData.Path(name); }
  bool TempFolderEmpty() const {
    // Hidden entries count too, so a leftover partial file of any name makes this false.
    return QDir(FData.Path(QStringLiteral("tmp")))
        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  // A key put into memory only, which a reload from the file drops.
  void MarkGenresInMemory() {
    FFiles.MP3GenresKelFlatFile.AddVolatileData(QStringLiteral("Only In Memory"), QString(), true);
  }
  bool GenresReloaded() const {
    // True once the in-memory key is gone, which only a reload of MP3Genres.def from disk does.
    return FFiles.MP3GenresKelFlatFile.IndexOfKey(QStringLiteral("Only In Memory")) < 0;
  }

  static std::unique_ptr<TUpdateServer> FServer;
  TTestFolder FData;
  TDataFiles FFiles;
  TRecordingPrompt FPrompt{pbYes};
  TRecordingView FView;
};

std::unique_ptr<TUpdateServer> DataFileUpdateTest::FServer;

TEST_F(DataFileUpdateTest, NoCheckedFilesEndsAtOnceWithSuccess) {
  // A single entry unchecked before the run: no request may reach the server and the run still
  // reports success.
  QList<TCheckItem> items = List({QStringLiteral("Genres\t") + FServer->Url("/data/g.def")});
  items[0].Checked = false;
  EXPECT_EQ(Update()->UpdateDataFiles(items), TDataFileUpdate::rrUpToDate);
  EXPECT_EQ(FPrompt.Texts, QStringList{kSuccess});
  EXPECT_TRUE(FServer->TakeRequests().isEmpty());
}

TEST_F(DataFileUpdateTest, SizeIsTheAnnouncedLengthElseTheLocalFileElseFourMegabytes) {
  FServer->Put("sized.def", QByteArray(3000, 'x'));
  FServer->Put("MP3Genres.def", QByteArray(5000, 'x'));
  FServer->Put("unknown.def", QByteArray(10, 'x'));
  auto update = Update();
  // An empty list, so each run below fetches nothing and serves only as a window in which
  // GetRemoteFileSize is called.
  List({});
  EXPECT_EQ(update->UpdateDataFiles({}), TDataFileUpdate::rrUpToDate);
  // Outside a run the size is never asked for; inside, each kind gives its own answer.
  const struct {
    QString Source;
    qint64 Size;
  } cases[] = {
      {FServer->Url("/data/sized.def"), 3000},
      {FServer->Url("/nolength/MP3Genres.def"), QFileInfo(Local("MP3Genres.def")).size()},
      {FServer->Url("/nolength/unknown.def"), 4194304},
      {FServer->Url("/status/404"), 0},
      {Local("MP3ArtistExceptions.def"), QFileInfo(Local("MP3ArtistExceptions.def")).size()},
      {Local("missing.def"), 0},
  };
  for (const auto& c : cases) {
    qint64 size = -1;
    bool asked = false;
    // Asks once per case, on the first update that has Cancel enabled, meaning the run is under
    // way; asked stops later updates from asking again.
    FView.OnChange = [&](const TTransferFields& fields) {
      if (!fields.CancelEnabled || asked) return;
      asked = true;
      size = update->GetRemoteFileSize(c.Source);
    };
    update->UpdateDataFiles({});
    EXPECT_EQ(size, c.Size) << c.Source.toStdString();
  }
}

TEST_F(DataFileUpdateTest, AnIdenticalFileIsLeftAlone) {
  // The server holds the very bytes on disk, so nothing should be replaced, backed up or reloaded.
  FServer->Put("MP3Genres.def", TTestFolder::Read(Local("MP3Genres.def")));
  MarkGenresInMemory();
  const auto items = List({"Genres\t" + FServer->Url("/data/MP3Genres.def") + "|MP3Genres.def"});
  EXPECT_EQ(Update()->UpdateDataFiles(items), TDataFileUpdate::rrUpToDate);
  EXPECT_EQ(FPrompt.Texts, QStringList{kSuccess});
  EXPECT_FALSE(QFileInfo::exists(Local("MP3Genres.~def")));
  EXPECT_FALSE(GenresReloaded());
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(DataFileUpdateTest, AChangedFileIsReplacedWithABackupAndReloaded) {
  const QByteArray old = TTestFolder::Read(Local("MP3Genres.def"));
  FServer->Put("MP3Genres.def", "Rock\r\nPop\r\nDarkwave\r\n");
  MarkGenresInMemory();
  const auto items = List({"Genres\t" + FServer->Url("/data/MP3Genres.def") + "|MP3Genres.def"});
  EXPECT_EQ(Update()->UpdateDataFiles(items), TDataFileUpdate::rrUpToDate);
  EXPECT_EQ(FPrompt.Texts, QStringList{kSuccess});
  EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), QByteArray("Rock\r\nPop\r\nDarkwave\r\n"));
  // The replaced file keeps its old bytes under the same name with ~def as its extension.
  EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.~def")), old);
  EXPECT_TRUE(GenresReloaded());
  EXPECT_GE(FFiles.MP3GenresKelFlatFile.IndexOfKey(QStringLiteral("Darkwave")), 0);
  EXPECT_TRUE(TempFolderEmpty());
  // A reload shows as "Converting file", then "-" as the last status.
  EXPECT_EQ(FView.Statuses.mid(FView.Statuses.size() - 2),
            (QStringList{QStringLiteral("Converting file"), QStringLiteral("-")}));
}

TEST_F(DataFileUpdateTest, AnEntryWithoutAFileNameIsFetchedButNeverReloaded) {
  FServer->Put("MP3Genres.def", "Rock\r\nShoegaze\r\n");
  MarkGenresInMemory();
  // No "|file" part: the download still lands in MP3Genres.def, but the loaded list is not
  // reloaded.
  const auto items = List({"Genres\t" + FServer->Url("/data/MP3Genres.def")});
  EXPECT_EQ(Update()->UpdateDataFiles(items), TDataFileUpdate::rrUpToDate);
  EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), QByteArray("Rock\r\nShoegaze\r\n"));
  EXPECT_FALSE(GenresReloaded());
}

TEST_F(DataFileUpdateTest, HttpFailuresShowTheStatusAndListTheFile) {
  FServer->Put("MP3ArtistExceptions.def", "new\r\n");
  const QByteArray old = TTestFolder::Read(Local("MP3ArtistExceptions.def"));
  // The second is refused before the download, the first only by the download itself; the
  // message lists them in the list's order.
  const auto items =
      List({"Artist Exceptions\t" + FServer->Url("/gone/MP3ArtistExceptions.def") +
                "|MP3ArtistExceptions.def",
            "Zed Exceptions\t" + FServer->Url("/status/404") + "|MP3ArtistExceptions.def"});
  EXPECT_EQ(Update()->UpdateDataFiles(items), TDataFileUpdate::rrFailed);
  // Two separate 404 statuses: because only consecutive repeats are merged, each entry's failure
  // shows up on its own.
  EXPECT_EQ(FView.Statuses.count(QStringLiteral("Failed: 404 Not Found")), 2);
  EXPECT_EQ(FPrompt.Texts, QStringList{kFailure + "\nArtist Exceptions\nZed Exceptions"});
  EXPECT_EQ(TTestFolder::Read(Local("MP3ArtistExceptions.def")), old);
  EXPECT_FALSE(QFileInfo::exists(Local("MP3ArtistExceptions.~def")));
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(DataFileUpdateTest, FiveRedirectsAreFollowedAndASixthIsRefused) {
  FServer->Put("MP3Genres.def", "Redirected\r\n");
  for (const int hops : {5, 6}) {
    FPrompt.Texts.clear();
    // Resets the local file each round, so the second round does not start from the first round's
    // result.
    FData.Write("MP3Genres.def", "Rock\r\n");
    const auto items =
        List({QStringLiteral("Genres\t") +
              FServer->Url(QStringLiteral("/redirect/%1/data/MP3Genres.def").arg(hops)) +
              "|MP3Genres.def"});
    const auto result = Update()->UpdateDataFiles(items);
    if (hops == 5) {
      EXPECT_EQ(result, TDataFileUpdate::rrUpToDate) << FView.Statuses.join(" | ").toStdString();
      EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), QByteArray("Redirected\r\n"));
    } else {
      EXPECT_EQ(result, TDataFileUpdate::rrFailed);
      EXPECT_EQ(FPrompt.Texts, QStringList{kFailure + "\nGenres"});
      EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), QByteArray("Rock\r\n"));
    }
  }
}

// A slow or silent server holds a run no longer than its limits; the file it should have sent
// stays as it was and is listed.
TEST_F(DataFileUpdateTest, ASlowServerIsGivenUpWithinItsLimits) {
  // The body is about 218 bytes, so a trickling server needs well over the limits below to finish.
  FServer->Put("MP3Genres.def", "Rock\r\nTrickle\r\n" + QByteArray(200, '#'));
  const QByteArray old = TTestFolder::Read(Local("MP3Genres.def"));
  const struct {
    const char* Path;
    std::function<void(TWebSettings&)> Limit;
    const char* Status;
    int LimitMs;
  } cases[] = {
      {"/hang/MP3Genres.def", [](TWebSettings& w) { w.TimeoutMs = 1000; },
       "Failed: the server sent nothing for 1 s", 1000},
      {"/trickle/50/MP3Genres.def",
       [](TWebSettings& w) {
         // After a second of grace, the rate must stay at or above 1,024 B/s.
         w.RateGraceMs = 1000;
         w.MinBytesPerSecond = 1024;
       },
       "Failed: the transfer was slower than 1,024 B/s", 1000},
      {"/trickle/50/MP3Genres.def", [](TWebSettings& w) { w.DeadlineMs = 2000; },
       "Failed: the transfer took longer than 2 s", 2000},
  };
  for (const auto& c : cases) {
    FView.Statuses.clear();
    FPrompt.Texts.clear();
    TWebSettings web;
    c.Limit(web);
    const auto items = List({"Genres\t" + FServer->Url(c.Path) + "|MP3Genres.def"});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Update(web)->UpdateDataFiles(items), TDataFileUpdate::rrFailed) << c.Status;
    // Each case must end within its limit plus 2.5 s of slack for setup and cleanup, not after the
    // whole body has trickled.
    EXPECT_LT(clock.elapsed(), c.LimitMs + 2500) << c.Status;
    EXPECT_TRUE(FView.Statuses.contains(QString::fromLatin1(c.Status)))
        << FView.Statuses.join(" | ").toStdString();
    EXPECT_EQ(FPrompt.Texts, QStringList{kFailure + "\nGenres"});
    EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), old);
    EXPECT_TRUE(TempFolderEmpty());
  }
}

struct TBodyCase {
  const char* Name;
  QByteArray Body;
  // Index 0 of an empty string is the terminating zero, which the test uses to tell accepted
  // bodies apart.
  const char* Status;  // empty when the body is taken
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TBodyCase& c, std::ostream* os) { *os << c.Name; }

class DataFileContentTest : public DataFileUpdateTest,
                            public testing::WithParamInterface<TBodyCase> {};

// Whatever answers in place of the source (a captive portal, a broken server) replaces a data
// file only when it reads as one.
TEST_P(DataFileContentTest, OnlyADataFileReplacesADataFile) {
  const TBodyCase& c = GetParam();
  const QByteArray old = TTestFolder::Read(Local("MP3Genres.def"));
  FServer->Put("MP3Genres.def", c.Body);
  MarkGenresInMemory();
  // Each body is tried with and without an announced length, since the run may buffer differently
  // in each case.
  for (const char* path : {"/data/MP3Genres.def", "/nolength/MP3Genres.def"}) {
    FView.Statuses.clear();
    FPrompt.Texts.clear();
    const auto items =
        List({"Genres\t" + FServer->Url(QString::fromLatin1(path)) + "|MP3Genres.def"});
    const auto result = Update()->UpdateDataFiles(items);
    // An accepted body is checked on the first path only: the return ends the test there, because
    // the file now holds that body.
    if (c.Status[0] == 0) {
      EXPECT_EQ(result, TDataFileUpdate::rrUpToDate) << path;
      EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), c.Body) << path;
      EXPECT_TRUE(GenresReloaded());
      return;
    }
    EXPECT_EQ(result, TDataFileUpdate::rrFailed) << path;
    EXPECT_TRUE(FView.Statuses.contains(QString::fromLatin1(c.Status)))
        << path << ": " << FView.Statuses.join(" | ").toStdString();
    EXPECT_EQ(FPrompt.Texts, QStringList{kFailure + "\nGenres"}) << path;
    EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), old) << path;
    EXPECT_FALSE(QFileInfo::exists(Local("MP3Genres.~def"))) << path;
    EXPECT_FALSE(GenresReloaded()) << path;
    EXPECT_TRUE(TempFolderEmpty()) << path;
  }
}

// The name generator uses each case's Name, so a failure names the body that caused it.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DataFileContentTest,
    testing::Values(
        TBodyCase{"CaptivePortal",
                  "<!DOCTYPE html>\n<html><head><title>Sign in</title></head></html>\n",
                  "Failed: not a data file"},
        TBodyCase{"MarkupAfterBlankLines", "\r\n  \r\n<?xml version=\"1.0\"?><genres/>",
                  "Failed: not a data file"},
        TBodyCase{"Empty", "", "Failed: the file is empty"},
        TBodyCase{"BlankLines", "\r\n  \r\n\t\r\n\n", "Failed: the file is empty"},
        TBodyCase{"NulBytes", QByteArray("Rock\r\nP\0p\r\n", 11), "Failed: not a data file"},
        TBodyCase{"Utf16", QByteArray("\xFF\xFER\0o\0c\0k\0", 10), "Failed: not a data file"},
        TBodyCase{"EscapeSequence", "Rock\r\n\x1b[2JPop\r\n", "Failed: not a data file"},
        TBodyCase{"NoEntry", "# nothing but a comment\r\n\r\n", "Failed: not a data file"},
        TBodyCase{"Utf8", "Rock\r\nK\xC3\xB6lsch Pop\r\n", ""},
        TBodyCase{"AnsiCodePage", "Rock\r\nK\xF6lsch Pop\tPop\r\n", ""}),
    [](const testing::TestParamInfo<TBodyCase>& info) { return std::string(info.param.Name); });

TEST_F(DataFileUpdateTest, TheProxyOfTheOptionsCarriesEveryRequest) {
  FServer->Put("MP3Genres.def", "Proxied\r\n");
  TWebSettings web;
  web.ProxyAddress = QStringLiteral("127.0.0.1");
  // Proxy and server are the same local port, so only a request sent through the proxy reaches it.
  web.ProxyPort = QString::number(FServer->HttpPort());
  // A host that never resolves: only the proxy can answer for it.
  const auto items =
      List({"Genres\thttp://data.sonarium.invalid/data/MP3Genres.def|MP3Genres.def"});
  EXPECT_EQ(Update(web)->UpdateDataFiles(items), TDataFileUpdate::rrUpToDate);
  EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), QByteArray("Proxied\r\n"));
  const QStringList requests = FServer->TakeRequests();
  // Exactly two requests reach the server for the one entry, and the third tab field of each log
  // line reads 1.
  ASSERT_EQ(requests.size(), 2);
  for (const QString& line : requests) EXPECT_EQ(line.split(u'\t').value(2), QStringLiteral("1"));
  EXPECT_TRUE(
      FView.Statuses.contains(QStringLiteral("Downloading file using proxy server (127.0.0.1:%1)")
                                  .arg(FServer->HttpPort())));
}

TEST_F(DataFileUpdateTest, PlainAndSecureRequestsCarryTheirHeaders) {
  FServer->Put("MP3Genres.def", "Secure\r\n");
  FServer->Put("MP3ArtistExceptions.def", "Plain\r\n");
  TWebSettings web;
  // The server's own authority is trusted here, so both secure and plain fetches succeed.
  web.CaCertificates = FServer->Authority();
  const auto items = List(
      {"Genres\t" + FServer->SecureUrl("/data/MP3Genres.def") + "|MP3Genres.def",
       "Artists\t" + FServer->Url("/data/MP3ArtistExceptions.def") + "|MP3ArtistExceptions.def"});
  EXPECT_EQ(Update(web)->UpdateDataFiles(items), TDataFileUpdate::rrUpToDate);
  EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), QByteArray("Secure\r\n"));
  const QStringList requests = FServer->TakeRequests();
  // Two requests per entry. Field 3 holds the user-agent string, field 4 the accepted types, and
  // field 5 "no-cache" on plain requests only.
  ASSERT_EQ(requests.size(), 4);
  for (const QString& line : requests) {
    const QStringList f = line.split(u'\t');
    const bool secure = f[1].endsWith(QStringLiteral("MP3Genres.def"));
    EXPECT_EQ(f[3], secure ? QStringLiteral("Mozilla/4.0")
                           : QStringLiteral("Mozilla/4.0 (compatible; ICS)"))
        << line.toStdString();
    EXPECT_EQ(f[4], QStringLiteral("*/*"));
    EXPECT_EQ(f[5], secure ? QString() : QStringLiteral("no-cache")) << line.toStdString();
  }
}

TEST_F(DataFileUpdateTest, AnUntrustedOrMisnamedCertificateFailsWithItsReason) {
  FServer->Put("MP3Genres.def", "Secure\r\n");
  const QByteArray old = TTestFolder::Read(Local("MP3Genres.def"));
  const struct {
    QString Source;
    bool Trusted;
  } cases[] = {
      {FServer->SecureUrl("/data/MP3Genres.def"), false},
      {FServer->SecureUrl("/data/MP3Genres.def", QStringLiteral("localhost")), true},
  };
  for (const auto& c : cases) {
    FView.Statuses.clear();
    FPrompt.Texts.clear();
    TWebSettings web;
    if (c.Trusted) web.CaCertificates = FServer->Authority();
    const auto items = List({"Genres\t" + c.Source + "|MP3Genres.def"});
    // Each case must fail exactly once, on the certificate for the untrusted one and on the host
    // name for the misnamed one.
    EXPECT_EQ(Update(web)->UpdateDataFiles(items), TDataFileUpdate::rrFailed)
        << c.Source.toStdString();
    const QStringList failures = FView.Statuses.filter(QStringLiteral("Failed: "));
    ASSERT_EQ(failures.size(), 1) << FView.Statuses.join(" | ").toStdString();
    EXPECT_TRUE(failures[0].contains(c.Trusted ? QStringLiteral("host name")
                                               : QStringLiteral("certificate")))
        << failures[0].toStdString();
    EXPECT_EQ(FPrompt.Texts, QStringList{kFailure + "\nGenres"});
    EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), old);
  }
}

TEST_F(DataFileUpdateTest, CancelDuringALocalCopyDropsThePartialFile) {
  TTestFolder share;
  const QString source = share.Write("MP3Genres.def", QByteArray(200000, 'g'));
  const QByteArray old = TTestFolder::Read(Local("MP3Genres.def"));
  const auto items = List({"Genres\t" + source + "|MP3Genres.def"});
  auto update = Update();
  qint64 copiedAtCancel = 0;
  FView.OnChange = [&](const TTransferFields& fields) {
    // Cancels at the first progress update that reaches 32 KB; the prompt's Yes answers the
    // confirmation question that follows.
    if (fields.CancelEnabled && fields.FilePosition >= 32768) {
      copiedAtCancel = fields.FilePosition;
      update->CancelButtonClick();
    }
  };
  EXPECT_EQ(update->UpdateDataFiles(items), TDataFileUpdate::rrCancelled);
  // The first position at or past 32768 is exactly 32768, so progress steps land on that boundary.
  EXPECT_EQ(copiedAtCancel, 32768);
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_TRUE(FView.Closed);
  EXPECT_EQ(FPrompt.Texts, (QStringList{QStringLiteral("Do you want to cancel the download?"),
                                        QStringLiteral("The update was not completed.")}));
  EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), old);
}

TEST_F(DataFileUpdateTest, ALocalSourceIsCopiedWithProgress) {
  TTestFolder share;
  const QByteArray fresh(70000, 'n');
  const QString source = share.Write("MP3Genres.def", fresh);
  const auto items = List({"Genres\t" + source + "|MP3Genres.def"});
  EXPECT_EQ(Update()->UpdateDataFiles(items), TDataFileUpdate::rrUpToDate);
  EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), fresh);
  // 70,000 bytes show as 68 KB, and 16,384 of 70,000 is 23.4 %, shown as 23%.
  EXPECT_TRUE(FView.Transfers.contains(QStringLiteral("16 KB of 68 KB (23%)")))
      << FView.Transfers.join(" | ").toStdString();
  EXPECT_TRUE(FView.Transfers.contains(QStringLiteral("68 KB of 68 KB (100%)")));
}

TEST_F(DataFileUpdateTest, AFileAboveTheLimitIsRefusedWhetherItsLengthIsAnnouncedOrNot) {
  FServer->Put("MP3Genres.def", QByteArray(300000, 'b'));
  for (const char* path : {"/data/MP3Genres.def", "/nolength/MP3Genres.def"}) {
    FView.Statuses.clear();
    const auto items =
        List({"Genres\t" + FServer->Url(QString::fromLatin1(path)) + "|MP3Genres.def"});
    auto update = Update();
    // 300,000 bytes against a 100,000 B limit must fail both when the length is announced and when
    // it only shows up as the body arrives.
    update->MaxFileSize = 100000;
    EXPECT_EQ(update->UpdateDataFiles(items), TDataFileUpdate::rrFailed) << path;
    EXPECT_TRUE(
        FView.Statuses.contains(QStringLiteral("Failed: the file is larger than 100,000 B")))
        << FView.Statuses.join(" | ").toStdString();
    EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), QByteArray("Rock\r\nPop\r\n"));
    EXPECT_TRUE(TempFolderEmpty());
  }
}

TEST_F(DataFileUpdateTest, AnErrorThatEndsTheRunIsReportedAndStopsEverything) {
  FServer->Put("MP3Genres.def", "Anything\r\n");
  const auto items = List({"Genres\t" + FServer->Url("/data/MP3Genres.def") + "|MP3Genres.def"});
  auto update = Update();
  // A missing temp folder ends the whole run: one message, Cancel disabled, data file untouched.
  update->TempFolder = FData.Path(QStringLiteral("no such folder"));
  EXPECT_EQ(update->UpdateDataFiles(items), TDataFileUpdate::rrFailed);
  ASSERT_EQ(FPrompt.Texts.size(), 1);
  EXPECT_TRUE(FPrompt.Texts[0].startsWith(QStringLiteral("Cannot create a temporary file in ")))
      << FPrompt.Texts[0].toStdString();
  EXPECT_FALSE(update->Fields().CancelEnabled);
  EXPECT_EQ(TTestFolder::Read(Local("MP3Genres.def")), QByteArray("Rock\r\nPop\r\n"));
}

TEST_F(DataFileUpdateTest, AnInvalidSourceIsReportedAndListed) {
  FServer->Put("x.def", "x");
  const QString query = FServer->Url("/data/x.def?name=x");
  const auto items =
      List({"Genres\tftp://data.example.org/MP3Genres.def|MP3Genres.def", "Other\t" + query});
  EXPECT_EQ(Update()->UpdateDataFiles(items), TDataFileUpdate::rrFailed);
  EXPECT_EQ(
      FPrompt.Texts,
      (QStringList{QStringLiteral("\"ftp://data.example.org/MP3Genres.def\" is an invalid source."),
                   '"' + query + QStringLiteral("\" is an invalid source."),
                   kFailure + "\nGenres\nOther"}));
}

}  // namespace
