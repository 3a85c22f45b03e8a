/*
 * Entry point of sonarium-cli: it answers help and version requests itself and sends every other
 * call to the Run function named by the first argument. Only the first argument is examined for
 * -h, --help, -v and --version, so "scan --help" goes to RunScan as an option of scan. The help
 * text is one fixed string in which the single %MODE% placeholder is replaced by the text
 * NamingModeHelp returns. The exit status is the command's own, 1 when a standard exception
 * escapes a command, and 2 for an unknown command word. No arguments at all print the help and
 * exit with 0.
 */
#include "CliCommands.h"
#include "SonariumVersion.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

namespace {

// Printed as written except for %MODE%, which sits at the start of a line within the shared
// options so that the --mode text lands among them. The text states exit statuses and output
// formats for every command, so a change to a command's behaviour or status should be matched
// here; nothing in this file checks the two against each other.
const char* const kHelpText =
    "Usage: sonarium-cli COMMAND [OPTIONS] PATH...\n"
    "       sonarium-cli --help | --version\n"
    "\n"
    "Checks an MP3 library from the command line, on the same code as the Sonarium window.\n"
    "\n"
    "Commands:\n"
    "  scan PATH...   Read the files as a drop of PATH... on the window would (a folder is\n"
    "                 browsed, an .mp3 or .m3u file opened, a .lnk followed) and print the\n"
    "                 list as the CSV export writes it (UTF-8, LF line ends) on standard\n"
    "                 output; the status line goes to standard error. Nothing is written.\n"
    "    --columns LIST     the columns printed, in LIST's order (scan, fix, edit and a csv\n"
    "                       export take it): names parted by commas, each a column's\n"
    "                       caption with letter case, spaces and brackets ignored (name,\n"
    "                       location, mp3namecomputed, mismatch, artist, title,\n"
    "                       tracknumber, albumtitle, year, genre, comments, coverart,\n"
    "                       duration, bitrate, mode, samplerate, channels, encoder,\n"
    "                       filesize, modified), or all. The first twelve by default.\n"
    "  fix PATH...    Read PATH... as scan does, then fix every row that needs it: both tags\n"
    "                 rewritten in normal form, the file renamed to its computed name (never\n"
    "                 over another file). Prints the list afterwards as scan does, and one\n"
    "                 line per file that could not be written or renamed on standard error.\n"
    "                 The .m3u and .m3u8 playlists below the folders given, and the\n"
    "                 playlists given, that name a renamed file name it by its new name\n"
    "                 (unless the Options dialog says otherwise); each one updated is\n"
    "                 named on standard error, as is each one that could not be.\n"
    "    --dry-run          write nothing; for each row the fix would touch print:\n"
    "                         CURRENT PATH\n"
    "                           -> TARGET PATH\n"
    "                           Artist: ...   Title: ...   Track Number: ...\n"
    "                           Album Title: ...   Year: ...   Genre: ...   Comments: ...\n"
    "                       (one field a line, in that order)\n"
    "    --preserve-times   keep each file's modification time\n"
    "  edit EDIT PATH...\n"
    "                 Read PATH... as scan does, then make one change in every file of\n"
    "                 the list (all rows count as selected) and print the list afterwards\n"
    "                 as scan does; one line per file that could not be written on\n"
    "                 standard error. Files are never renamed. EDIT is exactly one of:\n"
    "    --clear comments|cover|genre|title-suffix|track\n"
    "                       clear the comments, the front cover, the first genre, the\n"
    "                       title suffixes (the checked suffixes of the Options dialog) or\n"
    "                       the track number\n"
    "    --add-suffix TEXT  add \" TEXT\" to each tag's own title\n"
    "    --lowercase-title  lowercase every letter of the titles\n"
    "    --brackets         replace [ ] by ( ) in the titles\n"
    "    --set-genre NAME   set the (first) genre\n"
    "    --embed-cover      embed Cover.jpg, Front.jpg or Folder.jpg of the file's folder\n"
    "                       (else the same names with .jpeg or .png) as its front cover;\n"
    "                       a file without a picture is named\n"
    "    --preserve-times   keep each file's modification time\n"
    "  update-data    Fetch the data files checked in the Options dialog's \"Update Data\n"
    "                 Files\" list from their sources (Sonarium.def in the data folder names\n"
    "                 them), replace each one whose content changed (the old one is kept as\n"
    "                 *.~def) and report on standard error. Exit status 0 when every file is\n"
    "                 up to date, 1 otherwise.\n"
    "    --all              every file of the list, checked or not\n"
    "  check-update   Print the advertised newer version and its release notes, or \"There\n"
    "                 are no new versions available.\"; nothing is downloaded. Exit status 1\n"
    "                 when no check could be made, with the reason on standard error.\n"
    "    --from URL         read the description file from URL instead of the maker's site\n"
    "  export --output FILE [--format csv|m3u|m3u-extended] [--absolute] PATH...\n"
    "                 Read PATH... as scan does and write the rows, in scan's order, to FILE\n"
    "                 as the Export command writes them: csv (the default; the columns\n"
    "                 --columns names, else the first twelve;\n"
    "                 Windows-1252 or else UTF-8 with a byte order mark, CR LF, the old FILE\n"
    "                 kept as its backup, list.csv -> list.~csv), m3u (one path a line) or\n"
    "                 m3u-extended (#EXTM3U, then #EXTINF:SECONDS,ARTIST - TITLE before each\n"
    "                 path). Playlist paths are relative to FILE's folder (./Name.mp3,\n"
    "                 Album/Name.mp3, ../Album/Name.mp3), absolute with --absolute; playlists\n"
    "                 are UTF-8 with CR LF; a file whose name holds a line break is left out\n"
    "                 and named on standard error. CSV values beginning with = + - @, a tab\n"
    "                 or CR that are no plain number get a leading '. FILE must be new or a\n"
    "                 regular file without MPEG audio: a listed MP3, a song, a folder, a\n"
    "                 device, a pipe or a socket is refused and left as it is.\n"
    "                 Prints \"N items have been exported.\" (or \"No item has been\n"
    "                 exported.\") on standard error; exit 1 when FILE was refused or could\n"
    "                 not be written, or an entry was left out.\n"
    "  stats [--table summary|artists|years|genres] PATH...\n"
    "                 Read PATH... as scan does, count them as the Statistics dialog does and\n"
    "                 print one table (the summary by default) on standard output exactly as\n"
    "                 its export file holds it, in UTF-8 with LF line ends:\n"
    "                   summary  \"Statistic\",\"Items\",\"% Items\", then artists, albums,\n"
    "                            tracks, years, genres\n"
    "                   artists  \"Artist\",\"Albums\",\"Tracks\"\n"
    "                   years    \"Year\",\"Tracks\",\"% Tracks\"\n"
    "                   genres   \"Genre\",\"Tracks\",\"% Tracks\"\n"
    "                 then one line per entry, sorted by entry.\n"
    "  undo [--steps N] [--list]\n"
    "                 Take back the newest command that wrote files (fix, edit, or the\n"
    "                 window's Fix, quick edits, Embed Cover Art and Properties) and is not\n"
    "                 undone yet: each file gets its old bytes and name back, unless it\n"
    "                 changed since (reported on standard error). Again and again, through\n"
    "                 every kept command; a new command drops what could be redone.\n"
    "    --steps N          take back N commands\n"
    "    --list             print the history, newest first, one command a line: state\n"
    "                       (undo: what undo takes back next, redo: what redo applies\n"
    "                       next, done, undone), time, name, files and where it ran, separated\n"
    "                       by tabs; change nothing\n"
    "  redo [--steps N]\n"
    "                 Apply the command undo took back last again (N of them).\n"
    "  check [--jobs N] PATH...\n"
    "                 Walk every MPEG frame of each file (of every .mp3 file below a\n"
    "                 folder, at any depth) and print one CSV line per problem found, in\n"
    "                 UTF-8 with LF line ends, sorted by path, under the header\n"
    "                   File,Offset,Kind,Problem\n"
    "                 (Offset: the byte in the file where the problem is). Kind is one of\n"
    "                 unreadable, no-audio, junk-before-audio, broken-chain, truncated,\n"
    "                 frame-count, byte-count, lame-crc, frame-crc, mixed-stream,\n"
    "                 id3v2-in-audio, several-id3v1 (and more: problems past the first\n"
    "                 1000 of a file, counted). A file without problems prints nothing.\n"
    "                 Nothing is written. Exit status 1 when a file is damaged or cannot\n"
    "                 be read, 0 when every file is whole.\n"
    "    --jobs N           check N files at a time (default: one per core)\n"
    "\n"
    "Options of scan, fix, edit, export and stats (an option not given takes the value stored\n"
    "by the Options dialog):\n"
    "%MODE%"
    "  --clean-attributes                     clean attributes during reading\n"
    "  --format-title                         format titles\n"
    "  --move-featurings                      move featurings from title to comments\n"
    "  --embed-cover-art                      flag files whose folder picture could be embedded\n"
    "  --recursive, --no-recursive            search subfolders or not\n"
    "  --max-depth N                          keep files at most N folders below a PATH\n"
    "  --no-cache                             read every file, also those the catalogue cache\n"
    "                                         in $XDG_CACHE_HOME/Corvane/Sonarium holds unchanged\n"
    "\n"
    "Before they write, fix, edit and undo keep what they replace in\n"
    "$XDG_STATE_HOME/Corvane/Sonarium/journal (the last 20 commands, at most 2 GB); a command\n"
    "that was interrupted is taken back by the next one, which says so.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file could not be read, written or renamed,\n"
    "2 for bad usage.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this text and exit.\n"
    "  -v, --version  Show the program's version and exit.\n";

// The help text with the line of --mode filled in from the naming modes.
QString HelpText() {
  // The string is decoded as UTF-8 and every %MODE% is replaced; the text holds exactly one, so
  // the --mode text appears once.
  return QString::fromUtf8(kHelpText).replace(QStringLiteral("%MODE%"), NamingModeHelp());
}

}  // namespace

