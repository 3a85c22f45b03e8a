/*
 * Checks the naming-mode table against its own lookups, the name rules, and the places outside the
 * code that list the modes: the bash completion file, the manual page and the command line.
 * TableNames gives the names in table order, and the list comparisons check that order as well as
 * the content. SourceText reads files under SONARIUM_SOURCE_DIR, and the command-line test runs
 * the SONARIUM_CLI binary, so both values must be defined when the test is built.
 */
#include "catalogue/NameRules.h"
#include "catalogue/NamingModes.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QStringList TableNames() {
  QStringList names;
  // Table order is kept, so the completion and manual-page comparisons fail if those files list
  // the same names in another order.
  for (const TNamingMode& mode : NamingModes()) names << QString::fromLatin1(mode.Name);
  return names;
}

QString SourceText(const char* path) {
  QFile file(QStringLiteral(SONARIUM_SOURCE_DIR "/") + QLatin1String(path));
  // A failed open is reported but does not stop the test; readAll then yields an empty string, and
  // the caller's own match or search fails on it.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QString::fromUtf8(file.readAll());
}

TEST(NamingModes, NumbersAndNamesAreUniqueAndFoundBothWays) {
  QSet<int> numbers;
  QSet<QString> names;
  int choosing = 0;
  for (const TNamingMode& mode : NamingModes()) {
    numbers << mode.Number;
    names << QString::fromLatin1(mode.Name);
    // Both lookups must return the table entry itself, by address, and the name lookup must find
    // it from the upper-cased name, so matching by name ignores case.
    EXPECT_EQ(FindNamingMode(mode.Number), &mode);
    EXPECT_EQ(FindNamingMode(QString::fromLatin1(mode.Name).toUpper()), &mode);
    EXPECT_NE(QString::fromUtf8(mode.Caption), QString()) << mode.Name;
    if (!mode.Build) ++choosing;
  }
  // A set drops duplicates, so equal sizes mean no number or name occurs twice.
  EXPECT_EQ(numbers.size(), NamingModes().size());
  EXPECT_EQ(names.size(), NamingModes().size());
  // Only the mode that chooses among the others by folder builds no name itself.
  EXPECT_EQ(choosing, 1);
  EXPECT_EQ(FindNamingMode(kDefaultNamingMode)->Build, nullptr);
  EXPECT_EQ(FindNamingMode(7), nullptr);
  EXPECT_EQ(FindNamingMode(QStringLiteral("folder")), nullptr);
}

// A number no mode has names files as Mixed does, never with a mode picked by accident.
TEST(NamingModes, AnUnknownNumberNamesAsMixed) {
  TMP3TagData tags;
  tags.Artist = QStringLiteral("Queen");
  tags.AlbumTitle = QStringLiteral("Innuendo");
  tags.TrackNumber = QStringLiteral("1");
  tags.Title = QStringLiteral("Innuendo");
  TNamingOptionValues options;
  const TNameRules rules(options);
  // One folder is named after the tags' artist and album and one is not, so Mixed can pick
  // differently for each, and mode 7 must follow it in both.
  for (const char* path : {"/m/Queen - Innuendo/a.mp3", "/m/Other/a.mp3"}) {
    options.Mode = nmMixed;
    // options.Mode is changed after rules was built from options, and the test expects rules to
    // see each change.
    const int mixed = rules.GetMP3NameComputingMode(tags, QString::fromUtf8(path));
    options.Mode = 7;
    EXPECT_EQ(rules.GetMP3NameComputingMode(tags, QString::fromUtf8(path)), mixed) << path;
  }
  // Passed straight to BuildMP3Name, mode 7 yields artist, album, two-digit track and title joined
  // by " - ".
  EXPECT_EQ(rules.BuildMP3Name(tags, 7), QStringLiteral("Queen - Innuendo - 01 - Innuendo.mp3"));
}

// The shell completion and the manual page are static files: they must offer exactly the
// table's names.
TEST(NamingModes, TheCompletionOffersExactlyTheTablesNames) {
  const QString completion = SourceText("dist/sonarium-cli.bash-completion");
  // Captures the word list given to compgen -W in the completion's --mode branch.
  const QRegularExpressionMatch words = QRegularExpression(
      QStringLiteral(R"re(--mode\)\s*\n\s*mapfile -t COMPREPLY < <\(compgen -W "([^"]*)")re"))
      .match(completion);
  ASSERT_TRUE(words.hasMatch());
  EXPECT_EQ(words.captured(1).split(u' '), TableNames());
}

TEST(NamingModes, TheManualPageNamesExactlyTheTablesModes) {
  const QString page = SourceText("dist/man/sonarium-cli.1.in");
  const qsizetype start = page.indexOf(QStringLiteral(".BI \\-\\-mode"));
  ASSERT_GE(start, 0);
  const qsizetype end = page.indexOf(QStringLiteral(".TP"), start);
  const QString paragraph = page.mid(start, end - start);
  QStringList named;
  // Collects each line of the --mode paragraph that is exactly ".B" followed by one word.
  for (const auto& match :
       QRegularExpression(QStringLiteral(R"(^\.B (\S+)$)"), QRegularExpression::MultilineOption)
           .globalMatch(paragraph))
    named << match.captured(1);
  EXPECT_EQ(named, TableNames());
  // The paragraph must state the range from the lowest to the highest mode number, whatever the
  // table's order.
  const auto [lowest, highest] = std::minmax_element(
      NamingModes().begin(), NamingModes().end(),
      [](const TNamingMode& a, const TNamingMode& b) { return a.Number < b.Number; });
  EXPECT_TRUE(paragraph.contains(
      QStringLiteral("number %1 to %2").arg(lowest->Number).arg(highest->Number)))
      << paragraph.toStdString();
}

TEST(NamingModes, TheCommandLineTakesEveryNameAndNumberAndNothingElse) {
  QProcess help;
  help.start(SONARIUM_CLI, {"--help"});
  ASSERT_TRUE(help.waitForFinished(60000));
  // The help text must show "--mode " followed by every name joined with '|'.
  EXPECT_TRUE(QString::fromUtf8(help.readAllStandardOutput())
                  .contains(QStringLiteral("--mode ") + TableNames().join(u'|')));
  QStringList accepted = TableNames();
  for (const TNamingMode& mode : NamingModes()) accepted << QString::number(mode.Number);
  // A folder that does not exist: the scan reports it, but the options were taken.
  for (const QString& mode : accepted + QStringList{"bogus", "7"}) {
    QProcess scan;
    scan.start(SONARIUM_CLI, {"scan", "--mode", mode, "/nonexistent-sonarium-folder"});
    ASSERT_TRUE(scan.waitForFinished(60000));
    const bool known = accepted.contains(mode);
    EXPECT_EQ(scan.exitCode() == 2, !known) << mode.toStdString();
  }
}

}  // namespace
