/*
 * Tests the helpers that classify a data or installer source and take a file name from it. Only
 * http or https URLs with a host, and absolute local paths, are usable, and a name is given only
 * when the last part is a real file name.
 */
#include "update/SourceName.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

// A folder URL gives no name but stays valid. A query is accepted only in the registry form, named
// after the registry value with .csv or the format value as its extension. Parent references are
// refused both in the path and in the registry value.
TEST(FileNameFromSource, TakesTheNameFromEachKindOfSource) {
  const struct {
    const char* Source;
    const char* Name;
    bool Invalid;
  } cases[] = {
      {"https://data.example.org/sonarium/MP3Genres.def", "MP3Genres.def", false},
      {"HTTP://data.example.org/a/b/MP3ArtistExceptions.def", "MP3ArtistExceptions.def", false},
      {"http://data.example.org/folder/", "", false},
      {"/mnt/share/data/MP3Genres.def", "MP3Genres.def", false},
      {"https://www.iana.org/assignments?registry=media-types", "media-types.csv", false},
      {"https://www.iana.org/assignments?registry=media-types&format=txt", "media-types.txt",
       false},
      {"https://data.example.org/get?file=MP3Genres.def", "", true},
      {"ftp://data.example.org/MP3Genres.def", "", true},
      {"MP3Genres.def", "", true},
      {"\\\\server\\share\\MP3Genres.def", "", true},
      {"http://data.example.org/..", "", true},
      {"https://www.iana.org/x?registry=../../evil", "", true},
  };
  for (const auto& c : cases) {
    // The flag starts opposite to the expected value, so each case proves the function writes it
    // rather than leaving it.
    bool invalid = !c.Invalid;
    EXPECT_EQ(FileNameFromSource(QString::fromLatin1(c.Source), &invalid),
              QString::fromLatin1(c.Name))
        << c.Source;
    EXPECT_EQ(invalid, c.Invalid) << c.Source;
  }
}

// A scheme with no host, a host with a space, the file scheme and a relative path are each
// invalid.
TEST(SourceKind, AcceptsWebAddressesWithAHostAndAbsolutePaths) {
  EXPECT_EQ(SourceKind(QStringLiteral("https://a.example.org/x")), skWeb);
  EXPECT_EQ(SourceKind(QStringLiteral("http://127.0.0.1:8080/x")), skWeb);
  EXPECT_EQ(SourceKind(QStringLiteral("/srv/x")), skLocalFile);
  EXPECT_EQ(SourceKind(QStringLiteral("http:///x")), skInvalid);
  EXPECT_EQ(SourceKind(QStringLiteral("http://a b/x")), skInvalid);
  EXPECT_EQ(SourceKind(QStringLiteral("file:///srv/x")), skInvalid);
  EXPECT_EQ(SourceKind(QStringLiteral("relative/x")), skInvalid);
}

// A trailing slash, a parent reference or a bare name gives no installer name.
TEST(InstallerNameFromSource, KeepsTheLastPartOnlyWhenItIsAName) {
  EXPECT_EQ(InstallerNameFromSource(QStringLiteral("https://a.example.org/d/setup.deb")),
            QStringLiteral("setup.deb"));
  EXPECT_EQ(InstallerNameFromSource(QStringLiteral("/mnt/share/setup.deb")),
            QStringLiteral("setup.deb"));
  EXPECT_EQ(InstallerNameFromSource(QStringLiteral("https://a.example.org/d/")), QString());
  EXPECT_EQ(InstallerNameFromSource(QStringLiteral("/mnt/share/..")), QString());
  EXPECT_EQ(InstallerNameFromSource(QStringLiteral("setup.deb")), QString());
}

TEST(InvalidSourceText, QuotesTheSource) {
  EXPECT_EQ(InvalidSourceText(QStringLiteral("ftp://x/y")),
            QStringLiteral("\"ftp://x/y\" is an invalid source."));
}

}  // namespace
