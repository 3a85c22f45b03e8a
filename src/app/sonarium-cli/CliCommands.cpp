#include "CliCommands.h"

#include "application/SonariumCore.h"
#include "catalogue/NamingModes.h"
#include "catalogue/RowDisplay.h"
#include "export/CsvExport.h"
#include "export/ListExport.h"
#include "export/Statistics.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include <unistd.h>
#include <cstdio>
#include <functional>

namespace {

// A naming mode by its name or stored number; -1 for anything else.
int ParseMode(const QString& text) {
  const TNamingMode* mode = FindNamingMode(text);
  bool number = false;
  const int stored = text.toInt(&number);
  if (!mode && number) mode = FindNamingMode(stored);
  return mode ? mode->Number : -1;
}

QStringList NamingModeNames() {
  QStringList names;
  for (const TNamingMode& mode : NamingModes()) names << QLatin1String(mode.Name);
  return names;
}

// "0-3" while the numbers run without a gap, else each of them.
QString NamingModeNumbers() {
  QStringList numbers;
  bool contiguous = true;
  for (const TNamingMode& mode : NamingModes()) {
    contiguous = contiguous && (numbers.isEmpty() || mode.Number == numbers.last().toInt() + 1);
    numbers << QString::number(mode.Number);
  }
  if (contiguous && numbers.size() > 2) return numbers.first() + u'-' + numbers.last();
  return numbers.join(u',');
}

}  // namespace

QString NamingModeHelp() {
  const QString option = QStringLiteral("  --mode ") + NamingModeNames().join(u'|');
  return option.leftJustified(40) +
         QStringLiteral(" naming mode (or %1)\n").arg(NamingModeNumbers());
}

namespace {

struct TScanOptions {
  QCommandLineOption Mode{"mode",
                          "Naming mode: " + NamingModeNames().join(QStringLiteral(", ")) + " (or " +
                              NamingModeNumbers() + ").",
                          "mode"};
  QCommandLineOption Clean{"clean-attributes", "Clean attributes during reading."};
  QCommandLineOption Format{"format-title", "Format titles."};
  QCommandLineOption Featurings{"move-featurings", "Move featurings from title to comments."};
  QCommandLineOption Cover{"embed-cover-art", "Flag files whose folder picture could be embedded."};
  QCommandLineOption Recursive{"recursive", "Search subfolders."};
  QCommandLineOption NoRecursive{"no-recursive", "Do not search subfolders."};
  QCommandLineOption MaxDepth{"max-depth",
                              "Keep files at most N folders deep (0: the folder itself).", "N"};
  QCommandLineOption NoCache{"no-cache", "Read every file, also those the cache holds unchanged."};
};

// Progress on a terminal as one line that keeps being rewritten; notices as lines of their own.
class TConsoleProgress : public ICommandProgress {
 public:
  explicit TConsoleProgress(QTextStream& err) : FErr(err), FTerminal(::isatty(STDERR_FILENO)) {}
  void Status(const QString& text) override { FStatus = text; }
  void Progress(int step, int total) override {
    if (FTerminal && (step % 64 == 0 || step == total))
      FErr << '\r' << FStatus << ' ' << step << '/' << total << Qt::flush;
  }
  void Notice(const QString& text) override {
    ClearLine();
    FErr << "sonarium-cli: " << text << '\n' << Qt::flush;
  }
  void ClearLine() {
    if (FTerminal) FErr << "\r\033[K" << Qt::flush;
  }

 private:
  QTextStream& FErr;
  bool FTerminal;
  QString FStatus;
};

int Usage(const QString& message) {
  QTextStream(stderr) << "sonarium-cli: " << message << "\n"
                      << "Try 'sonarium-cli --help'.\n";
  return 2;
}

}  // namespace

namespace {

void PrintRows(const TSonariumCore& core, const TColumnList& columns) {
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::Utf8);
  out << CsvHeaderLine(columns) << '\n';
  for (qsizetype i = 0; i < core.State.Rows.Count(); ++i)
    out << CsvRowLine(*core.State.Rows.At(i), columns) << '\n';
}

