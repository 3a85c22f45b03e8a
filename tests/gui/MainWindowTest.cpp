#include "mainwindow/MainWindow.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(MainWindow, OpensTitledAndCloses) {
  TForm1 form;
  form.show();
  QApplication::processEvents();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Sonarium"));
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
}
