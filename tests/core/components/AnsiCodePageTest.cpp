#include "components/AnsiCodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiCodePage, DecodesTheWindows1252Specials) {
  struct {
    unsigned char byte;
    char16_t unit;
  } const cases[] = {{0x41, u'A'},      {0x80, u'\u20AC'}, {0x92, u'\u2019'}, {0x85, u'\u2026'},
                     {0x9F, u'\u0178'}, {0xE9, u'\u00E9'}, {0xA0, u'\u00A0'}, {0x00, u'\0'},
                     // Undefined in the code page: passed through as the control character.
                     {0x81, u'\u0081'}, {0x8D, u'\u008D'}, {0x8F, u'\u008F'}, {0x90, u'\u0090'},
                     {0x9D, u'\u009D'}};
  for (const auto& c : cases) {
    const char byte = static_cast<char>(c.byte);
    const QString text = AnsiToUnicode(QByteArrayView(&byte, 1));
    ASSERT_EQ(text.size(), 1);
    EXPECT_EQ(text[0].unicode(), c.unit) << int(c.byte);
  }
}

TEST(AnsiCodePage, EveryByteSurvivesTheRoundTrip) {
  QByteArray all;
  for (int byte = 0; byte < 256; ++byte) all.append(static_cast<char>(byte));
  const QString text = AnsiToUnicode(all);
  EXPECT_EQ(text.size(), 256);
  EXPECT_EQ(UnicodeToAnsi(text), all);
  EXPECT_TRUE(IsAnsiRepresentable(text));
}

TEST(AnsiCodePage, UnrepresentableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(UnicodeToAnsi(QString::fromUtf8("a\u0101b\u4E2Dc")), QByteArray("a?b?c"));
  // One byte per UTF-16 unit, so a character outside the basic plane takes two.
  EXPECT_EQ(UnicodeToAnsi(QString::fromUtf8("x\U0001F3B5y")), QByteArray("x??y"));
  EXPECT_FALSE(IsAnsiRepresentable(QString::fromUtf8("\u0101")));
  EXPECT_EQ(UnicodeToAnsi(QString::fromUtf8("Café €5")), QByteArray("Caf\xE9 \x80" "5"));
}

}  // namespace