// What a fix would do to each row it touches, in a stable plain form.
void PrintDryRun(TSonariumCore& core) {
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::Utf8);
  for (qsizetype i = 0; i < core.State.Rows.Count(); ++i) {
    const TListRow& row = *core.State.Rows.At(i);
    if (!core.Fixer.WouldFix(row)) continue;
    const TFixValues v = core.Fixer.Values(row);
    out << row.Data->FileName << '\n'
        << "  -> " << RowLocation(row) << '/' << row.Data->ComputedMP3Name << '\n'
        << "  Artist: " << v.Artist << '\n'
        << "  Title: " << v.Title << '\n'
        << "  Track Number: " << v.TrackNumber << '\n'
        << "  Album Title: " << v.AlbumTitle << '\n'
        << "  Year: " << v.Year << '\n'
        << "  Genre: " << v.Genre << '\n'
        << "  Comments: " << v.Comment << '\n';
  }
}

enum class TCliCommand { Scan, Fix, Edit, Export, Stats };

// The one quick edit an edit command names.
struct TEditOptions {
  QCommandLineOption Clear{"clear", "Clear comments, cover, genre, title-suffix or track.", "what"};
  QCommandLineOption AddSuffix{"add-suffix", "Add \" \" + TEXT to the titles.", "TEXT"};
  QCommandLineOption Lowercase{"lowercase-title", "Lowercase the titles."};
  QCommandLineOption Brackets{"brackets", "Replace [] by () in the titles."};
  QCommandLineOption SetGenre{"set-genre", "Set the genre.", "NAME"};
  QCommandLineOption EmbedCover{"embed-cover", "Embed the folder picture as front cover."};

  // The edit asked for; false (with the reason) unless exactly one is given.
  bool Parse(const QCommandLineParser& parser, TBulkEdit& edit, QString& error) const {
    int given = 0;
    for (const QCommandLineOption* option :
         {&Clear, &AddSuffix, &Lowercase, &Brackets, &SetGenre, &EmbedCover}) {
      // A value option given twice counts twice.
      given += option->valueName().isEmpty() ? int(parser.isSet(*option))
                                             : int(parser.values(*option).size());
    }
    if (given != 1) {
      error = QStringLiteral(
          "edit needs exactly one of --clear, --add-suffix, --lowercase-title, "
          "--brackets, --set-genre, --embed-cover");
      return false;
    }
    if (parser.isSet(Clear)) {
      const QStringList names = {"comments", "cover", "genre", "title-suffix", "track"};
      const TBulkEditKind kinds[] = {bkClearComments, bkClearCoverArt, bkClearGenre,
                                     bkClearTitleSuffix, bkClearTrackNumber};
      const qsizetype at = names.indexOf(parser.value(Clear));
      if (at < 0) {
        error = QStringLiteral("--clear takes comments, cover, genre, title-suffix or track");
        return false;
      }
      edit = {kinds[at], {}};
    } else if (parser.isSet(AddSuffix)) {
      edit = {bkAddSuffixToTitle, parser.value(AddSuffix)};
    } else if (parser.isSet(Lowercase)) {
      edit = {bkLowercaseTitle, {}};
    } else if (parser.isSet(Brackets)) {
      edit = {bkReplaceBrackets, {}};
    } else if (parser.isSet(SetGenre)) {
      edit = {bkSetGenreTo, parser.value(SetGenre)};
    } else {
      edit = {bkEmbedCoverArt, {}};
    }
    return true;
  }
};

// The options of export and stats, checked before any file is read.
struct TOutputOptions {
  QCommandLineOption Output{"output", "The file to write.", "FILE"};
  QCommandLineOption Format{"format", "csv, m3u or m3u-extended.", "format", "csv"};
  QCommandLineOption Absolute{"absolute", "Absolute paths in a playlist."};
  QCommandLineOption Table{"table", "summary, artists, years or genres.", "table", "summary"};
};

