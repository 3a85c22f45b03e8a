#include "CliCommands.h"

#include "SonariumVersion.h"
#include "application/SonariumCore.h"
#include "prompts/UserPrompt.h"
#include "update/DataFileUpdate.h"
#include "update/KelAppUpdate.h"
#include "update/TransferText.h"

#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

namespace {

// Messages go to standard error; the only question (Cancel) never comes up here.
class TConsolePrompt : public IUserPrompt {
 public:
  explicit TConsolePrompt(QTextStream& err) : FErr(err) {}
  TPromptButton MessageBox(TPromptKind, const QString& text, int buttons) override {
    FErr << "sonarium-cli: " << text << '\n' << Qt::flush;
    // Answers No whenever No is offered, else the lowest button bit of the mask: x & -x keeps only
    // the lowest set bit, so a mask of 6 gives 2. A mask of 0 gives 0.
    return (buttons & pbNo) ? pbNo : static_cast<TPromptButton>(buttons & -buttons);
  }
  // Both file questions answer with an empty string, because there is no dialog to ask on the
  // console.
  QString AskFolder(const QString&) override { return QString(); }
  QString AskOpenFile(const QString&, const QString&) override { return QString(); }

 private:
  QTextStream& FErr;
};

// The status and transfer fields as one line rewritten on a terminal; failures as lines of
// their own everywhere.
class TConsoleTransfer : public ITransferView {
 public:
  // isatty decides once whether the progress line may be rewritten in place with carriage return
  // and erase-line sequences.
  explicit TConsoleTransfer(QTextStream& err) : FErr(err), FTerminal(::isatty(STDERR_FILENO)) {}
  ~TConsoleTransfer() override { ClearLine(); }
  void FieldsChanged(const TTransferFields& fields) override {
    // Only the previous failure is remembered, so a repeated report of the same failure prints
    // once, while failures A, B, A print A twice.
    if (fields.Status.startsWith(QStringLiteral("Failed: ")) && fields.Status != FLastFailure) {
      FLastFailure = fields.Status;
      ClearLine();
      FErr << "sonarium-cli: " << fields.File << ": " << fields.Status << '\n' << Qt::flush;
    }
    // The progress line is drawn only on a terminal and only while the fields report Cancel as
    // enabled; "\r\033[K" returns to column 0 and erases the rest of the line.
    if (FTerminal && fields.CancelEnabled)
      FErr << "\r\033[K" << fields.Status << "  " << fields.Transfer << Qt::flush;
  }
  void ClearLine() {
    if (FTerminal) FErr << "\r\033[K" << Qt::flush;
  }

 private:
  QTextStream& FErr;
  bool FTerminal;
  QString FLastFailure;
};

// The write end of the pipe through which Ctrl+C reaches the event loop. A signal handler can
// reach nothing else, so this one value is global.
int gInterruptPipe = -1;

// Ctrl+C stops a transfer as Cancel does in the window, so that nothing half-fetched stays
// behind: the handler only writes to a pipe, whose reader stops the work once the event loop
// runs. A second Ctrl+C ends the program at once.
class TInterrupt {
 public:
  explicit TInterrupt(std::function<void()> stop) : FStop(std::move(stop)) {
    // If the pipe cannot be made, nothing is installed and FNotifier stays null, so Ctrl+C keeps
    // its default effect and the destructor does nothing. The write end is non-blocking, so the
    // handler's write never waits.
    if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gInterruptPipe = FPipe[1];
    struct sigaction action {};
    action.sa_handler = &TInterrupt::Handle;
    // SA_RESETHAND restores the default action after the first Ctrl+C, which is what lets a second
    // one end the program.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &FOld);
    FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] {
      char byte;
      // All bytes waiting in the pipe are drained, so several presses before the event loop runs
      // lead to a single FStop call.
      while (::read(FPipe[0], &byte, 1) > 0) {
      }
      FStop();
    });
  }
  ~TInterrupt() {
    // The old handler is restored and the global cleared before the pipe is closed, so the handler
    // can never write to a closed descriptor.
    if (!FNotifier) return;
    ::sigaction(SIGINT, &FOld, nullptr);
    gInterruptPipe = -1;
    FNotifier.reset();
    ::close(FPipe[0]);
    ::close(FPipe[1]);
  }
  TInterrupt(const TInterrupt&) = delete;
  TInterrupt& operator=(const TInterrupt&) = delete;

 private:
  static void Handle(int) {
    // errno is saved and restored because write may change it under the interrupted code.
    const int saved = errno;
    if (gInterruptPipe >= 0) {
      // A full pipe already holds a request to stop.
      [[maybe_unused]] const ssize_t written = ::write(gInterruptPipe, "!", 1);
    }
    errno = saved;
  }

  std::function<void()> FStop;
  int FPipe[2] = {-1, -1};
  struct sigaction FOld {};
  std::unique_ptr<QSocketNotifier> FNotifier;
};

