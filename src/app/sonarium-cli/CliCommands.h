#pragma once

#include <QStringList>

// The help text's line for --mode, with the names and numbers of the naming modes.
QString NamingModeHelp();

// Runs one command of sonarium-cli with its arguments (without the program name and without
// the command word); returns the exit status.
int RunScan(const QStringList& arguments);
// scan, then the whole-list Fix (or, with --dry-run, what it would do).
int RunFix(const QStringList& arguments);
// scan, then one quick edit on every row of the list.
int RunEdit(const QStringList& arguments);
// Fetches the checked data files (every one with --all); 0 when all are up to date.
int RunUpdateData(const QStringList& arguments);
// Prints the advertised version and its release notes, or that there is none; never downloads.
int RunCheckUpdate(const QStringList& arguments);
// scan, then the rows written to a CSV file or an M3U playlist as the Export command writes them.
int RunExport(const QStringList& arguments);
// scan, then one table of the statistics printed as its export file holds it.
int RunStats(const QStringList& arguments);
// Takes back the newest writing command not yet undone (--steps N: as many), or with --list
// prints the history.
int RunUndo(const QStringList& arguments);
// Applies the last undone command again (--steps N: as many).
int RunRedo(const QStringList& arguments);
// Walks the audio of every file (the .mp3 files below a folder) and prints one CSV line per
// problem; 1 when a file is damaged or cannot be read.
int RunCheck(const QStringList& arguments);