// Writes the rows as the window's Export command does; the count or the failure on stderr.
int ExportRows(TSonariumCore& core, const QCommandLineParser& parser, const TOutputOptions& w,
               const TColumnList& columns, TConsoleProgress& progress, QTextStream& err) {
  const QString file = parser.value(w.Output);
  const QString format = parser.value(w.Format);
  TListExport exporter(core.State);
  exporter.Columns = columns;
  exporter.SetProgress(&progress);
  exporter.EventPump = nullptr;
  const TExportResult result =
      format == u"csv"
          ? exporter.ExportToCSVFile(file)
          : exporter.ExportToM3UFile(file, format == u"m3u-extended", parser.isSet(w.Absolute));
  progress.ClearLine();
  if (!result.WriteError.isEmpty()) {
    err << "sonarium-cli: cannot write \"" << file << "\": " << result.WriteError << '\n';
    return 1;
  }
  for (const TFileFailure& failure : result.LeftOut)
    err << "sonarium-cli: " << failure.FileName << ": " << failure.Message << '\n';
  if (result.Count > 0)
    err << result.Count << " items have been exported.\n";
  else
    err << "No item has been exported.\n";
  return result.LeftOut.isEmpty() ? 0 : 1;
}

// Prints one table of the statistics as its export file holds it, in UTF-8 with LF line ends.
void PrintStatistics(TSonariumCore& core, const QString& table) {
  const QLocale locale;
  TStatisticsComputer computer(core.State, locale);
  computer.EventPump = nullptr;
  TStatisticsFigures figures;
  computer.Compute(figures);
  QStringList lines;
  if (table == u"artists")
    lines = StatisticsTableLines(figures.ArtistsTable, computer.Collation());
  else if (table == u"years")
    lines = StatisticsTableLines(figures.YearsTable, computer.Collation());
  else if (table == u"genres")
    lines = StatisticsTableLines(figures.GenresTable, computer.Collation());
  else
    lines =
        StatisticsSummaryLines(StatisticsSummaryTitles(), StatisticsSummaryValues(figures, locale));
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::Utf8);
  for (const QString& line : lines) out << line << '\n';
}

// What the options of export and stats must hold; empty when they are usable.
QString OutputOptionsError(TCliCommand command, const QCommandLineParser& parser,
                           const TOutputOptions& w) {
  if (command == TCliCommand::Export) {
    if (parser.value(w.Output).isEmpty()) return QStringLiteral("export needs --output FILE");
    if (!QStringList{"csv", "m3u", "m3u-extended"}.contains(parser.value(w.Format)))
      return QStringLiteral("unknown format \"%1\"").arg(parser.value(w.Format));
  }
  if (command == TCliCommand::Stats &&
      !QStringList{"summary", "artists", "years", "genres"}.contains(parser.value(w.Table)))
    return QStringLiteral("unknown table \"%1\"").arg(parser.value(w.Table));
  return QString();
}

// Sets the options the scan options name; empty on success, else what is wrong with them.
QString ApplyScanOptions(const QCommandLineParser& parser, const TScanOptions& o,
                         TOptionValues& options) {
  if (parser.isSet(o.Mode)) {
    const int mode = ParseMode(parser.value(o.Mode));
    if (mode < 0) return QStringLiteral("unknown mode \"%1\"").arg(parser.value(o.Mode));
    options.MP3NameComputing = mode;
  }
  if (parser.isSet(o.Clean)) options.CleanAttributesDuringReadingProcess_ = true;
  if (parser.isSet(o.Format)) options.FormatTitleDuringFixingProcess_ = true;
  if (parser.isSet(o.Featurings)) options.MoveFeaturingsFromTitleToComments = true;
  if (parser.isSet(o.Cover)) options.EmbedCoverArtDuringFixingProcess = true;
  if (parser.isSet(o.Recursive)) options.Recursive = true;
  if (parser.isSet(o.NoRecursive)) options.Recursive = false;
  if (parser.isSet(o.MaxDepth)) {
    bool ok = false;
    const int depth = parser.value(o.MaxDepth).toInt(&ok);
    if (!ok || depth < 0) return QStringLiteral("--max-depth needs a number of 0 or more");
    options.LimitSearchDepth = true;
    options.MaxSearchDepth = depth;
  }
  return QString();
}

