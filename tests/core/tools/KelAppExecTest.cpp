#include "tools/KelAppExec.h"

#include "support/StandInTool.h"
#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A command line and the arguments it must split into.
struct TSplitCase {
  const char* line;
  QStringList arguments;
};

// Runs of blanks and tabs separate arguments, and backslashes are literal unless a quote follows
// them. 2n backslashes before a quote give n and open or close quoting; 2n+1 give n and a literal
// quote. A doubled quote inside quotes gives one quote. A quoted part joins with the text next to
// it, and an empty line gives no arguments.
TEST(SplitWindowsCommandLine, CutsArgumentsAsAWindowsProgramDoes) {
  const TSplitCase cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"prog \"C:\\My Music\\a.mp3\"", {"prog", "C:\\My Music\\a.mp3"}},
      {"prog My Album", {"prog", "My", "Album"}},
      {"prog /d 3", {"prog", "/d", "3"}},
      {"prog  \t a\t\tb  ", {"prog", "a", "b"}},
      {"prog a\\b\\c", {"prog", "a\\b\\c"}},
      {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},     // 3 backslashes and a quote: \ and a quote
      {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},  // 2 backslashes before the closing quote
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},
      {"prog \"\" x", {"prog", "", "x"}},
      {"prog /fp:\"/music/My Folder\"", {"prog", "/fp:/music/My Folder"}},
      {"prog say \"hi there\"x", {"prog", "say", "hi therex"}},
      {"\"C:\\Program Files\\t.exe\" y", {"C:\\Program Files\\t.exe", "y"}},
      {"C:\\t\\\"x y", {"C:\\t\\\"x", "y"}},  // no escapes in the program name
      {"", {}},
  };
  // The raw line is printed when a case fails.
  for (const TSplitCase& c : cases)
    EXPECT_EQ(SplitWindowsCommandLine(QString::fromUtf8(c.line)), c.arguments) << c.line;
}

// Quoting and then splitting must return each argument unchanged. The cases include empty text,
// trailing backslashes, embedded quotes, tabs and leading double backslashes. Text with blanks but
// no quotes or backslashes is simply wrapped in quotes.
TEST(QuoteWindowsArgument, ComesBackUnchangedThroughTheSplit) {
  const char* texts[] = {"plain",
                         "My Music",
                         "/music/My Music/a.mp3",
                         "a\"b",
                         "ends with\\",
                         "quote after \\\" slash",
                         "two\\\\\"",
                         "",
                         "tab\there",
                         "\\\\server\\x",
                         "/fp:folder\\\\"};
  for (const char* text : texts) {
    const QString argument = QString::fromUtf8(text);
    EXPECT_EQ(SplitWindowsCommandLine(QStringLiteral("p ") + QuoteWindowsArgument(argument)),
              (QStringList{"p", argument}))
        << text;
  }
  EXPECT_EQ(QuoteWindowsArgument(QStringLiteral("/music/a b.mp3")),
            QStringLiteral("\"/music/a b.mp3\""));
}

// Only parameters that hold a blank and read as paths, like the two music paths, are quoted. "/d
// 3" and "My Album" hold blanks but stay as they are. Text already in quotes is not quoted again,
// and text without blanks is never touched.
TEST(TKelAppExec, QuotesOnlyBlankParametersThatLookLikePaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\My Music\\a.mp3", "\"C:\\My Music\\a.mp3\""},
      {"/music/My Music/a.mp3", "\"/music/My Music/a.mp3\""},
      {"My Album", "My Album"},
      {"/d 3", "/d 3"},
      {"\"/music/My Music/a.mp3\"", "\"/music/My Music/a.mp3\""},
      {"say \"hi.\"", "say \"hi.\""},
      {"a.mp3", "a.mp3"},
      {"C:\\Tools", "C:\\Tools"},
      {"", ""},
  };
  for (const auto& [parameter, expected] : cases)
    EXPECT_EQ(TKelAppExec::QuoteParameter(QString::fromUtf8(parameter)),
              QString::fromUtf8(expected))
        << parameter;
}

