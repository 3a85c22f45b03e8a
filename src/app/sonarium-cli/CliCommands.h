#pragma once

#include <QStringList>

// Runs one command of sonarium-cli with its arguments (without the program name and without
// the command word); returns the exit status.
int RunScan(const QStringList& arguments);
// scan, then the whole-list Fix (or, with --dry-run, what it would do).
int RunFix(const QStringList& arguments);
// scan, then one quick edit on every row of the list.
int RunEdit(const QStringList& arguments);