// The commands report to the console and run without an event loop.
void ToConsole(TSonariumCore& core, TConsoleProgress& progress) {
  // Another run may write a file between this one's reading and its writing: act on what the
  // file holds then.
  core.ActOnChangedFiles();
  core.Loader.SetProgress(&progress);
  core.Fixer.SetProgress(&progress);
  core.BulkEditor.SetProgress(&progress);
  core.Loader.EventPump = nullptr;
  core.Fixer.EventPump = nullptr;
  core.BulkEditor.EventPump = nullptr;
}

// The command's arguments, read and checked before any file is.
struct TCommandLine {
  explicit TCommandLine(TCliCommand command) : Command(command) {
    Parser.addOptions({Scan.Mode, Scan.Clean, Scan.Format, Scan.Featurings, Scan.Cover,
                       Scan.Recursive, Scan.NoRecursive, Scan.MaxDepth, Scan.NoCache});
    if (command == TCliCommand::Fix) Parser.addOptions({DryRun, Preserve});
    if (command == TCliCommand::Edit)
      Parser.addOptions({Edits.Clear, Edits.AddSuffix, Edits.Lowercase, Edits.Brackets,
                         Edits.SetGenre, Edits.EmbedCover, Preserve});
    if (command == TCliCommand::Export)
      Parser.addOptions({Output.Output, Output.Format, Output.Absolute});
    if (command == TCliCommand::Stats) Parser.addOption(Output.Table);
    if (command != TCliCommand::Stats) Parser.addOption(ColumnsOption);
  }
  // Empty when the arguments can be run, else what is wrong with them.
  QString Parse(const QStringList& arguments) {
    if (!Parser.parse(QStringList{"sonarium-cli"} + arguments)) return Parser.errorText();
    QString error;
    if (Command == TCliCommand::Edit && !Edits.Parse(Parser, Edit, error)) return error;
    error = OutputOptionsError(Command, Parser, Output);
    if (!error.isEmpty()) return error;
    if (Command != TCliCommand::Stats && Parser.isSet(ColumnsOption)) {
      QString unknown;
      const auto columns = ParseColumnList(Parser.value(ColumnsOption), &unknown);
      if (!columns) return QStringLiteral("unknown column \"%1\"").arg(unknown);
      Columns = *columns;
    }
    if (Parser.positionalArguments().isEmpty()) return QStringLiteral("no PATH given");
    if (Parser.isSet(Scan.Recursive) && Parser.isSet(Scan.NoRecursive))
      return QStringLiteral("--recursive and --no-recursive exclude each other");
    return QString();
  }

  TCliCommand Command;
  QCommandLineParser Parser;
  TScanOptions Scan;
  TEditOptions Edits;
  TOutputOptions Output;
  const QCommandLineOption DryRun{"dry-run", "Write nothing; print what the fix would do."};
  const QCommandLineOption Preserve{"preserve-times", "Keep the files' modification times."};
  const QCommandLineOption ColumnsOption{"columns", "The columns printed, or all.", "LIST"};
  TBulkEdit Edit{bkClearComments, {}};
  TColumnList Columns = DefaultColumns();
};

// Fixes or edits every listed file; true when a file could not be handled.
using TFailureReport = std::function<bool(const QList<TFileFailure>&)>;

bool WriteRows(TSonariumCore& core, const TCommandLine& line, TConsoleProgress& progress,
               const TFailureReport& report) {
  if (line.Command != TCliCommand::Fix && line.Command != TCliCommand::Edit) return false;
  if (line.Parser.isSet(line.Preserve)) core.Options.PreserveFileDateTime = true;
  if (line.Command == TCliCommand::Fix) {
    const bool failed = report(core.Fixer.FixAll().Failures);
    QTextStream err(stderr);
    for (const QString& playlist : core.Fixer.UpdatedPlaylists())
      err << "sonarium-cli: playlist updated: " << playlist << '\n';
    return failed;
  }
  // Every row of the list counts as selected.
  QList<TListRow*> rows;
  for (qsizetype i = 0; i < core.State.Rows.Count(); ++i) rows << core.State.Rows.At(i);
  progress.Status(QStringLiteral("Editing files"));
  return report(core.BulkEditor.Run(line.Edit, rows).Failures);
}

