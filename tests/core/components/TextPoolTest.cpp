#include "components/TextPool.h"

#include <gtest/gtest.h>

namespace {

TEST(TextPool, EqualTextsShareOneCopyAndOthersStayApart) {
  TTextPool pool;
  QString first = QStringLiteral("Artist %1").arg(1);
  QString again = QStringLiteral("Artist %1").arg(1);
  QString other = QStringLiteral("Artist %1").arg(2);
  QString empty;
  ASSERT_NE(first.constData(), again.constData());
  for (QString* text : {&first, &again, &other, &empty}) pool.Share(*text);
  EXPECT_EQ(first.constData(), again.constData());
  EXPECT_NE(first.constData(), other.constData());
  EXPECT_EQ(again, QStringLiteral("Artist 1"));
  EXPECT_EQ(other, QStringLiteral("Artist 2"));
  EXPECT_EQ(pool.Count(), 2);
  // Letter case makes another text.
  QString upper = QStringLiteral("ARTIST 1");
  pool.Share(upper);
  EXPECT_EQ(upper, QStringLiteral("ARTIST 1"));
  EXPECT_EQ(pool.Count(), 3);
  pool.Clear();
  EXPECT_EQ(pool.Count(), 0);
}

}  // namespace