// Exit status 2 marks bad usage.
int Usage(const QString& message) {
  QTextStream(stderr) << "sonarium-cli: " << message << "\n"
                      << "Try 'sonarium-cli --help'.\n";
  return 2;
}

}  // namespace

int RunUpdateData(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption all{"all", "Update every data file, not only the checked ones."};
  parser.addOption(all);
  // The program name is put first because QCommandLineParser::parse skips the first element.
  if (!parser.parse(QStringList{"sonarium-cli"} + arguments)) return Usage(parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return Usage(QStringLiteral("update-data takes no PATH"));

  TSonariumCore core;
  // The stored checked list is the default; --all replaces it with every key of the data file
  // list, each marked checked.
  QList<TCheckItem> items = core.Options.UpdateDataFiles;
  if (parser.isSet(all)) {
    items.clear();
    for (const QString& key : core.DataFiles.UpdateDataFilesKelFlatFile.StringList())
      items << TCheckItem{key, true};
  }
  TWebSettings web;
  if (core.Options.UseProxyServer) {
    web.ProxyAddress = core.Options.ProxyAddress;
    web.ProxyPort = core.Options.ProxyPort;
  }
  QTextStream err(stderr);
  TConsolePrompt prompt(err);
  TConsoleTransfer view(err);
  TDataFileUpdate update(core.DataFiles, core.DefFilesPath(), prompt, &view, web);
  // Declared after update, so it is destroyed first and the stop callback never outlives the
  // update it refers to.
  const TInterrupt interrupt([&update] { update.Stop(); });
  const auto result = update.UpdateDataFiles(items);
  view.ClearLine();
  if (result == TDataFileUpdate::rrCancelled)
    err << "sonarium-cli: The update was not completed.\n";
  // Any result other than up to date, cancelled included, exits with 1.
  return result == TDataFileUpdate::rrUpToDate ? 0 : 1;
}

int RunCheckUpdate(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption from{"from", "Read the description file from URL.", "URL"};
  parser.addOption(from);
  if (!parser.parse(QStringList{"sonarium-cli"} + arguments)) return Usage(parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return Usage(QStringLiteral("check-update takes no PATH"));

  TSonariumCore core;
  QTextStream err(stderr);
  TConsolePrompt prompt(err);
  TKelAppUpdate checker(prompt, nullptr);
  checker.UpdateFileURL =
      parser.isSet(from) ? parser.value(from) : QString::fromLatin1(kUpdateFileURL);
  checker.UpdatePageURL = QString::fromLatin1(kUpdatePageURL);
  checker.Version = AppVersionText(QString::fromLatin1(kSonariumVersion));
  if (core.Options.UseProxyServer) {
    checker.ProxyAddress = core.Options.ProxyAddress;
    checker.ProxyPort = core.Options.ProxyPort;
  }
  // Ctrl+C aborts the check; its outcome then reaches the Error test below like any other failure.
  const TInterrupt interrupt([&checker] { checker.Abort(); });
  const TAppUpdateCheck check = checker.Check();
  if (!check.Error.isEmpty()) {
    err << "sonarium-cli: " << check.Error << '\n';
    return 1;
  }
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::Utf8);
  // An advertised version that is not newer than the running one counts as success, with exit
  // status 0.
  if (!IsNewerVersion(checker.Version, check.Info.Version)) {
    out << "There are no new versions available.\n";
    return 0;
  }
  out << "Version: " << check.Info.Version << '\n';
  if (!check.Info.DownloadFileURL.isEmpty())
    out << "Download: " << PrintableText(check.Info.DownloadFileURL) << '\n';
  if (!check.Info.UpdatePageURL.isEmpty())
    out << "Web page: " << PrintableText(check.Info.UpdatePageURL) << '\n';
  if (!check.Info.Readme.isEmpty()) out << '\n' << check.Info.Readme.join(u'\n') << '\n';
  return 0;
}