int main(int argc, char* argv[]) {
  // A file size limit then fails the one write (reported per file) instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // The application object must exist before QCoreApplication::arguments is read and before any
  // command relies on Qt's event loop, as the Ctrl+C handling of the update commands does.
  QCoreApplication app(argc, argv);
  // Qt derives the default locations of QSettings and QStandardPaths from the organization and
  // application names, so these two values decide where such lookups point.
  QCoreApplication::setApplicationName(QStringLiteral("sonarium-cli"));
  QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
  // Kept in step with the --version output below, which prints the same constant.
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kSonariumVersion));

  // mid(1) drops the program name, so the first element is the command word or a help or version
  // flag.
  QStringList arguments = QCoreApplication::arguments().mid(1);
  QTextStream out(stdout);
  QTextStream err(stderr);
  // An empty call counts as a request for help: the text goes to standard output with status 0,
  // not to standard error as for an unknown command.
  if (arguments.isEmpty() || arguments.first() == u"-h" || arguments.first() == u"--help") {
    out << HelpText();
    return 0;
  }
  if (arguments.first() == u"-v" || arguments.first() == u"--version") {
    out << "sonarium-cli " << kSonariumVersion << "\n";
    return 0;
  }
  // takeFirst removes the command word, so each Run function receives only its options and paths.
  const QString command = arguments.takeFirst();
  // Only std::exception and its subclasses are caught here; each becomes one message line and exit
  // status 1.
  try {
    // Command words are matched exactly and with case, so "Scan" falls through to the
    // unknown-command branch. Each branch returns, so control reaches the lines after the try
    // block only when no word matched.
    if (command == u"scan") return RunScan(arguments);
    if (command == u"fix") return RunFix(arguments);
    if (command == u"edit") return RunEdit(arguments);
    if (command == u"update-data") return RunUpdateData(arguments);
    if (command == u"check-update") return RunCheckUpdate(arguments);
    if (command == u"export") return RunExport(arguments);
    if (command == u"stats") return RunStats(arguments);
    if (command == u"undo") return RunUndo(arguments);
    if (command == u"redo") return RunRedo(arguments);
    if (command == u"check") return RunCheck(arguments);
  } catch (const std::exception& error) {
    err << "sonarium-cli: " << error.what() << "\n";
    return 1;
  }
  // An unknown word prints the message and then the whole help text on standard error, not
  // standard output, and exits with 2, the bad-usage status Usage also returns.
  err << "sonarium-cli: unknown command \"" << command << "\"\n" << HelpText();
  return 2;
}