// Fix and edit read their list under the write lock, after what an interrupted command left is
// put back: a command of another run that renamed files meanwhile would leave some unlisted or
// listed twice. Null (reported) when the lock cannot be had.
std::unique_ptr<TUserWriteLock> LockBeforeReading(TWritePath& path, const QString& lockFile,
                                                  TConsoleProgress& progress,
                                                  const TFailureReport& report) {
  bool told = false;
  auto lock = std::make_unique<TUserWriteLock>(lockFile, [&](const QString& text) {
    if (!told) progress.Notice(text);
    told = true;
    return true;
  });
  if (!lock->Held()) {
    report({{lockFile, lock->Error()}});
    return nullptr;
  }
  TWriteJournal journal(path.JournalFolder.isEmpty() ? TWriteJournal::DefaultFolder()
                                                     : path.JournalFolder);
  QList<TFileFailure> failures;
  for (const QString& line : journal.Recover(failures)) progress.Notice(line);
  report(failures);
  return lock;
}

int RunCommand(const QStringList& arguments, TCliCommand command) {
  TCommandLine line(command);
  const QString usage = line.Parse(arguments);
  if (!usage.isEmpty()) return Usage(usage);
  TSonariumCore core;
  const QString optionError = ApplyScanOptions(line.Parser, line.Scan, core.Options);
  if (!optionError.isEmpty()) return Usage(optionError);
  core.Loader.ReadAll = line.Parser.isSet(line.Scan.NoCache);

  QTextStream err(stderr);
  TConsoleProgress progress(err);
  // Told only where the stored value is the one used.
  if (!line.Parser.isSet(line.Scan.Mode))
    for (const QString& problem : core.OptionProblems) progress.Notice(problem);
  ToConsole(core, progress);
  bool failed = false;
  const TFailureReport report = [&err, &progress, &failed](const QList<TFileFailure>& failures) {
    if (!failures.isEmpty()) progress.ClearLine();
    for (const TFileFailure& failure : failures)
      err << "sonarium-cli: " << failure.FileName << ": " << failure.Message << '\n';
    failed = failed || !failures.isEmpty();
    return !failures.isEmpty();
  };
  const bool writes = command == TCliCommand::Edit ||
                      (command == TCliCommand::Fix && !line.Parser.isSet(line.DryRun));
  TWritePath& path =
      command == TCliCommand::Fix ? core.Fixer.WritePath() : core.BulkEditor.WritePath();
  std::unique_ptr<TUserWriteLock> lock;
  if (writes) {
    lock = LockBeforeReading(path, core.Fixer.WriteLockFile, progress, report);
    if (!lock) return 1;
  }
  report(core.Loader.Add(line.Parser.positionalArguments()).Failures);
  if (lock) path.AdoptLock(std::move(lock));
  if (command == TCliCommand::Export) {
    const int status = ExportRows(core, line.Parser, line.Output, line.Columns, progress, err);
    return status != 0 || failed ? 1 : 0;
  }
  progress.ClearLine();
  if (command == TCliCommand::Stats) {
    PrintStatistics(core, line.Parser.value(line.Output.Table));
    return failed ? 1 : 0;
  }
  if (command == TCliCommand::Fix && line.Parser.isSet(line.DryRun)) {
    PrintDryRun(core);
    err << StatusText(core.State) << '\n';
    return failed ? 1 : 0;
  }
  failed = WriteRows(core, line, progress, report) || failed;
  progress.ClearLine();
  PrintRows(core, line.Columns);
  err << StatusText(core.State) << '\n';
  return failed ? 1 : 0;
}

}  // namespace

