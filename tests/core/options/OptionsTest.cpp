/*
 * Covers several option-handling routines. Proxy text is parsed from server strings and from the
 * http_proxy environment variable. Check-mark lists are turned to text and back. Option values
 * take first-start defaults from an empty settings store and survive a save and reload. A stored
 * naming mode the code does not know is reported and replaced by the default.
 */
#include "options/CheckLists.h"
#include "options/OptionValues.h"
#include "options/Proxy.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

// Each text is parsed for the "http" scheme. An entry for that scheme wins, matched regardless of
// case, with entries split by ";" or blanks. Text with no such entry is taken whole, so
// "https=gw:8443" gives the address "https=gw". A missing port gives 80 and one that does not
// parse gives 0.
TEST(Proxy, ServerTextExamples) {
  const struct {
    const char* text;
    const char* address;
    int port;
  } cases[] = {{"gateway:3128", "gateway", 3128},
               {"http=gw:8080;https=gw:8443", "gw", 8080},
               {"https=gw:8443", "https=gw", 8443},
               {"gw", "", 80},
               {"HTTP=gw:81 https=x:1", "gw", 81},
               {"gw:port", "gw", 0}};
  for (const auto& c : cases) {
    const TSystemProxy proxy = ProxyFromServerText(c.text, "http");
    EXPECT_EQ(proxy.Address, QString(c.address)) << c.text;
    EXPECT_EQ(proxy.Port, c.port) << c.text;
  }
  // With no entry for "gopher", the http entry is used.
  EXPECT_EQ(ProxyFromServerText("ftp=f:21;http=h:8", "gopher").Address, QStringLiteral("h"));
}

// The http_proxy variable, in URL form or in server-text form, gives the same address and port as
// the parser, with the proxy on. With both spellings unset the proxy is off, with port 80.
TEST(Proxy, TheEnvironmentGivesTheSameAnswers) {
  const QByteArray old = qgetenv("http_proxy");
  qputenv("http_proxy", "http://gateway:3128/");
  EXPECT_EQ(SystemProxy(), (TSystemProxy{true, "gateway", 3128}));
  qputenv("http_proxy", "http=gw:8080;https=gw:8443");
  EXPECT_EQ(SystemProxy(), (TSystemProxy{true, "gw", 8080}));
  // Both spellings are cleared and restored at the end, so the result does not depend on the
  // environment the test starts in.
  qunsetenv("http_proxy");
  const QByteArray upper = qgetenv("HTTP_PROXY");
  qunsetenv("HTTP_PROXY");
  EXPECT_EQ(SystemProxy(), (TSystemProxy{false, "", 80}));
  if (!old.isEmpty()) qputenv("http_proxy", old);
  if (!upper.isEmpty()) qputenv("HTTP_PROXY", upper);
}

// A leading √ marks an item as checked. The trailing newline yields an empty unchecked item.
// Writing joins items without a final newline, and a √ that is not at the start stays part of the
// text.
TEST(StringListEditor, CheckMarksBothWays) {
  const QList<TCheckItem> items = TextToCheckItems(QString::fromUtf8("√Rock\nPop\n"));
  EXPECT_EQ(items, QList<TCheckItem>({{"Rock", true}, {"Pop", false}, {"", false}}));
  EXPECT_EQ(CheckItemsToText({{"Rock", true}, {"Pop", false}}), QString::fromUtf8("√Rock\nPop"));
  EXPECT_EQ(TextToCheckItems(QString::fromUtf8("x√y")), QList<TCheckItem>({{QString::fromUtf8("x√y"), false}}));
}

// An empty store and a genre file give the first-start defaults. Changed values, saved and loaded
// into a new object, must come back the same.
TEST(OptionValues, FirstStartAndRoundTrip) {
  TTestFolder folder;
  const QString genres = folder.Write("MP3Genres.def", "Rock\r\nAcid Jazz\r\nPop\r\n");
  TKelRegistryEnhanced store(folder.Path("settings"));
  store.Key = "Software\\Corvane\\Sonarium";
  TOptionValues options;
  options.Load(store);
  // The genres come sorted and all checked from a file with CRLF lines. The named data files
  // become update items, also sorted and checked.
  options.LoadCheckLists(store, genres, {"Genres", "Artist Exceptions"});
  EXPECT_TRUE(options.Recursive);
  EXPECT_TRUE(options.PromptBeforeOverwritingFiles);
  EXPECT_EQ(options.RecentlyUsedFileList, 5);
  EXPECT_EQ(options.MaxSearchDepth, 8);
  EXPECT_EQ(options.MP3GainDefaultVolume, 89);
  EXPECT_EQ(options.MP3NameComputing, nmMixed);
  EXPECT_EQ(options.Suffixes, FirstStartSuffixes());
  EXPECT_EQ(options.Genres, QList<TCheckItem>({{"Acid Jazz", true}, {"Pop", true}, {"Rock", true}}));
  EXPECT_EQ(options.UpdateDataFiles, QList<TCheckItem>({{"Artist Exceptions", true}, {"Genres", true}}));

  options.MaxSearchDepth = 3;
  options.MP3NameComputing = nmCompact;
  // After sorting, index 1 is "Pop".
  options.Genres[1].Checked = false;
  options.Save(store);
  options.SaveCheckLists(store);
  TOptionValues again;
  again.Load(store);
  // No data-file names are passed here, so the update list that matches must come from the store.
  again.LoadCheckLists(store, genres, {});
  EXPECT_EQ(again.MaxSearchDepth, 3);
  EXPECT_EQ(again.MP3NameComputing, nmCompact);
  EXPECT_EQ(again.Genres, options.Genres);
  EXPECT_EQ(again.UpdateDataFiles, options.UpdateDataFiles);
}

// A number from a newer version, or a damaged store: said so, and the default taken.
TEST(OptionValues, AnUnknownStoredNamingModeIsReportedAndTheDefaultUsed) {
  TTestFolder folder;
  TKelRegistryEnhanced store(folder.Path("settings"));
  store.Key = "Software\\Corvane\\Sonarium";
  // 7 and -1 are modes the code does not know and give one problem each. A valid stored mode gives
  // none and is kept.
  for (const auto& [stored, problems] : {std::pair{7, 1}, {-1, 1}, {int(nmFolded), 0}}) {
    store.SetValue(QStringLiteral("Options\\MP3NameComputing"), stored);
    TOptionValues options;
    const QStringList told = options.Load(store);
    ASSERT_EQ(told.size(), problems) << stored;
    EXPECT_EQ(options.MP3NameComputing, problems ? kDefaultNamingMode : stored);
    if (problems) {
      // The reported text must name the stored number.
      EXPECT_TRUE(told[0].contains(QString::number(stored))) << told[0].toStdString();
    }
  }
}

}  // namespace