// A case for the length cap: parameter lengths and how many of those parameters fit.
struct TLimitCase {
  QList<int> lengths;  // of the parameters, in order
  int kept;            // how many of them the command line holds
};

// Each parameter costs its length plus one blank, and the cases count against a limit of 8192.
// With "t", {8189} gives 1 + 1 + 8189 = 8191 and fits; {8190} would give 8192 and is dropped. Once
// one parameter fails to fit, every later one is dropped too, even a short one.
TEST(TKelAppExec, CommandLineStopsBeforeTheFirstParameterThatReachesTheLimit) {
  // The program name "t" and a blank take 2 characters before the first parameter.
  const TLimitCase cases[] = {
      {{8189}, 1},     // 8191 characters
      {{8190}, 0},     // would be 8192
      {{8190, 3}, 0},  // nothing after the one that does not fit
      {{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}, 8},  // 8 * 1001 + 1 = 8009
      {{4000, 4000, 187, 1}, 3},  // 1 + 4001 + 4001 + 188 = 8191, and 2 more would be 8193
      {{4000, 4000, 188, 1}, 2},  // 8192 would be reached; the short one after it goes too
      {{}, 0},
  };
  for (const TLimitCase& c : cases) {
    // A fresh object for each case, so no parameters carry over.
    TKelAppExec exec;
    exec.SetExeName(QStringLiteral("t"));
    QStringList parameters;
    for (int length : c.lengths) parameters << QString(length, u'x');
    exec.SetExeParams(parameters);
    const QString line = exec.BuildCommandLine();
    EXPECT_LT(line.size(), TKelAppExec::kMaxCommandLine);
    // Splitting the line back and removing the program name counts the parameters that were kept.
    EXPECT_EQ(SplitWindowsCommandLine(line).size() - 1, c.kept) << c.lengths.size();
    // Parameters made of x's need no quoting, so the line is the plain join with single blanks.
    EXPECT_EQ(line, (QStringList{"t"} + parameters.mid(0, c.kept)).join(u' '));
  }
}

// One trailing separator of either kind is removed unless the path is a root such as "C:\" or "/".
// So "/x//" loses only one, and empty text stays empty.
TEST(TKelAppExec, ExePathLosesOneTrailingSeparatorExceptAtARoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Tools\\", "C:\\Tools"},
      {"C:\\", "C:\\"},
      {"/usr/bin/", "/usr/bin"},
      {"/", "/"},
      {"/a/", "/a"},
      {"/usr/bin", "/usr/bin"},
      {"/x//", "/x/"},
      {"", ""},
  };
  for (const auto& [value, stored] : cases) {
    TKelAppExec exec;
    exec.SetExePath(QString::fromUtf8(value));
    EXPECT_EQ(exec.ExePath(), QString::fromUtf8(stored)) << value;
  }
}

// A new object has these defaults. Error number 32 reads "No error", mode 1 matches the normal
// window state, and the process id is 0 before any run.
TEST(TKelAppExec, StartsWithItsDefaults) {
  TKelAppExec exec;
  EXPECT_TRUE(exec.ChangeDir());
  EXPECT_FALSE(exec.ExcludeKeywords());
  EXPECT_TRUE(exec.ExcludeKeywordsList().isEmpty());
  EXPECT_EQ(exec.ErrNo(), 32u);
  EXPECT_TRUE(exec.ExeName().isEmpty());
  EXPECT_TRUE(exec.ExePath().isEmpty());
  EXPECT_TRUE(exec.ExeParams().isEmpty());
  EXPECT_FALSE(exec.Hide());
  EXPECT_EQ(exec.LangType(), TKelAppExec::ltEnglish);
  EXPECT_EQ(exec.Mode(), 1);
  EXPECT_TRUE(exec.Output().isEmpty());
  EXPECT_EQ(exec.PriorityClass(), TKelAppExec::pcNormal);
  EXPECT_FALSE(exec.RedirectOutput());
  EXPECT_FALSE(exec.Wait());
  EXPECT_EQ(exec.WaitCursor(), Qt::BusyCursor);
  EXPECT_EQ(exec.WindowState(), TKelAppExec::wsNormal);
  EXPECT_EQ(exec.ProcessId(), 0);
  EXPECT_EQ(exec.GetErrorString(), QStringLiteral("No error"));
}

