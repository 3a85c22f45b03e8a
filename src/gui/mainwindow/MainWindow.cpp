#include "mainwindow/MainWindow.h"

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Sonarium"));
  resize(900, 600);
}
