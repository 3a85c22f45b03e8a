#include "mainwindow/ProgramIcon.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// The tests run from the build tree, where no prefix is installed: the icon comes from the
// sources, in the sizes the desktop entry's theme holds.
TEST(ProgramIcon, OffersTheRenderedSizesOfTheProgramsOwnIcon) {
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(48, 48)));
  EXPECT_TRUE(sizes.contains(QSize(256, 256)));
  for (int side : {48, 256}) {
    const QImage expected(
        QStringLiteral(SONARIUM_SOURCE_DIR "/dist/icons/sonarium-%1.png").arg(side));
    ASSERT_FALSE(expected.isNull()) << side;
    const QImage shown = icon.pixmap(QSize(side, side)).toImage();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              expected.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << side;
  }
}

}  // namespace