// The mode follows the window state: maximized 3, minimized 2, normal 1.
TEST(TKelAppExec, WindowStateGivesTheShowState) {
  TKelAppExec exec;
  const std::pair<TKelAppExec::TWindowState, int> steps[] = {
      {TKelAppExec::wsMaximized, 3}, {TKelAppExec::wsMinimized, 2}, {TKelAppExec::wsNormal, 1}};
  for (const auto& [state, mode] : steps) {
    exec.SetWindowState(state);
    EXPECT_EQ(exec.Mode(), mode);
  }
}

// Exclusion takes effect only once it is switched on; then every parameter that contains a listed
// keyword is left out. "-nb" goes because it contains "-n". The match is case-sensitive: "A B"
// does not remove the path holding "a b".
TEST(TKelAppExec, CommandLineTextLeavesOutParametersHoldingAKeyword) {
  TKelAppExec exec;
  exec.SetExeName(QStringLiteral("mp3val"));
  exec.SetExeParams({"\"/m/a b.mp3\"", "-f", "-nb", "-t"});
  EXPECT_EQ(exec.GetCommandLine(), QStringLiteral("mp3val \"/m/a b.mp3\" -f -nb -t"));
  // ExcludeKeywordsList gives a list the test appends to in place.
  exec.ExcludeKeywordsList() << QStringLiteral("-n") << QStringLiteral("A B");
  EXPECT_EQ(exec.GetCommandLine(), QStringLiteral("mp3val \"/m/a b.mp3\" -f -nb -t"));
  exec.SetExcludeKeywords(true);
  EXPECT_EQ(exec.GetCommandLine(), QStringLiteral("mp3val \"/m/a b.mp3\" -f -t"));
  exec.Clear();
  EXPECT_TRUE(exec.ExeName().isEmpty());
  EXPECT_TRUE(exec.ExeParams().isEmpty());
}

// Each error number maps to a fixed text. 32 and 259 both read "No error", and numbers without a
// text give an empty string. French and Italian have texts of their own, and in French 40 also
// reads "Aucune erreur".
TEST(TKelAppExec, ErrorTextsByNumberAndLanguage) {
  const std::pair<std::uint32_t, const char*> english[] = {
      {0, "System was out of memory, executable file was corrupt, or relocations were invalid"},
      {2, "File was not found"},
      {3, "Path was not found"},
      {5,
       "Attempt was made to dynamically link to a task, or there was a sharing or "
       "network-protection error"},
      {6, "Library required separate data segments for each task"},
      {8, "There was insufficient memory to start the application"},
      {10, "Windows version was incorrect"},
      {11,
       "Executable file was invalid. Either it was not a Windows application or there was an "
       "error in the .EXE image"},
      {12, "Application was designed for a different operating system"},
      {13, "Application was designed for MS-DOS 4.0"},
      {14, "Type of executable file was unknown"},
      {15,
       "Attempt was made to load a real-mode application (developed for an earlier version "
       "of Windows)"},
      {16,
       "Attempt to load second instance of an executable containing multiple data segments "
       "not marked read-only"},
      {19,
       "Attempt was made to load a compressed executable file. The file must be decompressed "
       "before it can be loaded"},
      {20,
       "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this "
       "application was corrupt"},
      {21, "Application requires 32-bit extensions"},
      {32, "No error"},
      {259, "No error"},
      {1, ""},
      {4, ""},
      {31, ""},
  };
  for (const auto& [number, text] : english)
    EXPECT_EQ(TKelAppExec::ErrorString(number, TKelAppExec::ltEnglish), QString::fromUtf8(text))
        << number;
  EXPECT_EQ(TKelAppExec::ErrorString(2, TKelAppExec::ltFrench),
            QString::fromUtf8("Fichier non trouvé"));
  EXPECT_EQ(TKelAppExec::ErrorString(2, TKelAppExec::ltItalian),
            QStringLiteral("File non trovato"));
  EXPECT_EQ(TKelAppExec::ErrorString(40, TKelAppExec::ltFrench), QStringLiteral("Aucune erreur"));
  // Italian has no text for 7.
  EXPECT_EQ(TKelAppExec::ErrorString(7, TKelAppExec::ltItalian), QString());
  // Every number with an English text has one in the other languages, and a different one.
  for (const auto& [number, text] : english) {
    // Numbers whose English text is empty are skipped.
    if (*text == '\0') continue;
    for (auto lang : {TKelAppExec::ltFrench, TKelAppExec::ltItalian}) {
      const QString translated = TKelAppExec::ErrorString(number, lang);
      EXPECT_FALSE(translated.isEmpty()) << number;
      EXPECT_NE(translated, QString::fromUtf8(text)) << number;
    }
  }
}