namespace {

// One line per command of the history, newest first: what undo would take back is marked
// "undo", what redo would apply again "redo"; the others are "done" or "undone".
void PrintHistory(const QList<TJournalCommand>& history) {
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::Utf8);
  bool undoMarked = false;
  for (qsizetype i = 0; i < history.size(); ++i) {
    const TJournalCommand& command = history[i];
    const bool nextRedo = command.Undone && (i + 1 == history.size() || !history[i + 1].Undone);
    QString state = command.Undone ? QStringLiteral("undone") : QStringLiteral("done");
    if (nextRedo) state = QStringLiteral("redo");
    if (!command.Undone && !undoMarked) {
      state = QStringLiteral("undo");
      undoMarked = true;
    }
    const QString origin = command.Origin == u"sonarium-cli" ? QStringLiteral("command line")
                           : command.Origin == u"sonarium"   ? QStringLiteral("window")
                                                             : QString();
    out << state << '\t' << command.Finished.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << '\t'
        << (command.Damaged ? QStringLiteral("(damaged record)") : command.Name) << '\t'
        << command.Files << '\t' << origin << '\n';
  }
}

int RunHistoryStep(const QStringList& arguments, bool redo) {
  QCommandLineParser parser;
  const QCommandLineOption list{"list", "Print the recorded commands, newest first."};
  const QCommandLineOption steps{"steps", "Take N steps.", "N", "1"};
  if (!redo) parser.addOption(list);
  parser.addOption(steps);
  const QString verb = redo ? QStringLiteral("redo") : QStringLiteral("undo");
  if (!parser.parse(QStringList{"sonarium-cli"} + arguments)) return Usage(parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return Usage(verb + QStringLiteral(" takes no PATH"));
  bool number = false;
  const int count = parser.value(steps).toInt(&number);
  if (!number || count < 1) return Usage(QStringLiteral("--steps wants a number of 1 or more"));
  QTextStream err(stderr);
  TSonariumCore core;
  if (!redo && parser.isSet(list)) {
    // What an interrupted command left is put back first, so the list tells what holds.
    QList<TFileFailure> failures;
    for (const QString& line : core.Undo.Recover(failures)) err << "sonarium-cli: " << line << '\n';
    for (const TFileFailure& failure : failures)
      err << "sonarium-cli: " << failure.FileName << ": " << failure.Message << '\n';
    PrintHistory(core.Undo.History());
    return failures.isEmpty() ? 0 : 1;
  }
  TConsoleProgress progress(err);
  core.Undo.SetProgress(&progress);
  core.Undo.EventPump = nullptr;
  const TUndoCommand::TOutcome outcome = core.Undo.Run(redo, count);
  progress.ClearLine();
  for (const TFileFailure& failure : outcome.Command.Failures)
    err << "sonarium-cli: " << failure.FileName << ": " << failure.Message << '\n';
  for (const TUndoCommand::TStep& step : outcome.Steps)
    err << (redo ? "Redo " : "Undo ") << step.Name << ": " << step.Restored
        << (step.Restored == 1 ? " file" : " files")
        << (redo ? " written again.\n" : " put back as they were.\n");
  if (outcome.Steps.size() < count && outcome.Command.Failures.isEmpty())
    err << "Nothing " << (outcome.Steps.isEmpty() ? "" : "more ")
        << (redo ? "to redo.\n" : "to undo.\n");
  return outcome.Command.Failures.isEmpty() ? 0 : 1;
}

}  // namespace

int RunUndo(const QStringList& arguments) { return RunHistoryStep(arguments, false); }

int RunRedo(const QStringList& arguments) { return RunHistoryStep(arguments, true); }

int RunEdit(const QStringList& arguments) { return RunCommand(arguments, TCliCommand::Edit); }

int RunScan(const QStringList& arguments) { return RunCommand(arguments, TCliCommand::Scan); }

int RunFix(const QStringList& arguments) { return RunCommand(arguments, TCliCommand::Fix); }

int RunExport(const QStringList& arguments) { return RunCommand(arguments, TCliCommand::Export); }

int RunStats(const QStringList& arguments) { return RunCommand(arguments, TCliCommand::Stats); }
