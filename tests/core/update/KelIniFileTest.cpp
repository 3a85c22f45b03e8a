/*
 * Tests TKelIniFile, which reads INI text held in memory and answers lookups by section and key.
 */
#include "components/KelIniFile.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

// Mixes CRLF endings, ; and # comments, padded and quoted values, and malformed lines. Within the
// section, the first Version (3.06.00) wins over the later 1.00.00, and the spaces around key and
// value are trimmed.
const char* const kText =
    "; the maker's description\r\n"
    "[Other]\r\n"
    "Version=9.99.99\r\n"
    "[SONARIUM]\r\n"
    "  version = 3.06.00  \r\n"
    "# a comment\r\n"
    "ReadmeFileURL=\"https://a.example.org/notes.txt\"\r\n"
    "Version=1.00.00\r\n"
    "Broken line\r\n"
    "=no key\r\n"
    "Empty=\r\n";

TEST(KelIniFile, FindsSectionsAndKeysWhateverTheirCase) {
  const TKelIniFile ini(QString::fromLatin1(kText));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Sonarium"), QStringLiteral("VERSION")),
            QStringLiteral("3.06.00"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("other"), QStringLiteral("Version")),
            QStringLiteral("9.99.99"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("sonarium"), QStringLiteral("readmefileurl")),
            QStringLiteral("https://a.example.org/notes.txt"));
}

// A key present with an empty value returns that empty value, not the default. A line without =
// defines no key.
TEST(KelIniFile, GivesTheDefaultForWhatIsMissing) {
  const TKelIniFile ini(QString::fromLatin1(kText));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Sonarium"), QStringLiteral("DownloadFileURL"),
                           QStringLiteral("none")),
            QStringLiteral("none"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Nowhere"), QStringLiteral("Version")), QString());
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("Sonarium"), QStringLiteral("Empty")));
  EXPECT_EQ(
      ini.ReadString(QStringLiteral("Sonarium"), QStringLiteral("Empty"), QStringLiteral("x")),
      QString());
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("Sonarium"), QStringLiteral("Broken line")));
}

// Keys before any section belong to none, so not even an empty section name reaches them.
TEST(KelIniFile, IgnoresKeysBeforeTheFirstSection) {
  const TKelIniFile ini(QStringLiteral("Version=1\n[S]\nVersion=2\n"));
  EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("Version")), QString());
  EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("version")), QStringLiteral("2"));
}

}  // namespace
