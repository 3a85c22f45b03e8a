#include "SonariumVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

const char* const kHelpText =
    "Usage: sonarium-cli [--help] [--version]\n"
    "\n"
    "Checks and puts in order an MP3 library from the command line, on the same\n"
    "code as the Sonarium window.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this text and exit.\n"
    "  -v, --version  Show the program's version and exit.\n";

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sonarium-cli"));
  QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kSonariumVersion));

  QCommandLineParser parser;
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
  parser.addOption(help);
  parser.addOption(version);

  QTextStream out(stdout);
  QTextStream err(stderr);
  if (!parser.parse(QCoreApplication::arguments())) {
    err << "sonarium-cli: " << parser.errorText() << "\n" << kHelpText;
    return 2;
  }
  if (parser.isSet(version)) {
    out << "sonarium-cli " << kSonariumVersion << "\n";
    return 0;
  }
  if (parser.isSet(help)) {
    out << kHelpText;
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    err << "sonarium-cli: unknown command \"" << parser.positionalArguments().first() << "\"\n"
        << kHelpText;
    return 2;
  }
  out << kHelpText;
  return 0;
}