// When the folder holds the name with ".exe" or ".bat" added, the program name gains that
// extension, and ".exe" wins when both exist. A bare file, no file at all, or a name that already
// has an extension all leave the name as given.
TEST(TKelAppExec, ProgramNameGainsTheExtensionThatIsInTheFolder) {
  TTestFolder tools;
  struct TCase {
    const char* exeName;
    QStringList files;
    const char* programName;
  };
  const TCase cases[] = {
      {"tool", {"tool"}, "tool"},
      {"tool", {"tool.bat"}, "tool.bat"},
      {"tool", {"tool.exe", "tool.bat"}, "tool.exe"},
      {"tool", {}, "tool"},
      {"tool.sh", {"tool.sh.exe"}, "tool.sh"},
  };
  int round = 0;
  for (const TCase& c : cases) {
    // Each case gets its own subfolder, named after its round, so files from earlier cases do not
    // interfere.
    const QString folder = tools.Path(QString::number(round++));
    QDir().mkpath(folder);
    for (const QString& file : c.files) {
      QFile made(folder + u'/' + file);
      ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    TKelAppExec exec;
    exec.SetExePath(folder);
    exec.SetExeName(QString::fromUtf8(c.exeName));
    EXPECT_EQ(exec.ProgramName(), QString::fromUtf8(c.programName)) << c.exeName;
  }
}

// What a stand-in run gives: a waited run with output captured from the tool folder.
class KelAppExecRun : public testing::Test {
 protected:
  // The tool folder's name holds a blank, and it is given with a trailing separator. Every run in
  // this fixture waits and captures output unless a test changes that.
  void SetUp() override {
    FTool = {FFolder.Path("tools folder"), QStringLiteral("tool")};
    FExec.SetExePath(FTool.Folder + u'/');
    FExec.SetExeName(FTool.Name);
    FExec.SetWait(true);
    FExec.SetRedirectOutput(true);
  }
  TTestFolder FFolder;
  TStandInTool FTool;
  TKelAppExec FExec;
};

// Parameters reach the tool split as the built line spells them. Path-like ones stay whole, other
// parameters with blanks split into separate words, and the quotes of "say \"hi.\"" are lost. An
// argument already quoted with QuoteWindowsArgument keeps its inner quotes.
TEST_F(KelAppExecRun, ToolGetsTheArgumentsTheCommandLineSpells) {
  FTool.Write();
  FExec.SetExeParams({"/music/My Music/a.mp3", "My Album", "say \"hi.\"", "/d 3",
                      QuoteWindowsArgument("/music/with \"quote\".mp3"), "-f"});
  FExec.Execute();
  EXPECT_EQ(FTool.Arguments(), (QStringList{"/music/My Music/a.mp3", "My", "Album", "say", "hi.",
                                            "/d", "3", "/music/with \"quote\".mp3", "-f"}));
  // ChangeDir is on by default, so the tool runs in its own folder.
  EXPECT_EQ(FTool.RanIn(), FTool.Folder);
  EXPECT_EQ(FExec.ErrNo(), 0u);
  EXPECT_GT(FExec.ProcessId(), 0);
}

// After a waited run ErrNo holds the tool's exit code. Output is split into lines, with CRLF
// treated as LF and empty lines dropped. Standard error is captured separately.
TEST_F(KelAppExecRun, ExitCodeAndOutputOfAWaitedRun) {
  const std::pair<int, const char*> cases[] = {
      {0, "one\ntwo\n"}, {7, "WARNING: x\r\nlast"}, {255, ""}};
  for (const auto& [code, output] : cases) {
    FTool.Write(QString::fromUtf8(output), code, QStringLiteral("trouble\n"));
    FExec.Execute();
    EXPECT_EQ(FExec.ErrNo(), static_cast<std::uint32_t>(code));
    EXPECT_EQ(FExec.Output().join(u'|'), QString::fromUtf8(output)
                                             .replace("\r\n", "\n")
                                             .split(u'\n', Qt::SkipEmptyParts)
                                             .join(u'|'));
    EXPECT_EQ(FExec.ErrorOutput(), QStringList{"trouble"});
  }
}

// The script kills itself with signal 15, so ErrNo is 128 + 15 = 143, the number a shell would
// report.
TEST_F(KelAppExecRun, SignalledProgramReportsLikeAShell) {
  QDir().mkpath(FTool.Folder);
  QFile script(FTool.Program());
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\nkill -TERM $$\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  FExec.Execute();
  EXPECT_EQ(FExec.ErrNo(), 128u + 15u);
}

// Without redirection no output is kept, yet the exit code is still reported.
TEST_F(KelAppExecRun, OutputIsNotKeptWithoutRedirection) {
  FTool.Write(QStringLiteral("line\n"), 3);
  FExec.SetRedirectOutput(false);
  FExec.Execute();
  EXPECT_TRUE(FExec.Output().isEmpty());
  EXPECT_EQ(FExec.ErrNo(), 3u);
}

// A missing program throws with the English text for number 2, whether or not the folder is
// changed into first. Changing the language afterwards changes the text given for the stored
// number.
TEST_F(KelAppExecRun, MissingProgramIsFileNotFound) {
  FTool.Write();
  FExec.SetExeName(QStringLiteral("no-such-tool-here"));
  for (const bool changeDir : {true, false}) {
    FExec.SetChangeDir(changeDir);
    try {
      FExec.Execute();
      ADD_FAILURE() << "started a missing program";
    } catch (const EKelAppExecWinExec& error) {
      EXPECT_EQ(error.Message(), QStringLiteral("File was not found"));
    }
    EXPECT_EQ(FExec.ErrNo(), 2u);
  }
  FExec.SetLangType(TKelAppExec::ltFrench);
  EXPECT_EQ(FExec.GetErrorString(), QString::fromUtf8("Fichier non trouvé"));
}

// With ChangeDir on, a missing folder fails at the change of folder with its own exception type.
// With it off, the start fails with number 3.
TEST_F(KelAppExecRun, MissingFolderFailsToChangeOrIsPathNotFound) {
  FExec.SetExePath(FFolder.Path("gone"));
  EXPECT_THROW(FExec.Execute(), EKelAppExecChDir);
  FExec.SetChangeDir(false);
  try {
    FExec.Execute();
    ADD_FAILURE() << "started in a missing folder";
  } catch (const EKelAppExecWinExec& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Path was not found"));
  }
  EXPECT_EQ(FExec.ErrNo(), 3u);
}

// A program without execute permission gives number 5. A file that begins like an executable but
// is not one gives 11.
TEST_F(KelAppExecRun, FileThatCannotRunIsNotStarted) {
  FTool.Write();
  QFile(FTool.Program()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_THROW(FExec.Execute(), EKelAppExecWinExec);
  EXPECT_EQ(FExec.ErrNo(), 5u);
  QFile::remove(FTool.Program());
  QFile text(FTool.Program());
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write(
      "\x7f"
      "ELF not really");
  text.close();
  text.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_THROW(FExec.Execute(), EKelAppExecWinExec);
  EXPECT_EQ(FExec.ErrNo(), 11u);
}

// TMPDIR points at an empty folder during the run and is restored after that folder is listed. The
// run, with its captured output, must leave nothing there, hidden entries included.
TEST_F(KelAppExecRun, LeavesNothingInTheTemporaryFolder) {
  TTestFolder temporary;
  const QByteArray saved = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temporary.Path(QString())));
  FTool.Write(QStringLiteral("out\n"));
  FExec.SetExeParams({"a b.mp3"});
  FExec.Execute();
  const QStringList left = QDir(temporary.Path(QString()))
                               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  qputenv("TMPDIR", saved);
  EXPECT_EQ(FExec.Output(), QStringList{"out"});
  EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

// While waiting for the 0.3 s tool, the launcher calls OnProcessEvents repeatedly, and all of
// those calls must come before OnWaitEnd. OnWaitBegin is called once, with the chosen cursor.
TEST_F(KelAppExecRun, WaitingHandlesEventsUnderTheWaitCursor) {
  FTool.Write(QString(), 0, QString(), QStringLiteral("0.3"));
  QList<Qt::CursorShape> begun;
  int ended = 0;
  int pumped = 0;
  FExec.SetWaitCursor(Qt::WaitCursor);
  FExec.OnWaitBegin = [&](Qt::CursorShape shape) { begun << shape; };
  FExec.OnWaitEnd = [&] { ++ended; };
  FExec.OnProcessEvents = [&] {
    EXPECT_EQ(ended, 0);
    ++pumped;
  };
  FExec.Execute();
  EXPECT_EQ(begun, QList<Qt::CursorShape>{Qt::WaitCursor});
  EXPECT_EQ(ended, 1);
  EXPECT_GT(pumped, 3);  // 0.3 s of waiting in 20 ms steps
  // A failed start puts the cursor back as well.
  FExec.SetExeName(QStringLiteral("missing"));
  // A start that fails also calls OnWaitEnd, so the begin and end counts stay equal.
  EXPECT_THROW(FExec.Execute(), EKelAppExecWinExec);
  EXPECT_EQ(ended, begun.size());
}

// An unwaited run needs an event loop to report Finished, so a QCoreApplication is created only if
// none exists yet. The loop is then pumped for up to 10 seconds until Running turns false, and
// Finished must have fired exactly once.
TEST_F(KelAppExecRun, UnwaitedRunIsWatchedUntilItEnds) {
  std::unique_ptr<QCoreApplication> application;
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) application = std::make_unique<QCoreApplication>(argc, argv);
  FTool.Write(QString(), 0, QString(), QStringLiteral("0.4"));
  FExec.SetWait(false);
  FExec.SetRedirectOutput(false);
  int finished = 0;
  QObject::connect(&FExec, &TKelAppExec::Finished, [&] { ++finished; });
  FExec.SetExeParams({"My Album"});
  FExec.Execute();
  // Execute returns while the tool is still running.
  EXPECT_TRUE(FExec.Running());
  QElapsedTimer clock;
  clock.start();
  while (FExec.Running() && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_FALSE(FExec.Running());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(FTool.Arguments(), (QStringList{"My", "Album"}));
  EXPECT_EQ(FTool.RanIn(), FTool.Folder);
}

// Capturing output without waiting sends exactly one warning text through OnWarning.
TEST_F(KelAppExecRun, CaptureWithoutWaitingWarns) {
  FTool.Write();
  QStringList warnings;
  FExec.OnWarning = [&](const QString& text) { warnings << text; };
  FExec.SetWait(false);
  FExec.Execute();
  EXPECT_EQ(warnings, QStringList{"This warning indicates that output will not be redirected "
                                  "properly as Wait property is equal to False."});
}

}  // namespace
