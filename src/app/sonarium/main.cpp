#include "SonariumVersion.h"
#include "dialogs/OptionsDialog.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProgramIcon.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <csignal>

int main(int argc, char* argv[]) {
  // A file size limit then fails the one write (reported) instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sonarium"));
  QApplication::setOrganizationName(QStringLiteral("Corvane"));
  QApplication::setApplicationVersion(QString::fromLatin1(kSonariumVersion));
  // Ties the windows to the installed desktop entry (name and icon in task bars on Wayland).
  QApplication::setDesktopFileName(QStringLiteral("com.corvane.Sonarium"));
  QApplication::setWindowIcon(ProgramIcon());

  MainWindow window;
  OptionsDialog options(window);
  window.show();
  options.HandleCommandLine(QApplication::arguments().mid(1));
  const int status = QApplication::exec();
  // An update's installer starts once this program has ended.
  if (!window.InstallerToOpen().isEmpty())
    QDesktopServices::openUrl(QUrl::fromLocalFile(window.InstallerToOpen()));
  return status;
}
