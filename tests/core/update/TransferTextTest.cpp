/*
 * Tests the text shown while a file transfers: sizes in units of 1024 with a comma between
 * thousands, percentages, elapsed times, and the removal of characters a terminal or text box
 * would act on.
 */
#include "update/TransferText.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

struct TSizeCase {
  qint64 Bytes;
  TKelAppUpdateFileSizeUnit Unit;
  const char* Text;
};

// Sizes are cut down to whole units, but any nonzero size below one unit shows as 1, so 500 B is 1
// KB and 2047 B is still 1 KB. fsuAuto keeps the smaller unit up to exactly 1024 of it, so 1024 B
// stays in bytes and 1025 B is 1 KB. GB is the largest unit, giving 2,500 GB.
const TSizeCase kSizeCases[] = {
    {0, fsuKiloBytes, "0 KB"},
    {500, fsuKiloBytes, "1 KB"},
    {1023, fsuKiloBytes, "1 KB"},
    {2047, fsuKiloBytes, "1 KB"},
    {1263616, fsuKiloBytes, "1,234 KB"},
    {0, fsuMegaBytes, "0 MB"},
    {1000, fsuMegaBytes, "1 MB"},
    {5 * 1048576 + 1048575, fsuMegaBytes, "5 MB"},
    {0, fsuGigaBytes, "0 GB"},
    {1048576, fsuGigaBytes, "1 GB"},
    {3LL * 1073741824 + 5, fsuGigaBytes, "3 GB"},
    {0, fsuBytes, "0 B"},
    {123456, fsuBytes, "123,456 B"},
    {0, fsuAuto, "0 B"},
    {1000, fsuAuto, "1,000 B"},
    {1024, fsuAuto, "1,024 B"},
    {1025, fsuAuto, "1 KB"},
    {1048576, fsuAuto, "1,024 KB"},
    {1048577, fsuAuto, "1 MB"},
    {1073741824, fsuAuto, "1,024 MB"},
    {1073741825, fsuAuto, "1 GB"},
    {2500LL * 1073741824, fsuAuto, "2,500 GB"},
};

TEST(FormatFileSize, ShowsWholeUnitsWithTheThousandsSeparator) {
  for (const TSizeCase& c : kSizeCases)
    EXPECT_EQ(FormatFileSize(c.Bytes, c.Unit), QString::fromLatin1(c.Text))
        << c.Bytes << " in unit " << c.Unit;
}

// Halves go to the even neighbour: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38, and 1/200
// gives 0. A zero maximum gives 0, and results above 100 are not clamped.
TEST(PercentOf, RoundsHalvesToTheEvenNeighbour) {
  const struct {
    qint64 Position, Maximum, Percent;
  } cases[] = {{0, 10, 0}, {1, 8, 12}, {3, 8, 38},    {5, 8, 62},    {1, 200, 0},      {3, 200, 2},
               {1, 3, 33}, {2, 3, 67}, {10, 10, 100}, {15, 10, 150}, {1234, 2048, 60}, {5, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(PercentOf(c.Position, c.Maximum), c.Percent) << c.Position << "/" << c.Maximum;
}

TEST(LongTimeText, WritesHoursMinutesAndSecondsTwoDigitsEach) {
  EXPECT_EQ(LongTimeText(0), QStringLiteral("00:00:00"));
  EXPECT_EQ(LongTimeText(59), QStringLiteral("00:00:59"));
  EXPECT_EQ(LongTimeText(3 * 3600 + 7 * 60 + 5), QStringLiteral("03:07:05"));
  // Hours do not wrap at a day.
  EXPECT_EQ(LongTimeText(30 * 3600), QStringLiteral("30:00:00"));
}

TEST(TransferText, GivesThePercentageOnlyWhenTheTotalIsKnown) {
  EXPECT_EQ(TransferText(1234 * 1024, 2048 * 1024, fsuKiloBytes),
            QStringLiteral("1,234 KB of 2,048 KB (60%)"));
  // With a zero total no percentage is added. In fsuAuto each size picks its own unit, and
  // 3,000,000 B is cut down to 2 MB.
  EXPECT_EQ(TransferText(500, 0, fsuKiloBytes), QStringLiteral("1 KB of 0 KB"));
  EXPECT_EQ(TransferText(0, 3000000, fsuAuto), QStringLiteral("0 B of 2 MB (0%)"));
}

// What a server sends is shown without what a terminal or a text box would act on.
TEST(PrintableText, DropsControlCharactersAndBidirectionalOverridesOnly) {
  // ESC alone is dropped, leaving the printable [2J, and tab and newline stay. U+2065 and U+206A,
  // next to the removed isolate range, are kept, so only the listed marks go.
  const struct {
    QString In, Out;
  } cases[] = {
      {QStringLiteral("a\x1b[2Jb\tc\nd"), QStringLiteral("a[2Jb\tc\nd")},
      {QString::fromUtf16(u"x\u009b2Jy\u0085z"), QStringLiteral("x2Jyz")},
      {QString::fromUtf16(u"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee"), QStringLiteral("abcde")},
      {QString::fromUtf16(u"\u2066a\u2067b\u2068c\u2069"), QStringLiteral("abc")},
      {QString::fromUtf16(u"K\u00f6lsch \u2014 \u2065\u206A"),
       QString::fromUtf16(u"K\u00f6lsch \u2014 \u2065\u206A")},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.In), c.Out) << c.In.toStdString();
}

}  // namespace
