#include "SonariumVersion.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sonarium"));
  QApplication::setOrganizationName(QStringLiteral("Corvane"));
  QApplication::setApplicationVersion(QString::fromLatin1(kSonariumVersion));

  TForm1 form;
  form.show();
  return QApplication::exec();
}
