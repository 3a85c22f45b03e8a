#include "components/KelCommonUnit.h"

#include <gtest/gtest.h>

namespace {

struct TMarkerCase {
  const char* text;
  const char* marker;
  const char* before;
  const char* after;
};

TEST(Marker, TextBeforeAndAfterTheFirstOccurrenceIgnoringCase) {
  const TMarkerCase cases[] = {
      {"Song feat. Guest", " FEAT. ", "Song", "Guest"},
      {"Song Feat. A feat. B", " feat. ", "Song", "A feat. B"},
      {"No marker here", "|", "No marker here", ""},
      {"", "x", "", ""},
      {"text", "", "text", ""},
      {"ÉCOLE|été", "|", "ÉCOLE", "été"},
      {"straße STRASSE", "ß", "stra", "e STRASSE"},
      {"Café CAFÉ", "É", "Caf", " CAFÉ"},
  };
  for (const TMarkerCase& c : cases) {
    EXPECT_EQ(TextBeforeMarker(QString::fromUtf8(c.text), QString::fromUtf8(c.marker)),
              QString::fromUtf8(c.before))
        << c.text;
    EXPECT_EQ(TextAfterMarker(QString::fromUtf8(c.text), QString::fromUtf8(c.marker)),
              QString::fromUtf8(c.after))
        << c.text;
  }
}

TEST(LowerCaseAZ, ChangesOnlyAToZ) {
  EXPECT_EQ(LowerCaseAZ("ABC xyz ÉÀÏ 123 Ω"), QString::fromUtf8("abc xyz ÉÀÏ 123 Ω"));
  EXPECT_EQ(LowerCaseAZ(".MP3"), QStringLiteral(".mp3"));
}

TEST(FileNameParts, SplitAtTheLastSeparatorAndDot) {
  EXPECT_EQ(ExtractFileName("/music/a.b/song.mp3"), QStringLiteral("song.mp3"));
  EXPECT_EQ(ExtractFileName("song.mp3"), QStringLiteral("song.mp3"));
  EXPECT_EQ(ExtractFileDir("/music/a.b/song.mp3"), QStringLiteral("/music/a.b"));
  EXPECT_EQ(ExtractFileDir("/song.mp3"), QStringLiteral("/"));
  EXPECT_EQ(ExtractFileDir("song.mp3"), QString());
  EXPECT_EQ(ExtractFileExt("/music/a.b/song.tar.MP3"), QStringLiteral(".MP3"));
  EXPECT_EQ(ExtractFileExt("/music/a.b/README"), QString());
}

TEST(WithSlash, AddsOneSeparatorAndLeavesAnEmptyFolderEmpty) {
  for (const auto& [folder, expected] : {std::pair{"/music", "/music/"},
                                         {"/music/", "/music/"},
                                         {"/", "/"},
                                         {"", ""},
                                         {"data", "data/"}})
    EXPECT_EQ(WithSlash(QString::fromUtf8(folder)), QString::fromUtf8(expected)) << folder;
}

TEST(BackupFileName, PutsATildeAfterTheDot) {
  EXPECT_EQ(BackupFileName("/data/list.csv"), QStringLiteral("/data/list.~csv"));
  EXPECT_EQ(BackupFileName("/data/MP3Genres.def"), QStringLiteral("/data/MP3Genres.~def"));
  EXPECT_EQ(BackupFileName("/data.d/list"), QStringLiteral("/data.d/list.~"));
  EXPECT_EQ(BackupFileName("/data/a.b.m3u"), QStringLiteral("/data/a.b.~m3u"));
}

}  // namespace
