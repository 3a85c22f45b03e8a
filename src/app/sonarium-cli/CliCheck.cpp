#include "CliCommands.h"

#include "audio/AudioCheckRun.h"
#include "components/KelFileFind.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <unistd.h>

namespace {

QString CsvField(const QString& text) {
  QString quoted = text;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

// The files a PATH names: a folder's .mp3 files below it at any depth, anything else as given.
// Files no path reaches are reported as lines of their own.
QStringList FilesToCheck(const QStringList& paths, QList<TFileCheck>& unreachable) {
  QStringList files;
  for (const QString& path : paths) {
    if (!QFileInfo(path).isDir()) {
      files << path;
      continue;
    }
    TKelFileFind find;
    find.SetStartDir(QDir::cleanPath(QDir(path).absolutePath()));
    find.SetFilePattern(QStringLiteral("*.mp3"));
    find.FileType = ftReadOnly | ftHidden | ftSystem | ftArchive | ftNormal;
    find.Recursive = true;
    try {
      find.Execute();
    } catch (const EGeneralError&) {
      // What was found is checked.
    }
    files << find.FilesFound();
    for (const TUnreachableFile& file : find.UnreachableFound()) {
      TFileCheck check{file.Path, {}, true};
      check.Check.Problems.append(
          {TAudioProblemKind::Unreadable, 0, QStringLiteral("no path reaches the file")});
      unreachable << check;
    }
  }
  files.sort();
  files.removeDuplicates();
  return files;
}

void PrintProblems(const TFileCheck& file, QTextStream& out) {
  for (const TAudioProblem& problem : file.Check.Problems)
    out << CsvField(file.FileName) << ',' << problem.Offset << ','
        << AudioProblemKindName(problem.Kind) << ',' << CsvField(problem.Text) << '\n';
  if (file.Check.Omitted > 0)
    out << CsvField(file.FileName) << ",,"
        << "more" << ',' << CsvField(QStringLiteral("%1 more problems").arg(file.Check.Omitted))
        << '\n';
}

}  // namespace

int RunCheck(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption jobs{"jobs", "Check N files at a time (default: one per core).", "N"};
  parser.addOption(jobs);
  QTextStream err(stderr);
  if (!parser.parse(QStringList{"sonarium-cli"} + arguments) ||
      parser.positionalArguments().isEmpty()) {
    err << "sonarium-cli: "
        << (parser.errorText().isEmpty() ? QStringLiteral("no PATH given") : parser.errorText())
        << "\nTry 'sonarium-cli --help'.\n";
    return 2;
  }
  int threads = 0;
  if (parser.isSet(jobs)) {
    bool number = false;
    threads = parser.value(jobs).toInt(&number);
    if (!number || threads < 1) {
      err << "sonarium-cli: --jobs wants a number of 1 or more\nTry 'sonarium-cli --help'.\n";
      return 2;
    }
  }
  QList<TFileCheck> checks;
  const QStringList files = FilesToCheck(parser.positionalArguments(), checks);
  const bool terminal = ::isatty(STDERR_FILENO);
  checks << CheckAudioFiles(
      files, nullptr,
      [&](int done, int total) {
        if (terminal) err << "\rChecking files " << done << '/' << total << Qt::flush;
      },
      threads);
  if (terminal) err << "\r\033[K" << Qt::flush;
  std::stable_sort(checks.begin(), checks.end(), [](const TFileCheck& a, const TFileCheck& b) {
    return a.FileName < b.FileName;
  });
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::Utf8);
  out << "File,Offset,Kind,Problem\n";
  int damaged = 0;
  for (const TFileCheck& check : checks) {
    PrintProblems(check, out);
    if (check.Check.Damaged()) ++damaged;
  }
  out.flush();
  err << checks.size() << (checks.size() == 1 ? " file" : " files") << " checked, " << damaged
      << " damaged.\n";
  return damaged > 0 ? 1 : 0;
}
